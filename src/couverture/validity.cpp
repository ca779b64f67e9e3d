#include "couverture/validity.h"

#include <cmath>
#include <ostream>
#include <string>

#include "console/format.h"

namespace liaison {

namespace {

struct Described {
  const char* name;
  const char* unit;
};

constexpr Described kParameters[kParameterCount] = {
    {"frequence", "MHz"}, {"hauteur de l'antenne", "m"}, {"hauteur du mobile", "m"},
    {"distance", "km"}};

double valueOf(const PathLossInputs& in, int parameter) {
  switch (static_cast<Parameter>(parameter)) {
    case Parameter::Frequency: return in.frequency;
    case Parameter::AntennaHeight: return in.antennaHeight;
    case Parameter::MobileHeight: return in.mobileHeight;
    case Parameter::Distance: return in.distance;
  }
  return 0;
}

}  // namespace

void ValidityWarnings::check(const PathLossInputs& inputs, std::uint64_t order) {
  if (!definedInputs(inputs)) return;
  for (int p = 0; p < kParameterCount; ++p) {
    Found& found = found_[static_cast<std::size_t>(p)];
    if (found.seen && found.order <= order) continue;
    const std::optional<ValidRange> range = validRange(model_, static_cast<Parameter>(p), inputs);
    const double value = valueOf(inputs, p);
    // Heights and frequencies come from floats: 30 m typed as 0.03 km is
    // 29.9999993 m once stored.  A value within the float's precision of
    // a bound counts as on it.
    constexpr double kFloatPrecision = 1.0 / (1 << 23);
    if (range && (value < range->low * (1 - kFloatPrecision) ||
                  value > range->high * (1 + kFloatPrecision)))
      found = {true, order, value, *range};
  }
}

void ValidityWarnings::merge(const ValidityWarnings& other) {
  for (std::size_t p = 0; p < found_.size(); ++p) {
    const Found& theirs = other.found_[p];
    if (theirs.seen && (!found_[p].seen || theirs.order < found_[p].order)) found_[p] = theirs;
  }
}

void ValidityWarnings::print(std::ostream& err) const {
  for (std::size_t p = 0; p < found_.size(); ++p) {
    const Found& found = found_[p];
    if (!found.seen) continue;
    const Described& what = kParameters[p];
    const std::string range =
        std::isinf(found.range.high)
            ? format("%g %s et plus", found.range.low, what.unit)
            : format("%g a %g %s", found.range.low, found.range.high, what.unit);
    err << "couverture: avertissement : " << modelName(model_) << " : " << what.name << ' '
        << format("%g", found.value) << ' ' << what.unit << " hors du domaine de validite ("
        << range << ") ; les valeurs sont calculees quand meme\n";
  }
}

}  // namespace liaison
