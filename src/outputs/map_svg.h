// The coverage map as one self-contained SVG file: the raster of the cells
// embedded as a PNG image, axes in km, the colour key in dBm with the
// threshold marked, the antennas with their azimuths, the threshold's
// contour and a title; on the earth, the frame's origin and the corners'
// latitude and longitude.
#pragma once

#include <array>
#include <cstdio>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "outputs/contour.h"
#include "coverage/grid.h"
#include "outputs/kml.h"
#include "terrain/frame.h"

namespace liaison {

// Where the cells land in the picture, in px.
struct MapFrame {
  double left = 0, top = 0;  // the raster's top-left corner
  double cell = 0;           // side of a cell
  double width = 0, height = 0;
  double pictureWidth = 0, pictureHeight = 0;
};
// On the earth, the frame leaves room for the corners' labels and the
// subtitle's line of the origin.
MapFrame mapFrame(const Grid& grid, bool onEarth = false);

// A contour point of the tracer, in px.
inline ContourPoint framed(const MapFrame& frame, ContourPoint p) {
  return {frame.left + p.x * frame.cell, frame.top + p.y * frame.cell};
}

// A map in a frame tied to the earth.
struct MapOnEarth {
  GeoPoint origin;  // named in the subtitle's last line
  // Of the raster, as overlayCorners orders them; nothing when PROJ
  // cannot place them, and no labels.
  std::optional<std::array<LonLat, 4>> corners;
};

struct MapText {
  std::string title;     // the first line
  std::string subtitle;  // the choices that made the figures; '\n' between lines
  std::optional<MapOnEarth> earth;
};

// "45.2333 N 5.0917 E": four decimals, S and W for the negative.
std::string latitudeLongitudeText(double latitude, double longitude);

// What the cells show: the power classes, or line of sight (seen, hidden,
// undefined) with its own key.
enum class MapKey { Power, Visibility };

// Writes the picture; png and contour (SVG path data in px) are read from
// their start.  With a hillshade (a PNG of the relief on the map's grid,
// read from its start), the relief is drawn under translucent classes.
// The contour's px are those of mapFrame(grid, text.earth).  With a
// reach, the key also names the cells beyond it.  False when one of them
// cannot be read.
bool writeMapSvg(std::ostream& out, const MapText& text, const Grid& grid, double threshold,
                 const std::vector<SiteAntenna>& antennas, std::FILE* png, std::FILE* contour,
                 MapKey key = MapKey::Power, std::FILE* hillshade = nullptr, bool reach = false);

}  // namespace liaison
