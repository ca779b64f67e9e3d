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
  const auto index = static_cast<unsigned>(rounded);
  return pattern[index == 360 ? 0 : index].attenuation;
}

// "label = 12.34 unit", or "label = indefini" without the unit.
void printFigure(std::ostream& out, const char* label, float value, const char* unit) {
  out << '\n' << label << " = " << figure(value);
  if (std::isfinite(value)) out << ' ' << unit;
}

// 90 - azimuth, folded into [0, 360): the angle of the azimuth as the
// horizontal angle counts it.
float azimuthTerm(const Antenna& antenna) {
  float a = static_cast<float>(90.0 - double{antenna.azimuth});
  if (a < 0) a = static_cast<float>(double{a} + 360.0);
  return a;
}

// The clockwise angle from the antenna's azimuth to an offset d, folded
// into [0, 360), from the azimuth's term.
float fromAzimuth(float azimuth, float horizontalAngle) {
  float a = static_cast<float>(double{azimuth} - double{horizontalAngle});
  if (a < 0) a = static_cast<float>(double{a} + 360.0);
  if (a >= 360) a = static_cast<float>(double{a} - 360.0);
  return a;
}

float fromAzimuth(float azimuth, const Vector3& d) { return fromAzimuth(azimuth, d.horizontalAngle()); }

// The vertical pattern's attenuation at an elevation folded by Vector3.
float verticalAttenuationOf(const Antenna& antenna, float folded) {
  float a = static_cast<float>(double{folded} - double{antenna.tilt});
  if (a < 0) a = static_cast<float>(double{a} + 360.0);
  if (!(a < 360)) a = static_cast<float>(double{a} - 360.0);
  return lookup(antenna.verticalPattern, a);
}

float verticalAttenuationAt(const Antenna& antenna, const Vector3& d, double length,
                            bool behind) {
  return verticalAttenuationOf(antenna, d.verticalAngle(length, behind));
}

PathLossInputs inputsAt(const Antenna& antenna, const Mobile& mobile, const Vector3& d);

// Kept out of line, so that the free-space budget stays small enough to
// inline into a map's cell loop.
[[gnu::noinline]] float modelLoss(PathLossModel model, const Antenna& antenna, const Mobile& mobile,
                                  const Vector3& d) {
  return static_cast<float>(pathLoss(model, inputsAt(antenna, mobile, d)));
}

PathLossInputs inputsAt(const Antenna& antenna, const Mobile& mobile, const Vector3& d) {
  PathLossInputs inputs;
  inputs.frequency = antenna.frequency;
  inputs.antennaHeight = double{antenna.position.z} * 1000;
  inputs.mobileHeight = double{mobile.position.z} * 1000;
  const double x = d.x, y = d.y;
  inputs.distance = std::sqrt(x * x + y * y);
  // The distance the budget stores and shows.
  inputs.slantDistance = static_cast<float>(d.length());
  return inputs;
}

}  // namespace

float horizontalAttenuation(const Antenna& antenna, const Mobile& mobile) {
  return lookup(antenna.horizontalPattern,
                fromAzimuth(azimuthTerm(antenna), offset(antenna, mobile)));
}

float verticalAttenuation(const Antenna& antenna, const Mobile& mobile) {
  const Vector3 d = offset(antenna, mobile);
  return verticalAttenuationAt(antenna, d, d.length(), d.y < 0);
}

PathLossInputs pathLossInputs(const Antenna& antenna, const Mobile& mobile) {
  return inputsAt(antenna, mobile, offset(antenna, mobile));
}

float distance(const Antenna& antenna, const Mobile& mobile) {
  return offset(antenna, mobile).norm();
}

float freeSpaceLoss(float frequency, float range) {
  return static_cast<float>(freeSpaceLossFrom(freeSpaceFrequencyTerms(frequency), range));
}

AntennaTerms antennaTerms(const Antenna& antenna) {
  AntennaTerms terms;
  terms.frequencyTerms = freeSpaceFrequencyTerms(antenna.frequency);
  // With the power in W, this is the transmit power in dBm.
  terms.transmitDbm = 10.0 * std::log10(double{antenna.power} * 1000.0);
  terms.azimuthTerm = azimuthTerm(antenna);
  return terms;
}

float budgetPower(const Antenna& antenna, const AntennaTerms& terms, const Mobile& mobile,
                  const LinkBudget& budget) {
  const float total = static_cast<float>(double{budget.horizontal} + double{budget.vertical} +
                                         double{budget.propagation});
  // Left to right in double.
  return static_cast<float>(terms.transmitDbm + double{antenna.gain} - double{antenna.loss} -
                            double{total} + double{mobile.gain} - double{mobile.loss});
}

namespace {

// The attenuations and the distance, from the offset and its length.
inline LinkBudget pointed(const Antenna& antenna, const AntennaTerms& terms, const Vector3& d,
                          double length, BackHalf backHalf) {
  const float a = fromAzimuth(terms.azimuthTerm, d);
  // More than 90 degrees from the azimuth, either way.
  const bool behind = backHalf == BackHalf::NegativeY ? d.y < 0 : a > 90 && a < 270;
  LinkBudget budget;
  budget.horizontal = lookup(antenna.horizontalPattern, a);
  budget.vertical = verticalAttenuationAt(antenna, d, length, behind);
  budget.distance = static_cast<float>(length);
  return budget;
}

}  // namespace

OffsetAngles offsetAngles(const Antenna& antenna, const Mobile& mobile) {
  const Vector3 d = offset(antenna, mobile);
  return {d.horizontalAngle(), d.elevation(d.length()), d.y < 0};
}

LinkBudget pointingFigures(const Antenna& antenna, const AntennaTerms& terms,
                           const OffsetAngles& angles, BackHalf backHalf) {
  // As pointed works them.
  const float a = fromAzimuth(terms.azimuthTerm, angles.horizontal);
  const bool behind = backHalf == BackHalf::NegativeY ? angles.negativeY : a > 90 && a < 270;
  LinkBudget budget;
  budget.horizontal = lookup(antenna.horizontalPattern, a);
  budget.vertical = verticalAttenuationOf(antenna, Vector3::foldedElevation(angles.elevation, behind));
  return budget;
}

LinkBudget linkBudget(const Antenna& antenna, const AntennaTerms& terms, const Mobile& mobile,
                      const BudgetChoices& choices) {
  // The offset that each figure would form afresh is the same each time,
  // and so is the root of its squared length: both are worked once.
  const Vector3 d = offset(antenna, mobile);
  LinkBudget budget = pointed(antenna, terms, d, d.length(), choices.backHalf);
  budget.propagation =
      choices.model == PathLossModel::FreeSpace
          ? static_cast<float>(freeSpaceLossFrom(terms.frequencyTerms, budget.distance))
          : modelLoss(choices.model, antenna, mobile, d);
  budget.power = budgetPower(antenna, terms, mobile, budget);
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
