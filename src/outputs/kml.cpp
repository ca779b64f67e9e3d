#include "outputs/kml.h"

#include <ostream>

#include "console/format.h"

namespace liaison {

namespace {

// 1e-9 degree is a tenth of a millimetre on the ground, far below a cell.
std::string degrees(double value) { return format("%.9f", value == 0 ? 0.0 : value); }

std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool endsWithKml(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return tail == ".kml";
}

}  // namespace

std::array<FrameCorner, 4> overlayCorners(const Grid& grid) {
  const double xEnd = grid.zone.xMin + grid.width * grid.step;
  const double yEnd = grid.zone.yMax - grid.height * grid.step;
  std::array<FrameCorner, 4> corners;
  corners[kLowerLeft] = {grid.zone.xMin, yEnd};
  corners[kLowerRight] = {xEnd, yEnd};
  corners[kUpperRight] = {xEnd, grid.zone.yMax};
  corners[kUpperLeft] = {grid.zone.xMin, grid.zone.yMax};
  return corners;
}

KmlCompanions kmlCompanions(const std::string& kmlPath) {
  // The folder stays; only a base name of ".kml" alone keeps its suffix,
  // so that no companion is named by its suffix only.
  const std::size_t base = kmlPath.rfind('/') == std::string::npos ? 0 : kmlPath.rfind('/') + 1;
  const bool strip = endsWithKml(kmlPath) && kmlPath.size() - base > 4;
  const std::string stem = strip ? kmlPath.substr(0, kmlPath.size() - 4) : kmlPath;
  return {stem + "_carte.png", stem + "_legende.png"};
}

void writeKml(std::ostream& out, const KmlOverlay& overlay) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
         "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
         "<Document>\n"
      << "  <name>" << xmlText(overlay.title) << "</name>\n"
      << "  <GroundOverlay>\n"
         "    <name>Puissance recue</name>\n"
         // Three quarters opaque: the ground's own picture shows through.
         "    <color>bfffffff</color>\n"
         "    <Icon><href>"
      << xmlText(baseName(overlay.mapImage)) << "</href></Icon>\n"
      << "    <gx:LatLonQuad>\n"
         "      <coordinates>";
  for (std::size_t i = 0; i < overlay.corners.size(); ++i)
    out << (i ? " " : "") << degrees(overlay.corners[i].lon) << ','
        << degrees(overlay.corners[i].lat);
  out << "</coordinates>\n"
         "    </gx:LatLonQuad>\n"
         "  </GroundOverlay>\n"
         "  <ScreenOverlay>\n"
         "    <name>Legende</name>\n"
         "    <Icon><href>"
      << xmlText(baseName(overlay.keyImage)) << "</href></Icon>\n"
      // The key's top-left corner 10 px from the screen's, at its own size.
      << "    <overlayXY x=\"0\" y=\"1\" xunits=\"fraction\" yunits=\"fraction\"/>\n"
         "    <screenXY x=\"10\" y=\"10\" xunits=\"pixels\" yunits=\"insetPixels\"/>\n"
         "    <size x=\"0\" y=\"0\" xunits=\"pixels\" yunits=\"pixels\"/>\n"
         "  </ScreenOverlay>\n"
         "</Document>\n"
         "</kml>\n";
}

}  // namespace liaison
