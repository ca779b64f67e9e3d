// couverture's definitions of the ground's functions that it calls: each
// a call through the table of the library of the ground, which holds the
// real ones, so that GDAL, PROJ and cairo load only when a run needs them.
// A function of the ground's code that couverture comes to call needs one
// here and a line of the table (ground_table.h, entry.cpp): the linker
// names it otherwise.
#include <utility>

#include "ground/ground_library.h"

namespace liaison {

bool withinFrameRange(FramePoint point, const std::string& what, std::string& problem) {
  return groundTable().withinFrameRange(point, what, problem);
}

const char* cornerName(Corner corner) { return groundTable().cornerName(corner); }

std::optional<CrsTransform> CrsTransform::between(const std::string& source,
                                                  const std::string& target,
                                                  std::string& problem) {
  return groundTable().crsBetween(source, target, problem);
}

// The state moves as a pointer; only its deletion needs the library.
CrsTransform::CrsTransform(CrsTransform&&) noexcept = default;
CrsTransform& CrsTransform::operator=(CrsTransform&&) noexcept = default;
CrsTransform::~CrsTransform() = default;

void CrsTransform::Release::operator()(State* state) const {
  (this->*groundTable().crsRelease)(state);
}

bool CrsTransform::forward(double* x, double* y, std::size_t n) const {
  return (this->*groundTable().crsForward)(x, y, n);
}

bool CrsTransform::inverse(double* x, double* y, std::size_t n) const {
  return (this->*groundTable().crsInverse)(x, y, n);
}

std::optional<Frame> Frame::centredOn(GeoPoint origin, std::string& problem) {
  return groundTable().frameCentredOn(origin, problem);
}

std::optional<FramePoint> Frame::fromGeographic(GeoPoint point, std::string& problem) const {
  return (this->*groundTable().frameFromGeographic)(point, problem);
}

std::optional<GeoPoint> Frame::toGeographic(FramePoint point) const {
  return (this->*groundTable().frameToGeographic)(point);
}

std::optional<CrsToFrame> CrsToFrame::create(const std::string& crs, const Frame& frame,
                                             std::string& problem) {
  return groundTable().crsToFrameCreate(crs, frame, problem);
}

std::optional<FramePoint> CrsToFrame::operator()(double x, double y, std::string& problem) const {
  return (this->*groundTable().crsToFrameConvert)(x, y, problem);
}

std::optional<Dem> Dem::open(const std::vector<std::string>& paths, std::string& problem) {
  return groundTable().demOpen(paths, problem);
}

Dem::Dem(Dem&& other) noexcept { *this = std::move(other); }

Dem& Dem::operator=(Dem&& other) noexcept {
  return (this->*groundTable().demAssign)(std::move(other));
}

// The library takes the dataset, and leaves the members moved from.
Dem::~Dem() {
  if (dataset_) groundTable().demRelease(*this);
}

std::vector<bool> Dem::outsideEach(const Frame& frame, const std::vector<FramePoint>& points,
                                   const CrsTransform* toDem) const {
  return (this->*groundTable().demOutsideEach)(frame, points, toDem);
}

std::optional<FrameBox> Dem::extentIn(const Frame& frame) const {
  return (this->*groundTable().demExtentIn)(frame);
}

std::optional<TerrainRegion> TerrainRegion::load(const Dem& dem, const Frame& frame, FrameBox box,
                                                 std::string& problem,
                                                 const TerrainRegion* samplesFrom,
                                                 std::shared_ptr<const CrsTransform> toDem) {
  return groundTable().regionLoad(dem, frame, box, problem, samplesFrom, std::move(toDem));
}

std::optional<TerrainRegion> TerrainRegion::loadWhole(const Dem& dem, const Frame& frame,
                                                      std::string& problem) {
  return groundTable().regionLoadWhole(dem, frame, problem);
}

GeoTiffWriter::GeoTiffWriter(const std::string& path, const Grid& grid, double latitude,
                             double longitude) {
  groundTable().geoTiffCreate(this, path, grid, latitude, longitude);
}

// Finishing closes the file as the destructor does.
GeoTiffWriter::~GeoTiffWriter() { (void)(this->*groundTable().geoTiffFinish)(); }

void GeoTiffWriter::writeRow(const float* powers) {
  (this->*groundTable().geoTiffWriteRow)(powers);
}

bool GeoTiffWriter::finish() { return (this->*groundTable().geoTiffFinish)(); }

bool writeCloudOptimized(const std::string& source, const std::string& target,
                         std::string& problem) {
  return groundTable().writeCloudOptimized(source, target, problem);
}

bool readGeoTiffBand(const std::string& path, std::uint32_t width, std::uint32_t height,
                     std::vector<float>& values, std::string& problem) {
  return groundTable().readGeoTiffBand(path, width, height, values, problem);
}

bool writeHillshadePng(const TerrainRegion& region, const Grid& grid, std::FILE* out,
                       std::string& problem) {
  return groundTable().writeHillshadePng(region, grid, out, problem);
}

bool writeKeyPng(std::ostream& out, double threshold, bool reach) {
  return groundTable().writeKeyPng(out, threshold, reach);
}

std::string memoryFilePath(const std::string& name) { return groundTable().memoryFilePath(name); }

std::optional<std::string> memoryFileBytes(const std::string& path) {
  return groundTable().memoryFileBytes(path);
}

void removeMemoryFile(const std::string& path) { groundTable().removeMemoryFile(path); }

std::optional<std::string> zipInMemory(const std::vector<ZipMember>& members) {
  return groundTable().zipInMemory(members);
}

}  // namespace liaison
