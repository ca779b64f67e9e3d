#include "outputs/map_svg.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "console/format.h"
#include "outputs/axis_ticks.h"
#include "coverage/classes.h"
#include "outputs/scratch_file.h"

namespace liaison {

namespace {

constexpr double kLongestSide = 800;  // px of the raster's longer side
constexpr double kLeft = 80;
constexpr double kTop = 80;
constexpr double kKeyWidth = 250;
constexpr double kKeyGap = 30;  // px between the map and its key
constexpr double kSwatchHeight = 22;  // px, a class's box in the key
constexpr double kSwatchWidth = kSwatchHeight * 1.4;
constexpr double kBottom = 70;
constexpr double kArrow = 36;         // px, an antenna's azimuth arrow
constexpr double kBarThickness = 5;   // px, the threshold's mark in the key
constexpr double kBarOverhang = 6;    // px it passes the swatches on each side
constexpr double kPi = 3.14159265358979323846;
constexpr int kMostTicks = 20;  // an axis has 5 to 10
constexpr double kCorner = 0.5;  // px: a tick this near a corner of the frame is at it
constexpr double kCornerShift = 7;  // px a corner's y label moves inward: over half its height
// The classes' opacity over the relief: enough of the shading shows
// through for a hill and its shadow to be seen under the colours.
constexpr double kClassOpacity = 0.45;
// On the earth: above the frame, room for a subtitle of four lines (the
// last at y 86) and two rows of the corners' labels; below it, two rows
// under "x (km)".
constexpr double kTopOnEarth = 120;
constexpr double kBottomOnEarth = 85;
constexpr double kCornerFont = 11;      // px
constexpr double kCornerRow = 13;       // px between the two rows of labels
constexpr double kCornerGap = 12;       // px at least between two labels of a row
constexpr double kPictureMargin = 4;    // px a label keeps from the picture's sides
// A bound on the mean advance of a corner's label, in em: DejaVu Sans,
// the widest of the common sans-serif faces, gives 0.636 to a digit, 0.318
// to a point or a space, 0.75 to N and 0.99 to W, which a label of two
// points and three spaces keeps under 0.6 on the whole.
constexpr double kCornerEm = 0.64;

std::string colour(int index) {
  const Rgb c = classColour(index);
  return format("#%02x%02x%02x", c.r, c.g, c.b);
}

void writeAxes(std::ostream& out, const Grid& grid, const MapFrame& f) {
  const Zone& z = grid.zone;
  out << format("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" "
                "stroke=\"#333\"/>\n",
                f.left, f.top, f.width, f.height);
  // The raster ends at the last cell's edge, which may pass xMax or yMin.
  const double xEnd = z.xMin + grid.width * grid.step;
  const double yEnd = z.yMax - grid.height * grid.step;
  // Ticks by their index, so that a zone far from 0, where adding a step
  // may not change t, still ends.
  const double xStep = tickStep(xEnd - z.xMin);
  const double xFirst = std::ceil(z.xMin / xStep);
  for (int k = 0; k < kMostTicks && (xFirst + k) * xStep <= xEnd + 1e-9 * xStep; ++k) {
    const double t = (xFirst + k) * xStep;
    const double px = f.left + (t - z.xMin) / grid.step * f.cell;
    // A label at a corner of the frame turns inward, away from the other
    // axis's label at the same corner.
    const char* anchor = std::abs(px - f.left) < kCorner            ? "start"
                         : std::abs(px - (f.left + f.width)) < kCorner ? "end"
                                                                       : "middle";
    out << format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#333\"/>\n"
                  "<text x=\"%.2f\" y=\"%.2f\" font-size=\"12\" text-anchor=\"%s\">%s</text>\n",
                  px, f.top + f.height, px, f.top + f.height + 6, px, f.top + f.height + 20, anchor,
                  drawnNumber(t).c_str());
  }
  const double yStep = tickStep(z.yMax - yEnd);
  const double yFirst = std::ceil(yEnd / yStep);
  for (int k = 0; k < kMostTicks && (yFirst + k) * yStep <= z.yMax + 1e-9 * yStep; ++k) {
    const double t = (yFirst + k) * yStep;
    const double py = f.top + (z.yMax - t) / grid.step * f.cell;
    // At the bottom corner the label sits above its tick, at the top one
    // below it: inside the frame's height, clear of the x axis's labels.
    // An offset, not a baseline keyword, which not every renderer follows.
    const double shift = std::abs(py - (f.top + f.height)) < kCorner ? -kCornerShift
                         : std::abs(py - f.top) < kCorner            ? kCornerShift
                                                                     : 0;
    out << format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#333\"/>\n"
                  "<text x=\"%.2f\" y=\"%.2f\" font-size=\"12\" text-anchor=\"end\" "
                  "dominant-baseline=\"middle\">%s</text>\n",
                  f.left - 6, py, f.left, py, f.left - 9, py + shift, drawnNumber(t).c_str());
  }
  out << format("<text x=\"%.2f\" y=\"%.2f\" font-size=\"13\" text-anchor=\"middle\">x (km)</text>\n",
                f.left + f.width / 2, f.top + f.height + 42)
      << format("<text x=\"%.2f\" y=\"%.2f\" font-size=\"13\" text-anchor=\"middle\" "
                "transform=\"rotate(-90 %.2f %.2f)\">y (km)</text>\n",
                f.left - 52, f.top + f.height / 2, f.left - 52, f.top + f.height / 2);
}

