// The relief a map shows under its classes, alone, to look at:
//   hillshade_png DEM LATITUDE LONGITUDE XMIN,XMAX,YMIN,YMAX STEP OUT.png
// the frame centred on LATITUDE, LONGITUDE; the zone and step in its km.
#include <cstdio>
#include <string>

#include "outputs/hillshade.h"

int main(int argc, char** argv) {
  using namespace liaison;
  if (argc != 7) {
    std::fprintf(stderr, "usage : hillshade_png MNT LATITUDE LONGITUDE XMIN,XMAX,YMIN,YMAX PAS SORTIE.png\n");
    return 2;
  }
  Zone zone;
  if (std::sscanf(argv[4], "%lf,%lf,%lf,%lf", &zone.xMin, &zone.xMax, &zone.yMin, &zone.yMax) != 4) {
    std::fprintf(stderr, "hillshade_png : zone XMIN,XMAX,YMIN,YMAX attendue\n");
    return 2;
  }
  std::string problem;
  const std::optional<Frame> frame = Frame::centredOn({std::stod(argv[2]), std::stod(argv[3])}, problem);
  const std::optional<Dem> dem = frame ? Dem::open({argv[1]}, problem) : std::nullopt;
  const std::optional<Grid> grid = dem ? makeGrid(zone, std::stod(argv[5]), problem) : std::nullopt;
  // The region over the cells' centres as the grid stores them, as a map
  // loads it.
  const std::optional<TerrainRegion> region =
      grid ? TerrainRegion::load(*dem, *frame,
                                 {grid->x.front(), grid->x.back(), grid->y(grid->height - 1),
                                  grid->y(0)},
                                 problem)
           : std::nullopt;
  std::FILE* out = region ? std::fopen(argv[6], "wb") : nullptr;
  if (!out) {
    std::fprintf(stderr, "hillshade_png : %s\n", problem.empty() ? argv[6] : problem.c_str());
    return 1;
  }
  const bool written = writeHillshadePng(*region, *grid, out, problem);
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "hillshade_png : %s\n", problem.c_str());
    return 1;
  }
  const HillshadeSize size = hillshadeSize(*grid);
  std::printf("%u x %u cellules, image %u x %u\n", grid->width, grid->height, size.width, size.height);
  return 0;
}
