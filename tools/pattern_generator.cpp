#include "pattern_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

#include "antenna/pattern_layout.h"

namespace liaison {

namespace {

struct Shape {
  const char* kind;
  const char* name;
  double gain;                 // dBi
  double horizontalBeamwidth;  // degrees at 3 dB; 0 for omnidirectional
  double verticalBeamwidth;    // degrees at 3 dB
  double maximum;              // dB, the floor of the pattern
};

constexpr Shape kShapes[] = {
    {"secteur", "SECT-65-17", 17.0, 65.0, 7.0, 25.0},
    {"secteur", "SECT-90-15", 15.5, 90.0, 10.0, 20.0},
    {"secteur", "SECT-33-20", 20.5, 33.0, 6.5, 30.0},
    {"omnidirectionnelle", "OMNI-8", 8.0, 0.0, 12.0, 20.0},
};

// The common parabolic model of a main lobe: 12 (theta / theta3dB)^2 dB,
// down to the pattern's floor.
double parabolic(double theta, double beamwidth, double maximum) {
  return std::min(12.0 * (theta / beamwidth) * (theta / beamwidth), maximum);
}

// Degrees between entry i and direction 0 of the table, either way round.
double fromZero(int i) { return std::min(i, 360 - i); }

// A heading that the byte move passes exactly: with CR LF, one character
// shorter (the space before its colon goes).
std::string heading(std::string_view text, bool crlf) {
  std::string line(text);
  if (crlf) line.erase(line.size() - 2, 1);
  return line;
}

std::string pair(int angle, double attenuation) {
  char text[32];
  std::snprintf(text, sizeof text, "%d %.2f", angle, attenuation);
  return text;
}

}  // namespace

void writePatternFile(std::ostream& out, int antennas, bool crlf) {
  const char* const end = crlf ? "\r\n" : "\n";
  auto line = [&](const std::string& text) { out << text << end; };

  line("Fichier d'exemple liaison : " + std::to_string(antennas) + " antennes");
  for (int n = 1; n <= antennas; ++n) {
    const Shape& shape = kShapes[static_cast<std::size_t>(n - 1) % std::size(kShapes)];
    const bool omni = shape.horizontalBeamwidth == 0;
    char number[64];
    line(std::string(layout::kMarker) + " " + std::to_string(n) + " : " + shape.kind);
    line(std::string("Nom : ") + shape.name);
    std::snprintf(number, sizeof number, "GAIN = %.2f", shape.gain);
    line(number);
    // Sixteen lines that the program skips.
    line(std::string("Type : ") + shape.kind);
    if (omni) {
      line("Ouverture horizontale : 360 deg");
    } else {
      std::snprintf(number, sizeof number, "Ouverture horizontale : %g deg", shape.horizontalBeamwidth);
      line(number);
    }
    std::snprintf(number, sizeof number, "Ouverture verticale : %g deg", shape.verticalBeamwidth);
    line(number);
    std::snprintf(number, sizeof number, "Attenuation maximale : %g dB", shape.maximum);
    line(number);
    line("Modele : min(12 (t/t3dB)^2, max)");
    line("Unite des gains : dBi");
    line("Unite des attenuations : dB");
    constexpr int kDescribed = 7;  // the lines above, from "Type"
    for (int i = kDescribed; i < layout::kDescriptionLines; ++i) line("-");
    line(heading(layout::kHorizontalHeading, crlf));
    for (int i = 0; i < layout::kEntries; ++i)
      line(pair(i, omni ? 0.0 : parabolic(fromZero(i), shape.horizontalBeamwidth, shape.maximum)));
    line("FIN HORIZONTAL");
    line(heading(layout::kVerticalHeading, crlf));
    for (int i = 0; i < layout::kEntries; ++i) {
      // An omnidirectional antenna radiates alike to the front and the
      // back: its elevation is counted from the nearer horizon.
      const double theta = omni ? std::min(fromZero(i), std::abs(180.0 - i)) : fromZero(i);
      line(pair(i, parabolic(theta, shape.verticalBeamwidth, shape.maximum)));
    }
  }
}

}  // namespace liaison