void writeAntennas(std::ostream& out, const Grid& grid, const MapFrame& f,
                   const std::vector<SiteAntenna>& antennas) {
  out << "<g clip-path=\"url(#carte)\">\n";
  for (std::size_t a = 0; a < antennas.size(); ++a) {
    // One switched off is not on the air: the others keep their numbers.
    if (antennas[a].off) continue;
    const Antenna& antenna = antennas[a].antenna;
    const double px = f.left + (antenna.position.x - grid.zone.xMin) / grid.step * f.cell;
    const double py = f.top + (grid.zone.yMax - antenna.position.y) / grid.step * f.cell;
    // The azimuth turns clockwise from +y, which points up.
    const double theta = antenna.azimuth * kPi / 180;
    const double tipX = px + kArrow * std::sin(theta);
    const double tipY = py - kArrow * std::cos(theta);
    out << format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"black\" "
                  "stroke-width=\"2\" marker-end=\"url(#fleche)\"/>\n",
                  px, py, tipX, tipY)
        << format("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"4.5\" fill=\"black\" stroke=\"white\" "
                  "stroke-width=\"1.5\"/>\n",
                  px, py)
        << format("<text x=\"%.2f\" y=\"%.2f\" font-size=\"12\" font-weight=\"bold\" "
                  "text-anchor=\"middle\" dominant-baseline=\"middle\" stroke=\"white\" "
                  "stroke-width=\"3\" paint-order=\"stroke\">%zu</text>\n",
                  px + (kArrow + 11) * std::sin(theta), py - (kArrow + 11) * std::cos(theta), a + 1);
  }
  out << "</g>\n";
}

// The swatch of a class: as the map draws it, over the flat ground's grey
// of the hillshade (1 + 254 sin 45 degrees = 181) when the relief is under
// the classes.
std::string swatch(double x, double y, double width, double height, int index, bool relief) {
  if (!relief)
    return format("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\" "
                  "stroke=\"#666\" stroke-width=\"0.5\"/>\n",
                  x, y, width, height, colour(index).c_str());
  return format("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#b5b5b5\"/>\n"
                "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\" "
                "fill-opacity=\"%g\" stroke=\"#666\" stroke-width=\"0.5\"/>\n",
                x, y, width, height, x, y, width, height, colour(index).c_str(), kClassOpacity);
}

// A key's title at (x, y); the y its entries start at.
double writeKeyTitle(std::ostream& out, double x, double y, const char* title) {
  out << format("<text x=\"%.2f\" y=\"%.2f\" font-size=\"14\" font-weight=\"bold\">%s</text>\n",
                x, y, title);
  return y + 14;
}

