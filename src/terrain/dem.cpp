#include "terrain/dem.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>

#include "console/format.h"
#include "console/guillemets.h"

namespace liaison {

namespace {

constexpr double kMetresPerKm = 1000;

// GDAL's block cache: a strip's blocks of the widest region (2^26 samples
// as float over one row of 256 x 256 tiles of 8192 columns is 8 MiB), with
// room to spare, far under a map's bound.
constexpr GIntBig kGdalCacheBytes = GIntBig{32} << 20;

// The samples read from GDAL at a time: a few MiB of its working buffers.
constexpr std::int64_t kStripSamples = std::int64_t{1} << 20;

// GDAL's drivers, once; its messages are read from CPLGetLastErrorMsg
// rather than printed.
void startGdal() {
  static std::once_flag started;
  std::call_once(started, [] {
    GDALAllRegister();
    CPLSetErrorHandler(CPLQuietErrorHandler);
    // GDAL's block cache is by default 5 % of the machine's memory: it
    // would keep every decompressed block of a region read once, as much
    // again as the region itself.  A user's GDAL_CACHEMAX is kept.
    if (!CPLGetConfigOption("GDAL_CACHEMAX", nullptr)) GDALSetCacheMax64(kGdalCacheBytes);
  });
}

struct Raster {
  std::string path;
  std::string crs;  // WKT
  BandHeights heights;
};

std::string differentScales(const std::string& first, const BandHeights& a,
                            const std::string& second, const BandHeights& b) {
  return "les tuiles " + guillemets(first) + " et " + guillemets(second) +
         " n'ont pas la meme echelle de hauteurs (" + a.scaleText() + " ; " + b.scaleText() +
         ") : une seule par mosaique";
}

// Whether a VRT's sources carry a scaling of their own, which GDAL applies
// to their values before the VRT's own scale.
bool sourcesRescaled(GDALRasterBandH band) {
  char** sources = GDALGetMetadata(band, "vrt_sources");
  for (char** source = sources; source && *source; ++source) {
    const std::string text = *source;
    for (const char* tag : {"<ScaleRatio", "<ScaleOffset", "<LUT", "<Exponent"})
      if (text.find(tag) != std::string::npos) return true;
  }
  return false;
}

// A VRT's heights are its band's scale and offset over its sources' raw
// values, in its band's unit or, where it names none (gdalbuildvrt names
// none), in the one its sources name.  Sources of different scales read
// through one are refused, unless the VRT rescales them.
bool checkVrtSources(GDALDatasetH vrt, const std::string& path, BandHeights& heights,
                     std::string& problem) {
  const GDALRasterBandH vrtBand = GDALGetRasterBand(vrt, 1);
  if (sourcesRescaled(vrtBand)) return true;
  char** files = GDALGetFileList(vrt);
  std::optional<BandHeights> first;
  std::string firstPath;
  bool ok = true;
  for (char** file = files; ok && file && *file; ++file) {
    if (path == *file) continue;
    GDALDatasetH source =
        GDALOpenEx(*file, GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    // A source GDAL cannot open fails the reading, with GDAL's reason.
    if (!source) continue;
    if (GDALGetRasterCount(source) >= 1) {
      std::optional<BandHeights> own = bandHeights(GDALGetRasterBand(source, 1), *file, problem);
      if (!own) {
        ok = false;
      } else if (!first) {
        first = own;
        firstPath = *file;
      } else if (!first->sameScale(*own)) {
        problem = differentScales(firstPath, *first, *file, *own) + " (" + guillemets(path) + ")";
        ok = false;
      }
    }
    GDALClose(source);
  }
  CSLDestroy(files);
  if (ok && first && heights.unit.empty()) {
    heights.unit = first->unit;
    heights.metresPerUnit = first->metresPerUnit;
  }
  return ok;
}

// A file that GDAL opens as a raster with a geotransform and a CRS; when
// it is not one, the reason, and whether it is a raster whose heights are
// refused (an unknown unit) rather than no DEM at all.
std::optional<Raster> inspect(const std::string& path, std::string& problem, bool& refused) {
  refused = false;
  CPLErrorReset();
  GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr,
                                    nullptr, nullptr);
  if (!dataset) {
    problem = guillemets(path) + " n'est pas un modele numerique de terrain que GDAL sait lire";
    return std::nullopt;
  }
  Raster raster{path, "", {}};
  double transform[6];
  const char* wkt = GDALGetProjectionRef(dataset);
  if (GDALGetRasterCount(dataset) < 1)
    problem = guillemets(path) + " : aucune bande de hauteurs";
  else if (GDALGetRasterXSize(dataset) < 2 || GDALGetRasterYSize(dataset) < 2)
    problem = guillemets(path) + " : moins de 2 x 2 echantillons";
  else if (GDALGetGeoTransform(dataset, transform) != CE_None)
    problem = guillemets(path) + " : raster sans geotransformation (position inconnue)";
  else if (!wkt || !*wkt)
    problem = guillemets(path) + " : raster sans systeme de coordonnees";
  else if (std::optional<BandHeights> heights =
               bandHeights(GDALGetRasterBand(dataset, 1), path, problem);
           !heights)
    refused = true;
  else if (const char* driver = GDALGetDriverShortName(GDALGetDatasetDriver(dataset));
           std::string(driver) == "VRT" && !checkVrtSources(dataset, path, *heights, problem))
    refused = true;
  else {
    raster.crs = wkt;
    raster.heights = *heights;
  }
  GDALClose(dataset);
  if (raster.crs.empty()) return std::nullopt;
  return raster;
}

bool sameCrs(const std::string& a, const std::string& b) {
  if (a == b) return true;
  OGRSpatialReferenceH first = OSRNewSpatialReference(a.c_str());
  OGRSpatialReferenceH second = OSRNewSpatialReference(b.c_str());
  const bool same = first && second && OSRIsSame(first, second);
  if (first) OSRDestroySpatialReference(first);
  if (second) OSRDestroySpatialReference(second);
  return same;
}

// The rasters of a path: the file itself, or every file of a folder that
// GDAL opens as a raster, in name order (other files are skipped).
bool collect(const std::string& path, std::vector<Raster>& rasters, std::string& problem) {
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) {
    if (!std::filesystem::exists(path, error)) {
      problem = guillemets(path) + " introuvable";
      return false;
    }
    bool refused = false;
    std::optional<Raster> raster = inspect(path, problem, refused);
    if (!raster) return false;
    rasters.push_back(*raster);
    return true;
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path, error))
    if (entry.is_regular_file(error)) names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  std::size_t found = 0;
  for (const std::string& name : names) {
    // Side files of GDAL (.aux.xml, .ovr) open as nothing on their own;
    // a tile whose heights are refused is refused.
    std::string ignored;
    bool refused = false;
    std::optional<Raster> raster = inspect(name, ignored, refused);
    if (refused) {
      problem = ignored;
      return false;
    }
    if (!raster) continue;
    rasters.push_back(*raster);
    ++found;
  }
  if (found == 0) {
    problem = "le dossier " + guillemets(path) + " ne contient aucun raster que GDAL sait lire";
    return false;
  }
  return true;
}

