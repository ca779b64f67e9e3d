#include "outputs/hillshade.h"

#include <cpl_error.h>
#include <gdal.h>
#include <gdal_utils.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <limits>
#include <vector>

#include <png.h>

#include "console/format.h"

namespace liaison {

namespace {

constexpr double kMetresPerKm = 1000;
// The failure of any step that puts the pixels' heights into GDAL's
// memory dataset.
constexpr const char* kHeightsInMemory = "hauteurs du relief impossibles a placer en memoire";

// A pixel's centre onto the box of the region when it lies outside by no
// more than a float's rounding of it: the box holds the cells' centres as
// the grid stores them, in float, which the outer pixels' centres (in
// double) may pass by that rounding, and would read as no ground.  The
// hair is a float's relative rounding of the coordinate, and of 1 km near
// the origin, where a relative one vanishes: a tenth of a millimetre.
double ontoBox(double coordinate, double low, double high) {
  const double hair = (std::abs(coordinate) + 1) * std::numeric_limits<float>::epsilon();
  if (coordinate < low && coordinate >= low - hair) return low;
  if (coordinate > high && coordinate <= high + hair) return high;
  return coordinate;
}

std::string gdalReason(const std::string& what) {
  const std::string message = CPLGetLastErrorMsg();
  return what + (message.empty() ? "" : " (" + message + ")");
}

// Options for GDAL's utilities, as its command-line tools take them.
class Options {
 public:
  explicit Options(std::vector<std::string> words) : words_(std::move(words)) {
    for (std::string& w : words_) pointers_.push_back(w.data());
    pointers_.push_back(nullptr);
  }
  char** list() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

struct DatasetCloser {
  GDALDatasetH dataset;
  ~DatasetCloser() {
    if (dataset) GDALClose(dataset);
  }
};

// The band's rows as an 8-bit grey PNG, grey 0 transparent.  libpng
// reports its errors by longjmp to the setjmp here: no object with a
// destructor lives in this frame, and row is the caller's.
// libpng's errors are answered in this file's words: only the jump back.
[[noreturn]] void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quietWarning(png_structp, png_const_charp) {}

bool writeGreyPng(std::FILE* out, GDALRasterBandH band, std::uint32_t width, std::uint32_t height,
                  unsigned char* row, std::string& problem) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool written = false;
  const char* failure = "ecriture PNG impossible";
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, out);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_16 transparent{};
    transparent.gray = 0;  // gdaldem's nodata: no height under the pixel
    png_set_tRNS(png, info, nullptr, 0, &transparent);
    png_write_info(png, info);
    std::uint32_t y = 0;
    for (; y < height; ++y) {
      CPLErrorReset();
      if (GDALRasterIO(band, GF_Read, 0, static_cast<int>(y), static_cast<int>(width), 1, row,
                       static_cast<int>(width), 1, GDT_Byte, 0, 0) != CE_None) {
        failure = "lecture de l'ombrage impossible";
        break;
      }
      png_write_row(png, row);
    }
    if (y == height) {
      png_write_end(png, nullptr);
      written = true;
    }
  }
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!written) problem = gdalReason(failure);
  return written && std::fflush(out) == 0 && !std::ferror(out);
}