// A key's entry: a class's swatch at (x, y), its label beside it.
void writeSwatchEntry(std::ostream& out, double x, double y, int index, bool relief,
                      const std::string& label) {
  out << swatch(x, y, kSwatchWidth, kSwatchHeight, index, relief)
      << format("<text x=\"%.2f\" y=\"%.2f\" font-size=\"12\" dominant-baseline=\"middle\">%s"
                "</text>\n",
                x + kSwatchWidth + 8, y + kSwatchHeight / 2, label.c_str());
}

// The key's last two entries, each a mark as wide as a swatch at (x, y)
// and its label: the contour as the map draws it, then an antenna's dot
// and arrow.
void writeContourAndAntennaEntries(std::ostream& out, double x, double y, const char* contour) {
  out << format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"black\" "
                "stroke-width=\"1.5\"/>\n"
                "<text x=\"%.2f\" y=\"%.2f\" font-size=\"12\" dominant-baseline=\"middle\">"
                "%s</text>\n",
                x, y, x + kSwatchWidth, y, x + kSwatchWidth + 8, y, contour);
  y += 24;
  out << format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"black\" "
                "stroke-width=\"2\" marker-end=\"url(#fleche)\"/>\n"
                "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"4.5\" fill=\"black\" stroke=\"white\"/>\n"
                "<text x=\"%.2f\" y=\"%.2f\" font-size=\"12\" dominant-baseline=\"middle\">"
                "antenne et azimut</text>\n",
                x, y, x + kSwatchWidth, y, x, y, x + kSwatchWidth + 8, y);
}

void writeKey(std::ostream& out, const MapFrame& f, double threshold, bool relief, bool reach) {
  const double x = f.left + f.width + kKeyGap;
  double y = writeKeyTitle(out, x, f.top + 10, "Puissance (dBm)");
  auto row = [&](int index, const std::string& label) {
    writeSwatchEntry(out, x, y, index, relief, label);
    y += kSwatchHeight;
  };
  auto level = [&](int steps) { return drawnNumber(threshold + steps * kClassWidth); };
  row(kClassCount - 1, "&#8805; " + level(5));
  for (int k = 4; k >= 0; --k) row(kFirstCoveredClass + k, level(k) + " a " + level(k + 1));
  // The threshold: the lower edge of the covered classes, marked once the
  // swatches below it are drawn, so that none covers the mark.
  const double thresholdY = y;
  row(3, level(-1) + " a " + level(0));
  row(2, level(-2) + " a " + level(-1));
  row(1, "&lt; " + level(-2));
  y += 8;
  row(kUndefinedClass, "indefini");
  if (reach) row(kBeyondReachClass, "hors de portee");
  y += 16;
  // The threshold's mark again, named on a line of its own, where its
  // label has the key's whole width whatever the font.
  out << format("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"black\"/>\n"
                "<text x=\"%.2f\" y=\"%.2f\" font-size=\"12\" font-weight=\"bold\" "
                "dominant-baseline=\"middle\">seuil %s dBm</text>\n",
                x, y - kBarThickness / 2, kSwatchWidth, kBarThickness, x + kSwatchWidth + 8, y,
                level(0).c_str());
  writeContourAndAntennaEntries(out, x, y + 24, "contour du seuil");
  // A bar across the swatches, past them on both sides.
  out << format("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"black\"/>\n",
                x - kBarOverhang, thresholdY - kBarThickness / 2, kSwatchWidth + 2 * kBarOverhang,
                kBarThickness);
}

// The key of a line-of-sight map: seen, hidden, undefined, the contour of
// what is seen, the antennas.
void writeVisibilityKey(std::ostream& out, const MapFrame& f, bool relief, bool reach) {
  const double x = f.left + f.width + kKeyGap;
  double y = writeKeyTitle(out, x, f.top + 10, "Visibilite");
  for (const auto& [index, label] : {std::pair{6, "en vue d'une antenne"},
                                     std::pair{2, "masque par le relief"},
                                     std::pair{kUndefinedClass, "indefini"}}) {
    writeSwatchEntry(out, x, y, index, relief, label);
    y += kSwatchHeight + 4;
  }
  if (reach) {
    writeSwatchEntry(out, x, y, kBeyondReachClass, relief, "hors de portee");
    y += kSwatchHeight + 4;
  }
  writeContourAndAntennaEntries(out, x, y + 16, "limite de la zone vue");
}