// The rasters of every path, which one mosaic can join: of one CRS and
// of one scale of heights.
bool collectTiles(const std::vector<std::string>& paths, std::vector<Raster>& rasters,
                  std::string& problem) {
  for (const std::string& path : paths)
    if (!collect(path, rasters, problem)) return false;
  for (const Raster& raster : rasters)
    if (!sameCrs(raster.crs, rasters.front().crs)) {
      problem = "les tuiles " + guillemets(rasters.front().path) + " et " +
                guillemets(raster.path) +
                " n'ont pas le meme systeme de coordonnees (un seul par mosaique)";
      return false;
    }
  // gdalbuildvrt would leave out, with a mere warning, a tile of another
  // scale or offset; one of another unit it would read in the first's.
  for (const Raster& raster : rasters)
    if (!raster.heights.sameScale(rasters.front().heights)) {
      problem = differentScales(rasters.front().path, rasters.front().heights, raster.path,
                                raster.heights);
      return false;
    }
  return true;
}

// The rasters as one dataset, or null with GDAL's reason as its last
// error.
GDALDatasetH openMosaic(const std::vector<Raster>& rasters) {
  std::vector<const char*> names;
  for (const Raster& raster : rasters) names.push_back(raster.path.c_str());
  GDALDatasetH mosaic = nullptr;
  CPLErrorReset();
  if (names.size() == 1) {
    // One raster is its own mosaic, read without a VRT's layer: with a
    // nodata value, that layer converts every sample through a double
    // (a 3" tile's region read in 21 ms through it, 4 ms without).
    mosaic = GDALOpenEx(names.front(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  } else {
    // The finest tile's resolution, so that no sample of it is lost.
    const char* options[] = {"-resolution", "highest", nullptr};
    GDALBuildVRTOptions* vrtOptions = GDALBuildVRTOptionsNew(const_cast<char**>(options), nullptr);
    int usageError = 0;
    mosaic = GDALBuildVRT("", static_cast<int>(names.size()), nullptr, names.data(), vrtOptions,
                          &usageError);
    GDALBuildVRTOptionsFree(vrtOptions);
  }
  return mosaic;
}

}  // namespace

Dem::Dem(Dem&& other) noexcept { *this = std::move(other); }

Dem& Dem::operator=(Dem&& other) noexcept {
  if (this != &other) {
    if (dataset_) GDALClose(static_cast<GDALDatasetH>(dataset_));
    dataset_ = other.dataset_;
    other.dataset_ = nullptr;
    name_ = std::move(other.name_);
    crs_ = std::move(other.crs_);
    std::copy(other.toPixel_, other.toPixel_ + 6, toPixel_);
    std::copy(other.toCrs_, other.toCrs_ + 6, toCrs_);
    width_ = other.width_;
    height_ = other.height_;
    heights_ = std::move(other.heights_);
  }
  return *this;
}

Dem::~Dem() {
  if (dataset_) GDALClose(static_cast<GDALDatasetH>(dataset_));
}

std::optional<Dem> Dem::open(const std::vector<std::string>& paths, std::string& problem) {
  startGdal();
  if (paths.empty()) {
    problem = "aucun modele numerique de terrain";
    return std::nullopt;
  }
  std::vector<Raster> rasters;
  if (!collectTiles(paths, rasters, problem)) return std::nullopt;
  GDALDatasetH mosaic = openMosaic(rasters);
  Dem dem;
  dem.name_ = paths.front();
  for (std::size_t i = 1; i < paths.size(); ++i) dem.name_ += ", " + paths[i];
  if (!mosaic) {
    problem = guillemets(dem.name_) + " : mosaique impossible (" + CPLGetLastErrorMsg() + ")";
    return std::nullopt;
  }
  dem.dataset_ = mosaic;
  dem.crs_ = rasters.front().crs;
  GDALGetGeoTransform(mosaic, dem.toCrs_);
  if (!GDALInvGeoTransform(dem.toCrs_, dem.toPixel_)) {
    problem = guillemets(dem.name_) + " : geotransformation non inversible";
    return std::nullopt;
  }
  dem.width_ = GDALGetRasterXSize(mosaic);
  dem.height_ = GDALGetRasterYSize(mosaic);
  // The mosaic's type and nodata, which its samples are read and compared
  // as; the tiles' scale, offset and unit, which a VRT of them keeps in
  // part only (not the unit).
  const GDALRasterBandH band = GDALGetRasterBand(mosaic, 1);
  dem.heights_ = rasters.front().heights;
  dem.heights_.dataType = GDALGetRasterDataType(band);
  int hasNodata = 0;
  dem.heights_.nodata = GDALGetRasterNoDataValue(band, &hasNodata);
  dem.heights_.hasNodata = hasNodata != 0;
  return dem;
}

namespace {

// A DEM CRS position to the sample grid: pixel corners from GDAL's
// inverse geotransform, less half a pixel for the samples' centres.
SamplePosition toSample(const double* toPixel, double x, double y) {
  return {toPixel[0] + x * toPixel[1] + y * toPixel[2] - 0.5,
          toPixel[3] + x * toPixel[4] + y * toPixel[5] - 0.5};
}

bool inside(SamplePosition p, std::int64_t width, std::int64_t height) {
  return p.column >= 0 && p.row >= 0 && p.column <= static_cast<double>(width - 1) &&
         p.row <= static_cast<double>(height - 1);
}

// The box's corners within the DEM, or the problem naming the first
// outside: the corners first, so that the message names one; then the
// edges, which a curved image of the box may take out where the corners
// are in.
bool coversCorners(const TerrainRegion& region, FrameBox box, const std::string& name,
                   std::string& problem) {
  const struct {
    Corner corner;
    FramePoint point;
  } corners[] = {{Corner::NorthWest, {box.xMin, box.yMax}},
                 {Corner::NorthEast, {box.xMax, box.yMax}},
                 {Corner::SouthWest, {box.xMin, box.yMin}},
                 {Corner::SouthEast, {box.xMax, box.yMin}}};
  for (const auto& c : corners)
    if (!region.covers(c.point)) {
      problem = name + " : la zone en sort au coin " + cornerName(c.corner) + " (" +
                format("%g", c.point.x) + ", " + format("%g", c.point.y) + " km)";
      return false;
    }
  return true;
}

// The points of the box's edges checked, a side of the given span, km:
// one every lattice step and the far corner.
std::int64_t edgePoints(double span) {
  return std::max<std::int64_t>(2, static_cast<std::int64_t>(std::ceil(span / kLatticeStepKm)) + 1);
}

// The nodes of the frame's lattice whose cells hold a side from low to
// high, km: the cell of low's first to the one of high's last, whole
// steps from the frame's origin.
struct NodeSpan {
  double first = 0, last = 0;
};
NodeSpan nodesOver(double low, double high) {
  const double first = std::floor(low / kLatticeStepKm);
  // A point on a node's line takes the cell east or north of it, which
  // the node past high's cell closes.
  return {first, std::floor(high / kLatticeStepKm) + 1};
}

// The lattice's nodes in the frame, m, row after row from the south.
void latticeInFrame(NodeSpan columns, NodeSpan rows, std::vector<double>& xs,
                    std::vector<double>& ys) {
  std::size_t k = 0;
  for (double j = rows.first; j <= rows.last; j += 1)
    for (double i = columns.first; i <= columns.last; i += 1, ++k) {
      xs[k] = i * kLatticeStepKm * kMetresPerKm;
      ys[k] = j * kLatticeStepKm * kMetresPerKm;
    }
}

// The box's edges, between the corners, on the lattice's spacing, within
// the DEM, or the problem naming the first point outside.
bool coversEdges(const TerrainRegion& region, FrameBox box, std::int64_t columns,
                 std::int64_t rows, const std::string& name, std::string& problem) {
  for (std::int64_t j = 0; j < rows; ++j)
    for (std::int64_t i = 0; i < columns; ++i) {
      if (i != 0 && j != 0 && i != columns - 1 && j != rows - 1) continue;
      const FramePoint edge{std::min(box.xMin + static_cast<double>(i) * kLatticeStepKm, box.xMax),
                            std::min(box.yMin + static_cast<double>(j) * kLatticeStepKm, box.yMax)};
      if (!region.covers(edge)) {
        problem = name + " : la zone en sort au bord (" + format("%g", edge.x) + ", " +
                  format("%g", edge.y) + " km)";
        return false;
      }
    }
  return true;
}

// The finite nodes' extent in the DEM's samples.
struct SampleExtent {
  double columnMin, columnMax, rowMin, rowMax;
};

// The lattice's nodes, in the DEM's CRS, as DEM sample positions into
// lattice; their extent.
SampleExtent latticeOnDem(const double* toPixel, const std::vector<double>& xs,
                          const std::vector<double>& ys, std::vector<SamplePosition>& lattice) {
  double columnMin = std::numeric_limits<double>::infinity(), columnMax = -columnMin;
  double rowMin = columnMin, rowMax = -columnMin;
  for (std::size_t k = 0; k < lattice.size(); ++k) {
    const SamplePosition p = toSample(toPixel, xs[k], ys[k]);
    lattice[k] = p;
    // A node past the box's far edge may lie outside the DEM, or have no
    // image at all: the window is clamped to the DEM below.
    if (!std::isfinite(p.column) || !std::isfinite(p.row)) continue;
    columnMin = std::min(columnMin, p.column);
    columnMax = std::max(columnMax, p.column);
    rowMin = std::min(rowMin, p.row);
    rowMax = std::max(rowMax, p.row);
  }
  return {columnMin, columnMax, rowMin, rowMax};
}

// The DEM's samples a region reads: its first and its size.
struct Window {
  std::int64_t column0, row0, width, height;
};

// The window around an extent, clamped to the DEM, at least 2 x 2.
Window windowOf(const SampleExtent& extent, const Dem& dem) {
  const auto clampTo = [](double value, std::int64_t last) {
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(value)), 0, last);
  };
  const std::int64_t column0 = clampTo(extent.columnMin, dem.width() - 2);
  const std::int64_t row0 = clampTo(extent.rowMin, dem.height() - 2);
  const std::int64_t column1 = clampTo(extent.columnMax + 1, dem.width() - 1);
  const std::int64_t row1 = clampTo(extent.rowMax + 1, dem.height() - 1);
  return {column0, row0, std::max<std::int64_t>(2, column1 - column0 + 1),
          std::max<std::int64_t>(2, row1 - row0 + 1)};
}

