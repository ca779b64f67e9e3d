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

// The lookups of an offset d from the antenna to the mobile.
float horizontalAttenuationAt(const Antenna& antenna, const Vector3& d) {
  float a = static_cast<float>(90.0 - double{antenna.azimuth});
  if (a < 0) a = static_cast<float>(double{a} + 360.0);
  a = static_cast<float>(double{a} - double{d.horizontalAngle()});
  if (a < 0) a = static_cast<float>(double{a} + 360.0);
  if (a >= 360) a = static_cast<float>(double{a} - 360.0);
  return lookup(antenna.horizontalPattern, a);
}

float verticalAttenuationAt(const Antenna& antenna, const Vector3& d, double length) {
  float a = static_cast<float>(double{d.verticalAngle(length)} - double{antenna.tilt});
  if (a < 0) a = static_cast<float>(double{a} + 360.0);
  if (!(a < 360)) a = static_cast<float>(double{a} - 360.0);
  return lookup(antenna.verticalPattern, a);
}

}  // namespace

float horizontalAttenuation(const Antenna& antenna, const Mobile& mobile) {
  return horizontalAttenuationAt(antenna, offset(antenna, mobile));
}

float verticalAttenuation(const Antenna& antenna, const Mobile& mobile) {
  const Vector3 d = offset(antenna, mobile);
  return verticalAttenuationAt(antenna, d, d.length());
}

float distance(const Antenna& antenna, const Mobile& mobile) {
  return offset(antenna, mobile).norm();
}

namespace {

double frequencyTerms(float frequency) { return 20.0 * std::log10(double{frequency}) + 32.4; }

// The first two terms are summed before the third is added.
float freeSpaceLossFrom(double frequencyTerms, float range) {
  return static_cast<float>(frequencyTerms + 20.0 * std::log10(double{range}));
}

}  // namespace

float freeSpaceLoss(float frequency, float range) {
  return freeSpaceLossFrom(frequencyTerms(frequency), range);
}

AntennaTerms antennaTerms(const Antenna& antenna) {
  AntennaTerms terms;
  terms.frequencyTerms = frequencyTerms(antenna.frequency);
  // With the power in W, this is the transmit power in dBm.
  terms.transmitDbm = 10.0 * std::log10(double{antenna.power} * 1000.0);
  return terms;
}

LinkBudget linkBudget(const Antenna& antenna, const AntennaTerms& terms, const Mobile& mobile) {
  // The offset that each figure would form afresh is the same each time,
  // and so is the root of its squared length: both are worked once.
  const Vector3 d = offset(antenna, mobile);
  const double length = d.length();
  LinkBudget budget;
  budget.horizontal = horizontalAttenuationAt(antenna, d);
  budget.vertical = verticalAttenuationAt(antenna, d, length);
  budget.distance = static_cast<float>(length);
  budget.propagation = freeSpaceLossFrom(terms.frequencyTerms, budget.distance);
  const float total = static_cast<float>(double{budget.horizontal} + double{budget.vertical} +
                                         double{budget.propagation});
  // Left to right in double.
  budget.power = static_cast<float>(terms.transmitDbm + double{antenna.gain} -
                                    double{antenna.loss} - double{total} + double{mobile.gain} -
                                    double{mobile.loss});
  return budget;
}

LinkBudget linkBudget(const Antenna& antenna, const Mobile& mobile) {
  return linkBudget(antenna, antennaTerms(antenna), mobile);
}

void printIntermediateResults(std::ostream& out, const LinkBudget& budget) {
  out << "\n\n---- Resultats intermediaires ----\n";
  printFigure(out, "Affaiblissement horizontal", budget.horizontal, "dB");
  printFigure(out, "Affaiblissement vertical", budget.vertical, "dB");
  printFigure(out, "Distance entre antenne et mobile", budget.distance, "km");
  printFigure(out, "Affaiblissement en espace libre", budget.propagation, "dB");
}

float receivedPower(const Antenna& antenna, const Mobile& mobile, std::ostream& out) {
  const LinkBudget budget = linkBudget(antenna, mobile);
  printIntermediateResults(out, budget);
  return budget.power;
}

}  // namespace liaison
