// The relief under a map: a greyscale hillshade of the elevation model
// over the map's cells, written as a PNG: the ground the profiles read,
// from the region of terrain in memory, at each pixel's centre in the
// frame, then shaded by GDAL's own gdaldem hillshade.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "coverage/grid.h"
#include "terrain/dem.h"

namespace liaison {

// The most pixels a side of the image: a grid wider or taller is shaded
// at a coarser, whole multiple of its step (the SVG scales the image onto
// the cells).  2048 keeps the pixels' heights (float, 16 MiB) and the shade
// (4 MiB) small beside a region of terrain of up to 128 MiB, and is more
// than a screen shows of a whole map.
inline constexpr std::uint32_t kMostHillshadeSide = 2048;

struct HillshadeSize {
  std::uint32_t width = 0, height = 0;  // pixels
  std::uint32_t cellsAPixel = 1;        // f: each pixel covers f x f cells
};

// f = ceil(max(W, H) / kMostHillshadeSide), and ceil(W / f) x ceil(H / f)
// pixels over exactly the grid's cells: from (xMin, yMax) to
// (xMin + W step, yMax - H step), the pixels a little narrower than f
// cells where f does not divide W or H.
HillshadeSize hillshadeSize(const Grid& grid);

// The light of gdaldem's hillshade by default: from the north-west
// (azimuth 315 degrees, clockwise from north), 45 degrees above the
// horizon.
inline constexpr double kLightAzimuthDeg = 315;
inline constexpr double kLightAltitudeDeg = 45;

// The hillshade of the grid's cells into out (which stays the caller's):
// an 8-bit grey PNG of hillshadeSize(grid), row 0 at the grid's north
// edge, each pixel the ground at its centre (TerrainRegion::groundAt);
// grey 0 (transparent) where the region has no ground (a void, or a
// centre outside its box), 1 to 255 elsewhere, a flat ground
// 1 + 254 sin(45 deg) = 181.  The region's box should hold the cells'
// centres as the grid stores them, which hold every pixel's.  False with
// the reason when GDAL or libpng fails.
bool writeHillshadePng(const TerrainRegion& region, const Grid& grid, std::FILE* out,
                       std::string& problem);

}  // namespace liaison