// Whether a window of width x height samples is within a region's bound
// for heights of this kind; if not, the problem.
bool withinSampleBound(std::int64_t width, std::int64_t height, const BandHeights& heights,
                       const std::string& name, std::string& problem) {
  // Compared in double: the product of two int64 could overflow only
  // for absurd rasters, but the guard costs nothing.
  const double samples = static_cast<double>(width) * static_cast<double>(height);
  const bool wholeMetres = heights.wholeMetres();
  const std::int64_t most = wholeMetres ? kMostRegionSamples : kMostFloatRegionSamples;
  if (samples > static_cast<double>(most)) {
    const char* kind = wholeMetres                 ? "entier"
                       : heights.asTheyStand() ? "en flottants"
                                                   : "a echelle de hauteurs";
    problem = name + " : la zone demande " + format("%.0f", samples) + " echantillons (" +
              (wholeMetres ? "2^26 = " : "2^25 = ") + std::to_string(most) +
              " au plus pour un MNT " + kind +
              ") ; choisir une zone plus petite ou un MNT plus grossier";
    return false;
  }
  return true;
}

// Whether every node lies at least hair samples within the region's
// window; negated so that a NaN node (past the DEM) clears it.
bool within(const std::vector<SamplePosition>& lattice, const TerrainRegion& region, double hair) {
  return std::all_of(lattice.begin(), lattice.end(), [&](const SamplePosition& p) {
    return region.insideWindow(p.column - hair, p.row - hair) &&
           region.insideWindow(p.column + hair, p.row + hair);
  });
}

