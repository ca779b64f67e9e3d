// geotiff_rows WIDTH HEIGHT PATH: writes a GeoTIFF of WIDTH x HEIGHT cells
// of made-up powers (a slow ramp, a NaN in every 97 cells) row by row, as
// a map does, for peak_rss to measure; status 1 when it is not written.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "outputs/geotiff.h"
#include "coverage/grid.h"

int main(int argc, char** argv) {
  using namespace liaison;
  if (argc != 4) {
    std::fputs("usage: geotiff_rows WIDTH HEIGHT PATH\n", stderr);
    return 2;
  }
  const double width = std::strtod(argv[1], nullptr);
  const double height = std::strtod(argv[2], nullptr);
  std::string reason;
  // Cells of 10 m about the origin.
  const std::optional<Grid> grid = makeGrid({0, width / 100, -height / 100, 0}, 0.01, reason);
  if (!grid) {
    std::fprintf(stderr, "geotiff_rows: %s\n", reason.c_str());
    return 2;
  }
  GeoTiffWriter writer(argv[3], *grid, 45, 5);
  std::vector<float> row(grid->width);
  std::uint64_t cell = 0;
  for (std::uint32_t r = 0; r < grid->height; ++r) {
    for (std::uint32_t i = 0; i < grid->width; ++i, ++cell)
      row[i] = cell % 97 == 0
                   ? std::numeric_limits<float>::quiet_NaN()
                   : static_cast<float>(-50 - 0.001 * static_cast<double>((r + i) % 50000));
    writer.writeRow(row.data());
  }
  if (!writer.finish()) {
    std::fputs("geotiff_rows: GeoTIFF not written\n", stderr);
    return 1;
  }
  return 0;
}
