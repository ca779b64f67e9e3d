/*
 * Turns the rows of a computed map into the outputs asked for. The calls must come in order:
 * open() makes the scratch files and the encoders that fill them, take() hands a row to each
 * encoder, and finish() closes the encoders, then reads the scratch files back to assemble the
 * SVG, PNG and KML. An encoder not wanted stays null, which is how take() knows to skip it. Each
 * step returns an empty optional on success and stops at its first failure. MapInMemory supplies
 * string streams as targets, so maps kept in memory follow the same path.
 */
#include "outputs/map_writers.h"

#include <cstdio>
#include <limits>
#include <system_error>

#include "console/format.h"
#include "outputs/aeqd_corners.h"
#include "outputs/hillshade.h"
#include "outputs/key_png.h"

namespace liaison {

namespace {

const char* const kScratchMade = "fichier temporaire impossible a creer";
const char* const kScratchWritten = "ecriture du fichier temporaire impossible";
const char* const kScratchRead = "lecture du fichier temporaire impossible";

std::optional<MapWriteError> failed(std::string message, bool kmlPictures = false) {
  return MapWriteError{std::move(message), kmlPictures};
}

}  // namespace

// The frame is fixed before the first row because the contour is written in final px as rows
// arrive; it must match the frame the SVG is drawn in. covered_ and powers_ hold one row and are
// overwritten by the next.
MapWriters::MapWriters(const Grid& grid, const MapLook& look, const MapTargets& targets)
    : grid_(grid), look_(look), targets_(targets),
      frame_(mapFrame(grid, look.earth != nullptr)), covered_(grid.width),
      powers_(targets.geotiff.empty() ? 0 : grid.width), gridRow_(look.csv) {}

// The shading's future is waited for by its own destructor, before the
// scratch file and the reason it writes go.
MapWriters::~MapWriters() = default;

std::optional<MapWriteError> MapWriters::open() {
  // Made whatever the targets are: the SVG and the PNG are both filled from this one raster.
  png_ = makeScratchFile();
  if (targets_.svg) contour_ = makeScratchFile();
  if (targets_.kml) overlay_ = makeScratchFile();
  if (!png_ || (targets_.svg && !contour_) || (targets_.kml && !overlay_)) return failed(kScratchMade);
  if (look_.relief && targets_.svg) {
    relief_ = makeScratchFile();
    if (!relief_) return failed(kScratchMade);
    startRelief();
  }
  if (targets_.grid) {
    CsvRow header(*targets_.grid, look_.csv);
    for (const std::string& name : look_.columns) header.word(name);
    for (std::uint32_t i = 0; i < grid_.width; ++i) gridXs_.push_back(shortest(grid_.x[i]));
  }
  const GeoPoint origin = look_.earth ? look_.earth->origin() : GeoPoint{};
  if (!targets_.geotiff.empty())
    tiff_ = std::make_unique<GeoTiffWriter>(targets_.geotiff, grid_, origin.latitude,
                                            origin.longitude);
  // The KML needs its own raster, since its palette hides the classes that the main one draws.
  if (targets_.kml)
    overlayRaster_ = std::make_unique<PngRaster>(overlay_.get(), grid_.width, grid_.height,
                                                 BelowThreshold::Transparent, look_.reach);
  raster_ = std::make_unique<PngRaster>(png_.get(), grid_.width, grid_.height,
                                        BelowThreshold::Drawn, look_.reach);
  // Leaving here keeps tracer_ null, so take() neither fills covered_ nor traces.
  if (!targets_.svg) return std::nullopt;
  // Each segment is a complete move and line, so segments can arrive in any order. With left 60
  // and cell 4, x = 2.5 is written as 70.00.
  tracer_ = std::make_unique<ThresholdContour>(grid_.width, [this](ContourPoint a, ContourPoint b) {
    const ContourPoint p = framed(frame_, a);
    const ContourPoint q = framed(frame_, b);
    std::fprintf(contour_.get(), "M%.2f %.2fL%.2f %.2f", p.x, p.y, q.x, q.y);
  });
  return std::nullopt;
}

// The relief's shading, on its own thread while the cells are computed
// (it only reads the region of terrain, as the rows do, and the grid),
// taken before the SVG is written.
void MapWriters::startRelief() {
  // The shading writes reliefReason_ from its own thread, so nothing else may read it until
  // shading_.get() has returned.
  const auto shade = [this] {
    return writeHillshadePng(*look_.relief, grid_, relief_.get(), reliefReason_);
  };
  try {
    shading_ = std::async(std::launch::async, shade);
  } catch (const std::system_error&) {
    // No thread to spare: shaded on this one, when it is taken.
    shading_ = std::async(std::launch::deferred, shade);
  }
}

void MapWriters::take(const MapRow& row) {
  if (tracer_)
    for (std::uint32_t i = 0; i < grid_.width; ++i) covered_[i] = coveredClass(row.classes[i]);
  // Antenna 0 marks an undefined cell, whatever its power holds: antennas 1, 0, 2 with powers -71,
  // 0, -88 give -71, NaN, -88.
  if (tiff_)
    for (std::uint32_t i = 0; i < grid_.width; ++i)
      powers_[i] = row.cells[i].antenna == 0 ? std::numeric_limits<float>::quiet_NaN()
                                             : row.cells[i].power;
  if (targets_.grid) writeGridRow(row);
  raster_->writeRow(row.classes);
  if (overlayRaster_) overlayRaster_->writeRow(row.classes);
  if (tiff_) tiff_->writeRow(powers_.data());
  if (tracer_) tracer_->addRow(covered_.data());
}

// The grid's records a row at a time.
void MapWriters::writeGridRow(const MapRow& row) {
  const std::string y = shortest(grid_.y(row.index));
  for (std::uint32_t i = 0; i < grid_.width; ++i) {
    const Cell& cell = row.cells[i];
    gridRow_.number(gridXs_[i]).number(y).number(std::to_string(cell.antenna));
    if (cell.antenna == 0)
      gridRow_.word("indefini");
    else if (look_.visibility)
      gridRow_.word(cell.power > 0 ? "oui" : "non");
    else
      gridRow_.number(shortest(cell.power));
    for (const std::string& choice : look_.choices) gridRow_.word(choice);
    gridRow_.endRecord();
  }
  *targets_.grid << gridRow_.text();
  // The buffer is reused; without this, the next row would write this one's records again.
  gridRow_.clear();
}

std::optional<MapWriteError> MapWriters::finish() {
  if (std::optional<MapWriteError> error = finishRows()) return error;
  return writePictures();
}

std::optional<MapWriteError> MapWriters::finishRows() {
  // The tracer ends before the flush below, so that any segment it still emits reaches contour_ in
  // time.
  if (tracer_) tracer_->finish();
  // A row that failed in libpng shows up here, as writeRow() returns nothing. Likewise ferror
  // catches a failed fprintf from the tracer's callback, whose result is not looked at there.
  if (!raster_->finish() || std::fflush(png_.get()) != 0 ||
      (contour_ && (std::fflush(contour_.get()) != 0 || std::ferror(contour_.get()))) || (overlayRaster_ && !overlayRaster_->finish()) ||
      (overlay_ && std::fflush(overlay_.get()) != 0))
    return failed(kScratchWritten);
  if (tiff_ && !tiff_->finish()) return failed(targets_.geotiffName + ": ecriture du GeoTIFF impossible");
  return std::nullopt;
}

std::optional<MapWriteError> MapWriters::writePictures() {
  // Blocks until the shading ends, or runs it now if it was deferred. Without a relief the future
  // is not valid and the test is skipped.
  if (shading_.valid() && !shading_.get()) return failed(reliefReason_);
  const MapKey key = look_.visibility ? MapKey::Visibility : MapKey::Power;
  // Over the ground, the relief under translucent classes.
  if (targets_.svg && !writeMapSvg(*targets_.svg, look_.text, grid_, look_.threshold, *look_.antennas, png_.get(),
                   contour_.get(), key, relief_ ? relief_.get() : nullptr, look_.reach))
    return failed(kScratchRead);
  if (targets_.png && !copyScratchFile(png_.get(), *targets_.png)) return failed(kScratchRead);
  if (targets_.kml) return writeKmlFiles();
  return std::nullopt;
}

std::optional<MapWriteError> MapWriters::writeKmlFiles() {
  const std::optional<std::array<LonLat, 4>> corners =
      look_.earth ? lonLatCorners(*look_.earth, overlayCorners(grid_)) : std::nullopt;
  // Without corners the flag is false and the message names the KML itself; with them, the failure
  // lies in one of its two pictures and the flag is true.
  if (!corners || !copyScratchFile(overlay_.get(), *targets_.kmlMap) ||
      !writeKeyPng(*targets_.kmlKey, look_.threshold, look_.reach))
    return failed(targets_.kmlName + ": ecriture du KML impossible", corners.has_value());
  writeKml(*targets_.kml, {look_.text.title, targets_.kmlPictures.map, targets_.kmlPictures.key,
                           *corners});
  return std::nullopt;
}

MapInMemory::MapInMemory(const MapWanted& wanted) {
  // The targets point into this object's own streams, so it must outlive the writers that use
  // them.
  if (wanted.svg) targets_.svg = &svg_;
  if (wanted.png) targets_.png = &png_;
  if (wanted.grid) targets_.grid = &grid_;
  if (wanted.geotiff) {
    targets_.geotiff = memoryFilePath("carte.tif");
    targets_.geotiffName = targets_.geotiff;
  }
  if (!wanted.kml.empty()) {
    targets_.kml = &kml_;
    targets_.kmlMap = &kmlMap_;
    targets_.kmlKey = &kmlKey_;
    targets_.kmlName = wanted.kml;
    targets_.kmlPictures = kmlCompanions(wanted.kml);
  }
}

MapInMemory::~MapInMemory() {
  if (!targets_.geotiff.empty()) removeMemoryFile(targets_.geotiff);
}

std::optional<MapBytes> MapInMemory::bytes() const {
  // A stream that could not grow holds a cut file: none rather than it.
  for (const std::ostringstream* stream : {&svg_, &png_, &grid_, &kml_, &kmlMap_, &kmlKey_})
    if (stream->fail()) return std::nullopt;
  // The values follow the order of MapBytes's fields; the empty one is the GeoTIFF, filled below
  // when there is one.
  MapBytes bytes{svg_.str(), png_.str(), grid_.str(), {}, kml_.str(), kmlMap_.str(), kmlKey_.str()};
  if (!targets_.geotiff.empty()) {
    std::optional<std::string> tiff = memoryFileBytes(targets_.geotiff);
    if (!tiff) return std::nullopt;
    bytes.geotiff = std::move(*tiff);
  }
  return bytes;
}

}  // namespace liaison