// The north-south spacing at the origin: the frame distance between the
// two points half a sample north and south of the origin's position.
double originNorthSouthSpacingM(const CrsTransform& toDem, const double* toPixel,
                                const double* toCrs) {
  double ox = 0, oy = 0;
  toDem.forward(&ox, &oy, 1);
  const SamplePosition o = toSample(toPixel, ox, oy);
  double xs2[2], ys2[2];
  for (int k = 0; k < 2; ++k) {
    const double column = o.column + 0.5, row = o.row + 0.5 + (k == 0 ? -0.5 : 0.5);
    xs2[k] = toCrs[0] + column * toCrs[1] + row * toCrs[2];
    ys2[k] = toCrs[3] + column * toCrs[4] + row * toCrs[5];
  }
  toDem.inverse(xs2, ys2, 2);
  return std::hypot(xs2[1] - xs2[0], ys2[1] - ys2[0]);
}

}  // namespace

std::size_t Dem::firstOutside(const Frame& frame, const std::vector<FramePoint>& points) const {
  const std::vector<bool> outside = outsideEach(frame, points);
  std::size_t i = 0;
  while (i < points.size() && !outside[i]) ++i;
  return i;
}

std::vector<bool> Dem::outsideEach(const Frame& frame, const std::vector<FramePoint>& points,
                                   const CrsTransform* given) const {
  std::vector<bool> outside(points.size(), true);
  std::string problem;
  std::optional<CrsTransform> made;
  if (!given) made = CrsTransform::between(frame.crs(), crs_, problem);
  const CrsTransform* toDem = given ? given : made ? &*made : nullptr;
  if (!toDem) return outside;
  std::vector<double> x(points.size()), y(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    x[i] = points[i].x * kMetresPerKm;
    y[i] = points[i].y * kMetresPerKm;
  }
  // A point PROJ cannot transform is not finite, and so outside.
  toDem->forward(x.data(), y.data(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i)
    outside[i] = !inside(toSample(toPixel_, x[i], y[i]), width_, height_);
  return outside;
}

std::optional<FrameBox> Dem::extentIn(const Frame& frame) const {
  // Points an edge: enough for a box a display draws, the edges being
  // curves in the frame.
  constexpr int kEdgePoints = 64;
  std::vector<double> x, y;
  const auto at = [&](double column, double row) {
    x.push_back(toCrs_[0] + column * toCrs_[1] + row * toCrs_[2]);
    y.push_back(toCrs_[3] + column * toCrs_[4] + row * toCrs_[5]);
  };
  // The centres of the outer samples, in GDAL's pixel coordinates.
  const double first = 0.5, lastColumn = static_cast<double>(width_) - 0.5,
               lastRow = static_cast<double>(height_) - 0.5;
  for (int i = 0; i <= kEdgePoints; ++i) {
    const double t = static_cast<double>(i) / kEdgePoints;
    const double column = first + t * (lastColumn - first), row = first + t * (lastRow - first);
    at(column, first);
    at(column, lastRow);
    at(first, row);
    at(lastColumn, row);
  }
  std::string problem;
  const std::optional<CrsTransform> toFrame = CrsTransform::between(crs_, frame.crs(), problem);
  if (!toFrame) return std::nullopt;
  toFrame->forward(x.data(), y.data(), x.size());
  std::optional<FrameBox> box;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
    const double kmX = x[i] / kMetresPerKm, kmY = y[i] / kMetresPerKm;
    if (!box) box = FrameBox{kmX, kmX, kmY, kmY};
    box->xMin = std::min(box->xMin, kmX);
    box->xMax = std::max(box->xMax, kmX);
    box->yMin = std::min(box->yMin, kmY);
    box->yMax = std::max(box->yMax, kmY);
  }
  return box;
}