bool copyBase64(std::ostream& out, std::FILE* file) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  unsigned char in[3 * 4096];
  char text[4 * 4096];
  for (;;) {
    const std::size_t got = std::fread(in, 1, sizeof in, file);
    std::size_t n = 0;
    for (std::size_t i = 0; i < got; i += 3) {
      const unsigned b0 = in[i];
      const unsigned b1 = i + 1 < got ? in[i + 1] : 0;
      const unsigned b2 = i + 2 < got ? in[i + 2] : 0;
      text[n++] = kDigits[b0 >> 2];
      text[n++] = kDigits[(b0 & 3) << 4 | b1 >> 4];
      text[n++] = i + 1 < got ? kDigits[(b1 & 15) << 2 | b2 >> 6] : '=';
      text[n++] = i + 2 < got ? kDigits[b2 & 63] : '=';
    }
    out.write(text, static_cast<std::streamsize>(n));
    if (got < sizeof in) return std::ferror(file) == 0;
  }
}


// The latitude and longitude of the raster's corners, just outside them:
// the upper ones above the frame, the lower ones under the x axis's name,
// each label starting or ending at its corner, turned inward; a frame too
// narrow for a row's two puts the right-hand one a row further out,
// starting at its corner.
void writeCornerLabels(std::ostream& out, const MapFrame& f, const std::array<LonLat, 4>& corners) {
  std::array<std::string, 4> labels;
  double widest = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    labels[i] = latitudeLongitudeText(corners[i].lat, corners[i].lon);
    widest = std::max(widest, static_cast<double>(labels[i].size()) * kCornerEm * kCornerFont);
  }
  const bool stacked = 2 * widest + kCornerGap > f.width;
  for (const int corner : {kUpperLeft, kUpperRight, kLowerLeft, kLowerRight}) {
    const bool right = corner == kUpperRight || corner == kLowerRight;
    const bool upper = corner == kUpperLeft || corner == kUpperRight;
    const double outward = stacked && right ? kCornerRow : 0;
    const double y = upper ? f.top - 7 - outward : f.top + f.height + 60 + outward;
    const std::string& label = labels[static_cast<std::size_t>(corner)];
    const double width = static_cast<double>(label.size()) * kCornerEm * kCornerFont;
    const bool ending = right && !stacked;
    // The label's start, kept within the picture.
    const double start =
        std::clamp(right ? f.left + f.width - (ending ? width : 0) : f.left, kPictureMargin,
                   std::max(kPictureMargin, f.pictureWidth - kPictureMargin - width));
    out << format("<text x=\"%.2f\" y=\"%.2f\" font-size=\"%g\" text-anchor=\"%s\" "
                  "fill=\"#333\">%s</text>\n",
                  ending ? start + width : start, y, kCornerFont, ending ? "end" : "start",
                  label.c_str());
  }
}

}  // namespace

std::string latitudeLongitudeText(double latitude, double longitude) {
  // The hemisphere of the value as written: -0.00001 is 0.0000 N.
  const auto degrees = [](double value, const char* positive, const char* negative) {
    const std::string magnitude = format("%.4f", std::abs(value));
    const bool zero = magnitude.find_first_not_of("0.") == std::string::npos;
    return magnitude + " " + (value < 0 && !zero ? negative : positive);
  };
  return degrees(latitude, "N", "S") + " " + degrees(longitude, "E", "W");
}

MapFrame mapFrame(const Grid& grid, bool onEarth) {
  MapFrame f;
  f.cell = kLongestSide / std::max(grid.width, grid.height);
  f.width = grid.width * f.cell;
  f.height = grid.height * f.cell;
  f.left = kLeft;
  f.top = onEarth ? kTopOnEarth : kTop;
  f.pictureWidth = kLeft + f.width + kKeyGap + kKeyWidth;
  f.pictureHeight = std::max(f.top + f.height + (onEarth ? kBottomOnEarth : kBottom), f.top + 420);
  return f;
}

