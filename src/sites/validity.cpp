/*
 * Collects the inputs that fall outside a model's range and words the warnings about them. Each
 * finding carries its pair's order, and the lowest order wins both within one collector and when
 * two are merged, so the outcome does not depend on the sequence of calls. Printing comes last and
 * changes nothing.
 */
#include "sites/validity.h"

#include <cmath>
#include <ostream>
#include <string>

#include "console/format.h"
#include "link/plane_models.h"

namespace liaison {

std::optional<std::string> heightWithoutValue(PathLossModel model, Parameter height,
                                              double metres) {
  const PlaneModel& row = planeModel(model);
  // A NaN height fails this test as well and gets the message.
  if (!row.logarithmicHeights || metres > 0) return std::nullopt;
  const std::optional<ValidRange> range = validRange(model, height, PathLossInputs{});
  // + 0.0: a height typed as -0 is shown as 0.
  return std::string(row.name) + " n'a pas de valeur a une " +
         std::string(parameterName(height)) + " de " + format("%g", metres + 0.0) +
         " m (" +
         (range ? "domaine de validite : " + rangeText(*range, parameterUnit(height))
                : std::string("hauteurs au-dessus de 0 m attendues")) +
         ")";
}

void ValidityWarnings::check(const PathLossInputs& inputs, std::uint64_t order) {
  if (!definedInputs(inputs)) {
    // Negated so that NaN counts as a height without a value; the antenna is named when both
    // heights lack one.
    const bool antenna = !(inputs.antennaHeight > 0);
    if ((antenna || !(inputs.mobileHeight > 0)) && (!noValue_.seen || order < noValue_.order)) {
      noValueHeight_ = antenna ? Parameter::AntennaHeight : Parameter::MobileHeight;
      noValue_ = {true, order, antenna ? inputs.antennaHeight : inputs.mobileHeight, {0, 0}};
    }
    return;
  }
  for (int p = 0; p < kParameterCount; ++p) {
    Found& found = found_[static_cast<std::size_t>(p)];
    // Pairs may come in any order: a finding at 7 gives way to one at 3, not the reverse.
    if (found.seen && found.order <= order) continue;
    const std::optional<ValidRange> range = validRange(model_, static_cast<Parameter>(p), inputs);
    const double value = parameterValue(inputs, static_cast<Parameter>(p));
    // Heights and frequencies come from floats: 30 m typed as 0.03 km is
    // 29.9999993 m once stored.  A value within the float's precision of
    // a bound counts as on it.
    constexpr double kFloatPrecision = 1.0 / (1 << 23);
    // The margin grows with the bound: at 30 it is 30 / 2^23, about 0.0000036, so 29.9999993
    // passes; a bound of 0 has none.
    if (range && (value < range->low * (1 - kFloatPrecision) ||
                  value > range->high * (1 + kFloatPrecision)))
      found = {true, order, value, *range};
  }
}

void ValidityWarnings::merge(const ValidityWarnings& other, std::uint64_t stride,
                             std::uint64_t offset) {
  // Takes theirs by value, so that renumbering leaves other untouched. Only other's orders are
  // renumbered: with stride 4 and offset 2, its 5 becomes 22, compared with mine as it stands. A
  // tie keeps mine.
  const auto earlier = [&](Found theirs, Found& mine) {
    theirs.order = theirs.order * stride + offset;
    if (!theirs.seen || (mine.seen && mine.order <= theirs.order)) return false;
    mine = theirs;
    return true;
  };
  for (std::size_t p = 0; p < found_.size(); ++p) earlier(other.found_[p], found_[p]);
  // The height's name moves only together with its value, or the message would pair one height's
  // name with the other's metres.
  if (earlier(other.noValue_, noValue_)) noValueHeight_ = other.noValueHeight_;
}

void ValidityWarnings::print(std::ostream& err) const {
  // Lines follow the parameters' numbering, not the order of the findings.
  for (std::size_t p = 0; p < found_.size(); ++p) {
    const Found& found = found_[p];
    if (!found.seen) continue;
    const auto parameter = static_cast<Parameter>(p);
    const std::string_view unit = parameterUnit(parameter);
    const std::string range = rangeText(found.range, unit);
    err << "couverture: avertissement : " << planeModel(model_).name << " : "
        << parameterName(parameter) << ' ' << format("%g", found.value) << ' ' << unit
        << " hors du domaine de validite ("
        << range << ") ; les valeurs sont calculees quand meme\n";
  }
  if (noValue_.seen)
    err << "couverture: avertissement : "
        << heightWithoutValue(model_, noValueHeight_, noValue_.value).value_or("")
        << " ; les lignes concernees sont indefinies\n";
}

}  // namespace liaison