bool TerrainRegion::covers(FramePoint point) const {
  double x = point.x * kMetresPerKm, y = point.y * kMetresPerKm;
  if (!toDem_->forward(&x, &y, 1)) return false;
  return inside(toSample(toPixel_, x, y), demWidth_, demHeight_);
}

bool TerrainRegion::readSamples(void* bandHandle, std::int64_t column0, std::int64_t row0,
                                const BandHeights& heights, std::string& problem) {
  const auto band = static_cast<GDALRasterBandH>(bandHandle);
  // In strips of rows: a mosaic's VRT with a nodata value reads through a
  // working buffer of the request's size in its own type, which for the
  // whole window would double the region's memory.
  const std::int64_t stripRows = std::max<std::int64_t>(1, kStripSamples / width_);
  const auto readStrip = [&](auto* into, GDALDataType type, std::int64_t row, std::int64_t rows) {
    CPLErrorReset();
    if (GDALRasterIO(band, GF_Read, static_cast<int>(column0), static_cast<int>(row0 + row),
                     static_cast<int>(width_), static_cast<int>(rows), into,
                     static_cast<int>(width_), static_cast<int>(rows), type, 0, 0) != CE_None) {
      problem = CPLGetLastErrorMsg();
      return false;
    }
    return true;
  };
  const auto count = static_cast<std::size_t>(width_ * height_);
  if (heights.wholeMetres()) {
    wholeMetres_.resize(count);
    for (std::int64_t row = 0; row < height_; row += stripRows)
      if (!readStrip(wholeMetres_.data() + static_cast<std::size_t>(row * width_), GDT_Int16, row,
                     std::min(stripRows, height_ - row)))
        return false;
    // The band's void, when int16 can hold it, and every height no ground
    // has (kRegionVoid among them) become kRegionVoid.
    const double nodata = heights.nodata;
    const bool voidFits = heights.hasNodata && nodata >= -32768 && nodata <= 32767 &&
                          nodata == std::floor(nodata);
    const auto bandVoid = static_cast<std::int16_t>(voidFits ? nodata : kRegionVoid);
    for (std::int16_t& s : wholeMetres_)
      if ((voidFits && s == bandVoid) || s < kLowestGroundM || s > kHighestGroundM) {
        s = kRegionVoid;
        wholeMetresVoids_ = true;
      }
    return true;
  }
  // Any other band: its values in double (every integer type's exactly),
  // each sample's height worked from its value, held as float.
  samples_.resize(count);
  std::vector<double> values(static_cast<std::size_t>(std::min(stripRows, height_) * width_));
  for (std::int64_t row = 0; row < height_; row += stripRows) {
    const std::int64_t rows = std::min(stripRows, height_ - row);
    if (!readStrip(values.data(), GDT_Float64, row, rows)) return false;
    float* into = samples_.data() + static_cast<std::size_t>(row * width_);
    for (std::size_t k = 0; k < static_cast<std::size_t>(rows * width_); ++k)
      into[k] = static_cast<float>(heights.metres(values[k]));
  }
  return true;
}

