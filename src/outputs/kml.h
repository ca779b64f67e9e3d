// A coverage map for a globe viewer, as a KML document: the map's PNG laid
// on the ground by its four corners, and its key held on the screen.
#pragma once

#include <array>
#include <iosfwd>
#include <string>

#include "coverage/grid.h"

namespace liaison {

struct FrameCorner {
  double x = 0, y = 0;  // km, in the map's frame
};

struct LonLat {
  double lon = 0, lat = 0;  // degrees, east and north positive
};

// The order of gx:LatLonQuad: counter-clockwise from the lower-left.
inline constexpr int kLowerLeft = 0, kLowerRight = 1, kUpperRight = 2, kUpperLeft = 3;

// The raster's outer corners, in that order: its last column and row end
// at a cell's edge, which may pass xMax and yMin.
std::array<FrameCorner, 4> overlayCorners(const Grid& grid);

// The two pictures written beside KML: "F.kml" gives "F_carte.png" and
// "F_legende.png" in its folder (another name keeps its whole base name).
struct KmlCompanions {
  std::string map;  // the cells, transparent below the threshold
  std::string key;  // the colour key
};
KmlCompanions kmlCompanions(const std::string& kmlPath);

struct KmlOverlay {
  std::string title;               // the document's name
  std::string mapImage;            // the final paths of the pictures, beside
  std::string keyImage;            // the KML: only their base names are written
  std::array<LonLat, 4> corners;   // of the raster, as overlayCorners orders them
};

void writeKml(std::ostream& out, const KmlOverlay& overlay);

}  // namespace liaison
