#include "link/link_budget.h"

#include <cmath>
#include <ostream>

#include "console/format.h"

namespace liaison {

namespace {

Vector3 offset(const Antenna& antenna, const Mobile& mobile) {
  return Vector3(static_cast<float>(double{mobile.position.x} - antenna.position.x),
                 static_cast<float>(double{mobile.position.y} - antenna.position.y),
                 static_cast<float>(double{mobile.position.z} - antenna.position.z));
}

// Entry of an angle in [0, 360), rounded half up.  The sum is formed in
// double: in float, 0.49999997 + 0.5 would round up to 1.  An angle that
// rounds to 360 reads entry 0, the same direction.  An angle that is not
// finite, or lies outside the table, has no entry: NaN, nothing read.
float lookup(const Pattern& pattern, float angle) {
  const double rounded = double{angle} + 0.5;
  if (!(rounded >= 0.0 && rounded < 361.0)) return std::nanf("");
  const auto index = static_cast<unsigned>(rounded) % 360u;
  return pattern[index].attenuation;
}

void printFigure(std::ostream& out, const char* label, float value, const char* unit) {
  if (std::isfinite(value))
    out << format("\n%s = %.2f %s", label, double{value}, unit);
  else
    out << format("\n%s = indefini", label);
}

}  // namespace

float horizontalAttenuation(const Antenna& antenna, const Mobile& mobile) {
  float a = static_cast<float>(90.0 - double{antenna.azimuth});
  if (a < 0) a = static_cast<float>(double{a} + 360.0);
  a = static_cast<float>(double{a} - double{offset(antenna, mobile).horizontalAngle()});
  if (a < 0) a = static_cast<float>(double{a} + 360.0);
  if (a >= 360) a = static_cast<float>(double{a} - 360.0);
  return lookup(antenna.horizontalPattern, a);
}

float verticalAttenuation(const Antenna& antenna, const Mobile& mobile) {
  float a = static_cast<float>(double{offset(antenna, mobile).verticalAngle()} -
                               double{antenna.tilt});
  if (a < 0) a = static_cast<float>(double{a} + 360.0);
  if (!(a < 360)) a = static_cast<float>(double{a} - 360.0);
  return lookup(antenna.verticalPattern, a);
}

float distance(const Antenna& antenna, const Mobile& mobile) {
  return offset(antenna, mobile).norm();
}

float freeSpaceLoss(float frequency, float range) {
  // The first two terms are summed before the third is added.
  return static_cast<float>((20.0 * std::log10(double{frequency}) + 32.4) +
                            20.0 * std::log10(double{range}));
}

float receivedPower(const Antenna& antenna, const Mobile& mobile, std::ostream& out) {
  const float horizontal = horizontalAttenuation(antenna, mobile);
  const float vertical = verticalAttenuation(antenna, mobile);
  const float range = distance(antenna, mobile);
  const float freeSpace = freeSpaceLoss(antenna.frequency, range);
  const float total =
      static_cast<float>(double{horizontal} + double{vertical} + double{freeSpace});
  // Left to right in double; the first term is the transmit power in dBm.
  const float power = static_cast<float>(
      10.0 * std::log10(double{antenna.power} * 1000.0) + double{antenna.gain} -
      double{antenna.loss} - double{total} + double{mobile.gain} - double{mobile.loss});

  out << "\n\n---- Resultats intermediaires ----\n";
  printFigure(out, "Affaiblissement horizontal", horizontal, "dB");
  printFigure(out, "Affaiblissement vertical", vertical, "dB");
  printFigure(out, "Distance entre antenne et mobile", range, "km");
  printFigure(out, "Affaiblissement en espace libre", freeSpace, "dB");
  return power;
}

}  // namespace liaison