void TerrainRegion::copySamples(const TerrainRegion& from, std::int64_t column0, std::int64_t row0) {
  const auto count = static_cast<std::size_t>(width_ * height_);
  const std::int64_t left = column0 - from.column0_, top = row0 - from.row0_;
  const auto copyRows = [&](const auto& source, auto& into) {
    into.resize(count);
    for (std::int64_t row = 0; row < height_; ++row) {
      const auto at = static_cast<std::size_t>((top + row) * from.width_ + left);
      std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(at), width_,
                  into.begin() + static_cast<std::ptrdiff_t>(row * width_));
    }
  };
  if (from.sampleKind() == SampleKind::Float) {
    copyRows(from.samples_, samples_);
    return;
  }
  copyRows(from.wholeMetres_, wholeMetres_);
  // The voids of this window alone, as a read of it would find them.
  wholeMetresVoids_ = std::find(wholeMetres_.begin(), wholeMetres_.end(), kRegionVoid) !=
                      wholeMetres_.end();
}

std::optional<TerrainRegion> TerrainRegion::loadWhole(const Dem& dem, const Frame& frame,
                                                      std::string& problem) {
  const std::string name = "MNT " + guillemets(dem.name_);
  std::optional<CrsTransform> toDem = CrsTransform::between(frame.crs(), dem.crs_, problem);
  if (!toDem) {
    problem = name + " : " + problem;
    return std::nullopt;
  }
  if (!withinSampleBound(dem.width_, dem.height_, dem.heights_, name, problem)) return std::nullopt;
  TerrainRegion region;
  region.toDem_ = std::make_shared<const CrsTransform>(std::move(*toDem));
  std::copy(dem.toPixel_, dem.toPixel_ + 6, region.toPixel_);
  region.demWidth_ = dem.width_;
  region.demHeight_ = dem.height_;
  region.width_ = dem.width_;
  region.height_ = dem.height_;
  region.lastColumn_ = static_cast<double>(region.width_ - 1);
  region.lastRow_ = static_cast<double>(region.height_ - 1);
  // No lattice: no point of the frame has a position in it.
  region.latticeFirstX_ = region.latticeFirstY_ = 1;
  region.latticeLastX_ = region.latticeLastY_ = -1;
  GDALRasterBandH band = GDALGetRasterBand(static_cast<GDALDatasetH>(dem.dataset_), 1);
  if (!region.readSamples(band, 0, 0, dem.heights_, problem)) {
    problem = name + " : lecture impossible (" + problem + ")";
    return std::nullopt;
  }
  region.northSouthSpacingM_ = originNorthSouthSpacingM(*region.toDem_, dem.toPixel_, dem.toCrs_);
  return region;
}

