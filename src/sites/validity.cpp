#include "sites/validity.h"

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

std::string rangeText(const ValidRange& range, const char* unit) {
  return std::isinf(range.high) ? format("%g %s et plus", range.low, unit)
                                : format("%g a %g %s", range.low, range.high, unit);
}

}  // namespace

std::optional<std::string> heightWithoutValue(PathLossModel model, Parameter height,
                                              double metres) {
  if (model == PathLossModel::FreeSpace || metres > 0) return std::nullopt;
  const std::optional<ValidRange> range = validRange(model, height, PathLossInputs{});
  // + 0.0: a height typed as -0 is shown as 0.
  return std::string(modelName(model)) + " n'a pas de valeur a une " +
         kParameters[static_cast<int>(height)].name + " de " + format("%g", metres + 0.0) +
         " m (" +
         (range ? "domaine de validite : " + rangeText(*range, "m")
                : std::string("hauteurs au-dessus de 0 m attendues")) +
         ")";
}

void ValidityWarnings::check(const PathLossInputs& inputs, std::uint64_t order) {
  if (!definedInputs(inputs)) {
    const bool antenna = !(inputs.antennaHeight > 0);
    if ((antenna || !(inputs.mobileHeight > 0)) && (!noValue_.seen || order < noValue_.order)) {
      noValueHeight_ = antenna ? Parameter::AntennaHeight : Parameter::MobileHeight;
      noValue_ = {true, order, antenna ? inputs.antennaHeight : inputs.mobileHeight, {0, 0}};
    }
    return;
  }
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

void ValidityWarnings::merge(const ValidityWarnings& other, std::uint64_t stride,
                             std::uint64_t offset) {
  const auto earlier = [&](Found theirs, Found& mine) {
    theirs.order = theirs.order * stride + offset;
    if (!theirs.seen || (mine.seen && mine.order <= theirs.order)) return false;
    mine = theirs;
    return true;
  };
  for (std::size_t p = 0; p < found_.size(); ++p) earlier(other.found_[p], found_[p]);
  if (earlier(other.noValue_, noValue_)) noValueHeight_ = other.noValueHeight_;
}

void ValidityWarnings::print(std::ostream& err) const {
  for (std::size_t p = 0; p < found_.size(); ++p) {
    const Found& found = found_[p];
    if (!found.seen) continue;
    const Described& what = kParameters[p];
    const std::string range = rangeText(found.range, what.unit);
    err << "couverture: avertissement : " << modelName(model_) << " : " << what.name << ' '
        << format("%g", found.value) << ' ' << what.unit << " hors du domaine de validite ("
        << range << ") ; les valeurs sont calculees quand meme\n";
  }
  if (noValue_.seen)
    err << "couverture: avertissement : "
        << heightWithoutValue(model_, noValueHeight_, noValue_.value).value_or("")
        << " ; les lignes concernees sont indefinies\n";
}

}  // namespace liaison