namespace {

// The document's start, the title and the subtitle's lines.
void writeHeading(std::ostream& out, const MapFrame& f, const MapText& text) {
  std::string subtitle = text.subtitle;
  if (text.earth)
    subtitle += "\norigine " + latitudeLongitudeText(text.earth->origin.latitude,
                                                     text.earth->origin.longitude) +
                ", x vers l'est, y vers le nord";
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << format("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"%.0f\" height=\"%.0f\" "
                "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\">\n",
                f.pictureWidth, f.pictureHeight, f.pictureWidth, f.pictureHeight)
      << "<defs>\n"
      << format("<clipPath id=\"carte\"><rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" "
                "height=\"%.2f\"/></clipPath>\n",
                f.left, f.top, f.width, f.height)
      << "<marker id=\"fleche\" viewBox=\"0 0 10 10\" refX=\"8\" refY=\"5\" markerWidth=\"5\" "
         "markerHeight=\"5\" orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"black\"/>"
         "</marker>\n"
      << "</defs>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << format("<text x=\"%.2f\" y=\"30\" font-size=\"18\" text-anchor=\"middle\">%s</text>\n",
                f.pictureWidth / 2, xmlText(text.title).c_str());
  if (subtitle.find('\n') == std::string::npos) {
    out << format("<text x=\"%.2f\" y=\"54\" font-size=\"13\" text-anchor=\"middle\" "
                  "fill=\"#444\">%s</text>\n",
                  f.pictureWidth / 2, xmlText(subtitle).c_str());
    return;
  }
  // Several lines (a model's every parameter), smaller, above the frame.
  double y = 47;
  std::size_t at = 0;
  while (at <= subtitle.size()) {
    const std::size_t end = std::min(subtitle.find('\n', at), subtitle.size());
    out << format("<text x=\"%.2f\" y=\"%.0f\" font-size=\"12\" text-anchor=\"middle\" "
                  "fill=\"#444\">%s</text>\n",
                  f.pictureWidth / 2, y, xmlText(subtitle.substr(at, end - at)).c_str());
    y += 13;
    at = end + 1;
  }
}

// The relief, the cells and the threshold's contour; false when one of
// them cannot be read.
bool writeCells(std::ostream& out, const MapFrame& f, std::FILE* png, std::FILE* contour,
                std::FILE* hillshade) {
  if (hillshade) {
    // The relief first, the classes over it let it show through.
    out << format("<image x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" "
                  "preserveAspectRatio=\"none\" xlink:href=\"data:image/png;base64,",
                  f.left, f.top, f.width, f.height);
    if (!copyBase64(out, hillshade)) return false;
    out << "\"/>\n";
  }
  out << format("<image x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" "
                "preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\"%s "
                "xlink:href=\"data:image/png;base64,",
                f.left, f.top, f.width, f.height,
                hillshade ? format(" opacity=\"%g\"", kClassOpacity).c_str() : "");
  if (!copyBase64(out, png)) return false;
  out << "\"/>\n"
      << "<path clip-path=\"url(#carte)\" fill=\"none\" stroke=\"black\" stroke-width=\"1.5\" "
         "stroke-linejoin=\"round\" d=\"";
  if (!copyScratchFile(contour, out)) return false;
  out << "\"/>\n";
  return true;
}

}  // namespace

bool writeMapSvg(std::ostream& out, const MapText& text, const Grid& grid, double threshold,
                 const std::vector<SiteAntenna>& antennas, std::FILE* png, std::FILE* contour,
                 MapKey key, std::FILE* hillshade, bool reach) {
  const MapFrame f = mapFrame(grid, text.earth.has_value());
  writeHeading(out, f, text);
  if (!writeCells(out, f, png, contour, hillshade)) return false;
  writeAntennas(out, grid, f, antennas);
  writeAxes(out, grid, f);
  if (text.earth && text.earth->corners) writeCornerLabels(out, f, *text.earth->corners);
  if (key == MapKey::Visibility)
    writeVisibilityKey(out, f, hillshade != nullptr, reach);
  else
    writeKey(out, f, threshold, hillshade != nullptr, reach);
  out << "</svg>\n";
  return true;
}

}  // namespace liaison