std::optional<TerrainRegion> TerrainRegion::load(const Dem& dem, const Frame& frame, FrameBox box,
                                                 std::string& problem,
                                                 const TerrainRegion* samplesFrom,
                                                 std::shared_ptr<const CrsTransform> given) {
  const std::string name = "MNT " + guillemets(dem.name_);
  if (!(box.xMin <= box.xMax && box.yMin <= box.yMax)) {
    problem = name + " : zone vide";
    return std::nullopt;
  }
  // The lattice's nodes are counted from the box's edges.
  if (!(std::isfinite(box.xMin) && std::isfinite(box.xMax) && std::isfinite(box.yMin) &&
        std::isfinite(box.yMax))) {
    problem = name + " : zone sans bords finis";
    return std::nullopt;
  }
  TerrainRegion region;
  if (given) {
    region.toDem_ = std::move(given);
  } else {
    std::optional<CrsTransform> toDem = CrsTransform::between(frame.crs(), dem.crs_, problem);
    if (!toDem) {
      problem = name + " : " + problem;
      return std::nullopt;
    }
    region.toDem_ = std::make_shared<const CrsTransform>(std::move(*toDem));
  }
  region.box_ = box;
  std::copy(dem.toPixel_, dem.toPixel_ + 6, region.toPixel_);
  region.demWidth_ = dem.width_;
  region.demHeight_ = dem.height_;
  if (!coversCorners(region, box, name, problem)) return std::nullopt;
  if (!region.placeLattice(dem, box, name, problem)) return std::nullopt;
  if (!region.takeSamples(dem, samplesFrom, name, problem)) return std::nullopt;
  region.northSouthSpacingM_ = originNorthSouthSpacingM(*region.toDem_, dem.toPixel_, dem.toCrs_);
  return region;
}

