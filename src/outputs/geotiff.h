// The best-server power of a map as a float32 GeoTIFF, through GDAL: one
// band in dBm, undefined cells NaN with nodata NaN, in the frame's CRS (the
// azimuthal equidistant projection of WGS84 centred on the origin), the
// geotransform in metres.  Rows are written as they come, a strip of a few
// at a time, so that memory follows the map's width, not its height.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coverage/grid.h"

class GDALDataset;

namespace liaison {

class GeoTiffWriter {
 public:
  // Creates the file at path (the caller names, renames or removes it) for
  // the grid's cells, in the frame centred on latitude and longitude
  // (degrees, north and east positive).
  GeoTiffWriter(const std::string& path, const Grid& grid, double latitude, double longitude);
  ~GeoTiffWriter();  // closes the file when finish was not called
  GeoTiffWriter(const GeoTiffWriter&) = delete;
  GeoTiffWriter& operator=(const GeoTiffWriter&) = delete;

  // One row of the grid's width in dBm, top row first; NaN when undefined.
  void writeRow(const float* powers);
  // Closes the file; false when GDAL failed at any point, from its
  // creation to its close, or when fewer rows than the grid's came.
  bool finish();

 private:
  void close();

  GDALDataset* dataset_ = nullptr;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t stripRows_ = 1;  // rows of a TIFF strip
  std::uint32_t rows_ = 0;       // written so far
  bool failed_ = false;
};

// A Cloud-Optimized GeoTIFF at target (GDAL's COG driver: tiles, deflate,
// overviews) of the raster GDAL reads at source (a VRT over a lot's
// tiles), its full-resolution band the source's floats; false, with
// GDAL's reason, when it cannot be written.
bool writeCloudOptimized(const std::string& source, const std::string& target,
                         std::string& problem);

// The first band of the GeoTIFF at path, width x height floats row by
// row into values; false, with the reason, for another size or a failed
// read.
bool readGeoTiffBand(const std::string& path, std::uint32_t width, std::uint32_t height,
                     std::vector<float>& values, std::string& problem);

// GDAL's files in memory, for a GeoTIFF written without a file: a path
// under /vsimem/ of its own in the process, ending with name; the bytes
// written there (nothing when there is no such file); its removal.
std::string memoryFilePath(const std::string& name);
std::optional<std::string> memoryFileBytes(const std::string& path);
void removeMemoryFile(const std::string& path);

}  // namespace liaison
