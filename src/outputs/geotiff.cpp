#include "outputs/geotiff.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include <cpl_vsi.h>
#include <gdal_frmts.h>
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>

#include "terrain/frame.h"
#include "outputs/gdal_errors.h"

namespace liaison {

namespace {

constexpr double kMetresPerKm = 1000;
// A strip of at most 256 KiB, one row when a row is longer: GDAL holds the
// strip being filled and compresses it once whole.
constexpr std::uint64_t kStripBytes = 1 << 18;

}  // namespace

GeoTiffWriter::GeoTiffWriter(const std::string& path, const Grid& grid, double latitude,
                             double longitude)
    : width_(grid.width), height_(grid.height) {
  const std::uint64_t rowBytes = std::uint64_t{grid.width} * sizeof(float);
  stripRows_ = static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>(kStripBytes / rowBytes, 1, grid.height));
  const GdalErrors errors;
  // The one driver needed: registering them all costs some 15 MiB and a
  // twentieth of a second.  Registering it again does nothing.
  GDALRegister_GTiff();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  if (!driver) {
    failed_ = true;
    return;
  }
  // Strips in the order the rows come; the floating-point predictor makes
  // neighbouring powers compress well, and deflate's fastest level takes a
  // third of the default's time for a third more bytes; BigTIFF only where
  // a classic TIFF could pass 4 GiB.
  const std::string blockRows = "BLOCKYSIZE=" + std::to_string(stripRows_);
  const char* creation[] = {"TILED=NO",         blockRows.c_str(), "COMPRESS=DEFLATE", "ZLEVEL=1",
                            "PREDICTOR=3",      "BIGTIFF=IF_SAFER", nullptr};
  dataset_ = driver->Create(path.c_str(), static_cast<int>(grid.width),
                            static_cast<int>(grid.height), 1, GDT_Float32,
                            const_cast<char**>(creation));
  if (!dataset_) {
    failed_ = true;
    return;
  }
  // Top-left corner and cell side in metres; rows go south.
  double transform[6] = {grid.zone.xMin * kMetresPerKm, grid.step * kMetresPerKm, 0,
                         grid.zone.yMax * kMetresPerKm, 0, -grid.step * kMetresPerKm};
  OGRSpatialReference frame;
  if (frame.importFromProj4(aeqdDefinition({latitude, longitude}).c_str()) != OGRERR_NONE ||
      dataset_->SetSpatialRef(&frame) != CE_None ||
      dataset_->SetGeoTransform(transform) != CE_None ||
      dataset_->GetRasterBand(1)->SetNoDataValue(std::numeric_limits<double>::quiet_NaN()) !=
          CE_None)
    failed_ = true;
  if (errors.failed()) failed_ = true;
}

GeoTiffWriter::~GeoTiffWriter() { close(); }

void GeoTiffWriter::close() {
  if (!dataset_) return;
  const GdalErrors errors;
  // GDAL writes what it still holds, and the TIFF's directory, on closing.
  GDALClose(GDALDataset::ToHandle(dataset_));
  dataset_ = nullptr;
  if (errors.failed()) failed_ = true;
}

void GeoTiffWriter::writeRow(const float* powers) {
  if (failed_ || !dataset_ || rows_ >= height_) {
    failed_ = true;
    return;
  }
  const GdalErrors errors;
  GDALRasterBand* band = dataset_->GetRasterBand(1);
  if (band->RasterIO(GF_Write, 0, static_cast<int>(rows_), static_cast<int>(width_), 1,
                     const_cast<float*>(powers), static_cast<int>(width_), 1, GDT_Float32, 0, 0,
                     nullptr) != CE_None)
    failed_ = true;
  ++rows_;
  // A whole strip is compressed and written now, and leaves GDAL's cache:
  // the cache would otherwise hold strips up to its own limit, a share of
  // the machine's memory.
  if (!failed_ && (rows_ % stripRows_ == 0 || rows_ == height_) && band->FlushCache() != CE_None)
    failed_ = true;
  if (errors.failed()) failed_ = true;
}

bool GeoTiffWriter::finish() {
  close();
  return !failed_ && rows_ == height_;
}

bool writeCloudOptimized(const std::string& source, const std::string& target,
                         std::string& problem) {
  const GdalErrors errors;
  GDALRegister_GTiff();
  GDALRegister_VRT();
  GDALRegister_COG();
  GDALDatasetH input = GDALOpen(source.c_str(), GA_ReadOnly);
  if (!input) {
    problem = "GDAL ne lit pas " + source;
    return false;
  }
  // Lossless, so that the full resolution keeps the tiles' floats; the
  // overviews averaged, as a viewer zoomed out would show the map, down to
// one block of 256 cells a side.
  const char* words[] = {"-of", "COG", "-co", "COMPRESS=DEFLATE", "-co", "PREDICTOR=YES",
                         "-co", "OVERVIEWS=IGNORE_EXISTING", "-co", "RESAMPLING=AVERAGE",
                         "-co", "BLOCKSIZE=256", "-co", "BIGTIFF=IF_SAFER", nullptr};
  GDALTranslateOptions* options = GDALTranslateOptionsNew(const_cast<char**>(words), nullptr);
  int usageError = 0;
  GDALDatasetH output = options ? GDALTranslate(target.c_str(), input, options, &usageError) : nullptr;
  GDALTranslateOptionsFree(options);
  // GDAL writes the overviews and the file's layout on closing.
  const bool written = output != nullptr;
  if (output) GDALClose(output);
  GDALClose(input);
  if (!written || errors.failed()) {
    problem = "GDAL n'ecrit pas le GeoTIFF optimise pour le nuage";
    return false;
  }
  return true;
}

bool readGeoTiffBand(const std::string& path, std::uint32_t width, std::uint32_t height,
                     std::vector<float>& values, std::string& problem) {
  const GdalErrors errors;
  GDALRegister_GTiff();
  GDALDataset* data = GDALDataset::FromHandle(GDALOpen(path.c_str(), GA_ReadOnly));
  if (!data) {
    problem = "GDAL ne lit pas " + path;
    return false;
  }
  bool read = data->GetRasterXSize() == static_cast<int>(width) &&
              data->GetRasterYSize() == static_cast<int>(height) && data->GetRasterCount() >= 1;
  if (read) {
    values.resize(std::size_t{width} * height);
    read = data->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, static_cast<int>(width),
                                            static_cast<int>(height), values.data(),
                                            static_cast<int>(width), static_cast<int>(height),
                                            GDT_Float32, 0, 0, nullptr) == CE_None;
  }
  GDALClose(GDALDataset::ToHandle(data));
  if (!read || errors.failed()) {
    problem = path + " : pas les " + std::to_string(width) + " x " + std::to_string(height) +
              " cellules de la tuile";
    return false;
  }
  return true;
}

std::string memoryFilePath(const std::string& name) {
  // A number of the process's own: two maps in memory at once never share a file.
  static std::atomic<std::uint64_t> made{0};
  return "/vsimem/couverture_" + std::to_string(++made) + "_" + name;
}

std::optional<std::string> memoryFileBytes(const std::string& path) {
  vsi_l_offset length = 0;
  const GByte* data = VSIGetMemFileBuffer(path.c_str(), &length, FALSE);
  if (!data) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
}

void removeMemoryFile(const std::string& path) { VSIUnlink(path.c_str()); }

}  // namespace liaison