bool TerrainRegion::placeLattice(const Dem& dem, FrameBox box, const std::string& name,
                                 std::string& problem) {
  // The lattice: the frame's nodes, every kLatticeStepKm from its origin,
  // of the cells that hold the box.
  const NodeSpan columns = nodesOver(box.xMin, box.xMax), rows = nodesOver(box.yMin, box.yMax);
  latticeColumns_ = static_cast<std::int64_t>(columns.last - columns.first) + 1;
  latticeRows_ = static_cast<std::int64_t>(rows.last - rows.first) + 1;
  latticeScale_ = 1 / kLatticeStepKm;
  latticeFirstX_ = columns.first;
  latticeFirstY_ = rows.first;
  latticeLastX_ = columns.last;
  latticeLastY_ = rows.last;
  const std::size_t count = static_cast<std::size_t>(latticeColumns_ * latticeRows_);
  std::vector<double> xs(count), ys(count);
  latticeInFrame(columns, rows, xs, ys);
  if (!coversEdges(*this, box, edgePoints(box.xMax - box.xMin), edgePoints(box.yMax - box.yMin),
                   name, problem))
    return false;
  toDem_->forward(xs.data(), ys.data(), count);
  lattice_.resize(count);
  // The window of the DEM that holds it, where its positions are taken.
  const Window window = windowOf(latticeOnDem(dem.toPixel_, xs, ys, lattice_), dem);
  width_ = window.width;
  height_ = window.height;
  column0_ = window.column0;
  row0_ = window.row0;
  if (!withinSampleBound(width_, height_, dem.heights_, name, problem)) return false;
  firstColumn_ = static_cast<double>(column0_);
  firstRow_ = static_cast<double>(row0_);
  lastColumn_ = static_cast<double>(column0_ + width_ - 1);
  lastRow_ = static_cast<double>(row0_ + height_ - 1);
  latticeWithinWindow_ = within(lattice_, *this, kWindowHair);
  return true;
}

bool TerrainRegion::takeSamples(const Dem& dem, const TerrainRegion* samplesFrom, const std::string& name,
                                std::string& problem) {
  if (samplesFrom) {
    const TerrainRegion& from = *samplesFrom;
    if (column0_ < from.column0_ || row0_ < from.row0_ || column0_ + width_ > from.column0_ + from.width_ ||
        row0_ + height_ > from.row0_ + from.height_) {
      problem = name + " : la zone sort du terrain lu au depart ; relancer avec une zone qui la contient";
      return false;
    }
    copySamples(from, column0_, row0_);
    return true;
  }
  GDALRasterBandH band = GDALGetRasterBand(static_cast<GDALDatasetH>(dem.dataset_), 1);
  if (!readSamples(band, column0_, row0_, dem.heights_, problem)) {
    problem = name + " : lecture impossible (" + problem + ")";
    return false;
  }
  return true;
}

}  // namespace liaison