// The ground at each pixel's centre into the dataset of heights, as the
// profiles read it; NaN where the region has none.
bool writeHeights(const TerrainRegion& region, const Grid& grid, const HillshadeSize& size,
                  GDALDatasetH heights, std::string& problem) {
  // The pixels span exactly the grid's cells, from (xMin, yMax) to
  // (xMin + W step, yMax - H step): f cells a pixel, a little less where
  // f does not divide W or H.
  const double pixelX = grid.width * grid.step / size.width;
  const double pixelY = grid.height * grid.step / size.height;
  // Frame metres both ways, so that gdaldem's slope takes heights in
  // metres over distances in metres.
  double toFrame[6] = {grid.zone.xMin * kMetresPerKm, pixelX * kMetresPerKm, 0,
                       grid.zone.yMax * kMetresPerKm, 0, -pixelY * kMetresPerKm};
  GDALRasterBandH band = GDALGetRasterBand(heights, 1);
  if (GDALSetGeoTransform(heights, toFrame) != CE_None ||
      GDALSetRasterNoDataValue(band, std::numeric_limits<double>::quiet_NaN()) != CE_None) {
    problem = gdalReason(kHeightsInMemory);
    return false;
  }
  const FrameBox& box = region.box();
  std::vector<double> xs(size.width);
  for (std::uint32_t px = 0; px < size.width; ++px)
    xs[px] = ontoBox(grid.zone.xMin + (px + 0.5) * pixelX, box.xMin, box.xMax);
  std::vector<float> heightRow(size.width);
  for (std::uint32_t py = 0; py < size.height; ++py) {
    const double y = ontoBox(grid.zone.yMax - (py + 0.5) * pixelY, box.yMin, box.yMax);
    for (std::uint32_t px = 0; px < size.width; ++px)
      heightRow[px] = static_cast<float>(region.groundAt({xs[px], y}));
    CPLErrorReset();
    if (GDALRasterIO(band, GF_Write, 0, static_cast<int>(py), static_cast<int>(size.width), 1,
                     heightRow.data(), static_cast<int>(size.width), 1, GDT_Float32, 0,
                     0) != CE_None) {
      problem = gdalReason(kHeightsInMemory);
      return false;
    }
  }
  return true;
}

}  // namespace

HillshadeSize hillshadeSize(const Grid& grid) {
  const std::uint32_t side = std::max(grid.width, grid.height);
  HillshadeSize size;
  size.cellsAPixel = (side + kMostHillshadeSide - 1) / kMostHillshadeSide;
  size.width = (grid.width + size.cellsAPixel - 1) / size.cellsAPixel;
  size.height = (grid.height + size.cellsAPixel - 1) / size.cellsAPixel;
  return size;
}

bool writeHillshadePng(const TerrainRegion& region, const Grid& grid, std::FILE* out,
                       std::string& problem) {
  const HillshadeSize size = hillshadeSize(grid);
  GDALDriverH memory = GDALGetDriverByName("MEM");
  CPLErrorReset();
  DatasetCloser heights{memory ? GDALCreate(memory, "", static_cast<int>(size.width),
                                            static_cast<int>(size.height), 1, GDT_Float32, nullptr)
                               : nullptr};
  if (!heights.dataset) {
    problem = gdalReason(kHeightsInMemory);
    return false;
  }
  if (!writeHeights(region, grid, size, heights.dataset, problem)) return false;
  // Metres horizontally and vertically: scale and z factor 1; the edges
  // and the pixels beside a void shaded from the samples they have.
  Options shadeWords({"-of", "MEM", "-compute_edges", "-z", "1", "-s", "1", "-az",
                      format("%g", kLightAzimuthDeg), "-alt", format("%g", kLightAltitudeDeg)});
  GDALDEMProcessingOptions* shadeOptions = GDALDEMProcessingOptionsNew(shadeWords.list(), nullptr);
  if (!shadeOptions) {
    problem = gdalReason("options d'ombrage refusees par GDAL");
    return false;
  }
  int usageError = 0;
  CPLErrorReset();
  DatasetCloser shade{
      GDALDEMProcessing("", heights.dataset, "hillshade", nullptr, shadeOptions, &usageError)};
  GDALDEMProcessingOptionsFree(shadeOptions);
  if (!shade.dataset) {
    problem = gdalReason("ombrage du relief impossible");
    return false;
  }
  std::vector<unsigned char> row(size.width);
  return writeGreyPng(out, GDALGetRasterBand(shade.dataset, 1), size.width, size.height,
                      row.data(), problem);
}

}  // namespace liaison
