#include "link/plane_models.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "console/format.h"

namespace liaison {

namespace {

constexpr double kNone = std::numeric_limits<double>::infinity();

// M. Hata, IEEE Trans. Veh. Technol. VT-29 (3), 1980: f 150-1500 MHz,
// hb 30-200 m, hm 1-10 m, d 1-20 km.
constexpr ValidRange kHataFrequencyRange{150, 1500};
constexpr ValidRange kBaseHeightRange{30, 200};
constexpr ValidRange kMobileHeightRange{1, 10};
constexpr ValidRange kDistanceRange{1, 20};
// Hata's large city: its two formulas' own bands, so that a frequency
// between them, which takes the nearer formula, is warned about.
constexpr ValidRange kLargeCityLowRange{150, 200};
constexpr ValidRange kLargeCityHighRange{400, 1500};
// COST 231 final report, EUR 18957, 1999, section 4.4.3: f 1500 to
// 2000 MHz, Hata's other ranges.
constexpr ValidRange kCostFrequencyRange{1500, 2000};

constexpr RangeRule none() { return {}; }
constexpr RangeRule fixed(ValidRange range) {
  return {RangeRule::Kind::Fixed, range, 0, {0, 0}, nullptr, {}};
}
constexpr RangeRule split(ValidRange below, double at, ValidRange above) {
  return {RangeRule::Kind::Split, below, at, above, nullptr, {}};
}
constexpr RangeRule worked(double (*bound)(const PathLossInputs&), std::string_view name) {
  return {RangeRule::Kind::Worked, {0, 0}, 0, {0, 0}, bound, name};
}

// Each parameter's range, in Parameter's order: frequency, antenna
// height, mobile height, distance.
using Ranges = std::array<RangeRule, kParameterCount>;
constexpr Ranges kNoRanges{none(), none(), none(), none()};
constexpr Ranges kHataRanges{fixed(kHataFrequencyRange), fixed(kBaseHeightRange),
                             fixed(kMobileHeightRange), fixed(kDistanceRange)};
constexpr Ranges kLargeCityRanges{
    split(kLargeCityLowRange, kLargeCitySplitMHz, kLargeCityHighRange), fixed(kBaseHeightRange),
    fixed(kMobileHeightRange), fixed(kDistanceRange)};
constexpr Ranges kCostRanges{fixed(kCostFrequencyRange), fixed(kBaseHeightRange),
                             fixed(kMobileHeightRange), fixed(kDistanceRange)};
// The plane-earth formula holds beyond the break distance.
constexpr Ranges kTwoRayRanges{none(), none(), none(),
                               worked(twoRayBreakDistance, "distance de rupture")};

// Free space is the link budget's own loss: it never asks here.
HeightTerms noTerms(const PathLossInputs&) { return {}; }
double linkBudgetsOwn(const HeightTerms&, const PathLossInputs&) {
  return std::numeric_limits<double>::quiet_NaN();
}

constexpr PlaneModel kModels[] = {
    {"espace-libre", PathLossModel::FreeSpace, noTerms, linkBudgetsOwn, kNoRanges, false,
     "(par defaut, celui de liaison)", "espace libre, celui de liaison"},
    {"hata-urbain", PathLossModel::HataUrban, hataUrbanTerms, hataLossAt, kHataRanges, true, "",
     "Okumura-Hata, ville petite ou moyenne"},
    {"hata-grande-ville", PathLossModel::HataLargeCity, hataLargeCityTerms, hataLossAt,
     kLargeCityRanges, true,
     "", "Okumura-Hata, grande ville"},
    {"hata-suburbain", PathLossModel::HataSuburban, hataSuburbanTerms, hataLossAt, kHataRanges, true, "",
     "Okumura-Hata, banlieue"},
    {"hata-rural", PathLossModel::HataRural, hataRuralTerms, hataLossAt, kHataRanges, true, "",
     "Okumura-Hata, zone ouverte"},
    {"cost231", PathLossModel::Cost231, cost231Terms, hataLossAt, kCostRanges, true, "",
     "COST-231 Hata, 1500 a 2000 MHz, C = 0 dB"},
    {"cost231-metropole", PathLossModel::Cost231Metropolitan, cost231MetropolitanTerms,
     hataLossAt, kCostRanges,
     true, "", "COST-231 Hata, 1500 a 2000 MHz, C = 3 dB (metropole)"},
    {"deux-rayons", PathLossModel::TwoRay, twoRayTerms, twoRayLossAt, kTwoRayRanges, true, "",
     "deux rayons sur sol plan, jamais moins que l'espace libre"},
};

constexpr bool eachInItsPlace() {
  for (std::size_t i = 0; i < std::size(kModels); ++i)
    if (kModels[i].model != static_cast<PathLossModel>(i)) return false;
  return true;
}
static_assert(std::size(kModels) == static_cast<std::size_t>(PathLossModel::Count),
              "one row per path-loss model");
static_assert(eachInItsPlace(), "row i holds the model of value i");

struct Described {
  std::string_view name;
  std::string_view unit;
};

constexpr Described kParameters[kParameterCount] = {
    {"frequence", "MHz"}, {"hauteur de l'antenne", "m"}, {"hauteur du mobile", "m"},
    {"distance", "km"}};

}  // namespace

double parameterValue(const PathLossInputs& in, Parameter parameter) {
  switch (parameter) {
    case Parameter::Frequency: return in.frequency;
    case Parameter::AntennaHeight: return in.antennaHeight;
    case Parameter::MobileHeight: return in.mobileHeight;
    case Parameter::Distance: return in.distance;
  }
  return 0;
}

std::span<const PlaneModel> planeModels() { return kModels; }

const PlaneModel& planeModel(PathLossModel model) {
  return kModels[static_cast<std::size_t>(model)];
}

std::string_view modelName(PathLossModel model) { return planeModel(model).name; }

std::optional<PathLossModel> modelNamed(std::string_view name) {
  for (const PlaneModel& row : kModels)
    if (row.name == name) return row.model;
  return std::nullopt;
}

namespace {

// The height terms of the last few models, frequencies and heights each
// thread asked for: a map asks for the same ones at every cell, its
// antennas' heights and its mobile's, and a model's terms are the same
// doubles whenever they are worked (the same operations on the same
// inputs), so that a kept one gives the loss the formula gives.
struct KeptTerms {
  const PlaneModel* row = nullptr;
  double frequency = 0, antennaHeight = 0, mobileHeight = 0;
  HeightTerms terms;
};
constexpr std::size_t kKeptTerms = 8;  // a few antennas of a mast, each of its own height

const HeightTerms& heightTermsOf(const PlaneModel& row, const PathLossInputs& in) {
  thread_local std::array<KeptTerms, kKeptTerms> kept;
  thread_local std::size_t next = 0;
  for (const KeptTerms& k : kept)
    if (k.row == &row && k.frequency == in.frequency && k.antennaHeight == in.antennaHeight &&
        k.mobileHeight == in.mobileHeight)
      return k.terms;
  KeptTerms& k = kept[next];
  next = (next + 1) % kKeptTerms;
  k = {&row, in.frequency, in.antennaHeight, in.mobileHeight, row.heightTerms(in)};
  return k.terms;
}

}  // namespace

double pathLoss(PathLossModel model, const PathLossInputs& in) {
  if (!definedInputs(in)) return std::numeric_limits<double>::quiet_NaN();
  const PlaneModel& row = planeModel(model);
  return row.lossAt(heightTermsOf(row, in), in);
}

std::optional<ValidRange> validRange(PathLossModel model, Parameter parameter,
                                     const PathLossInputs& in) {
  const RangeRule& rule = planeModel(model).ranges[static_cast<std::size_t>(parameter)];
  switch (rule.kind) {
    case RangeRule::Kind::None: return std::nullopt;
    case RangeRule::Kind::Fixed: return rule.range;
    case RangeRule::Kind::Split: return parameterValue(in, parameter) < rule.split ? rule.range : rule.above;
    case RangeRule::Kind::Worked: return ValidRange{rule.worked(in), kNone};
  }
  return std::nullopt;
}

std::string_view parameterName(Parameter parameter) {
  return kParameters[static_cast<std::size_t>(parameter)].name;
}

std::string_view parameterUnit(Parameter parameter) {
  return kParameters[static_cast<std::size_t>(parameter)].unit;
}

std::string rangeText(const ValidRange& range, std::string_view unit) {
  const std::string u(unit);
  return std::isinf(range.high) ? format("%g %s et plus", range.low, u.c_str())
                                : format("%g a %g %s", range.low, range.high, u.c_str());
}

std::string planeModelsHelp() {
  std::string list;
  for (const PlaneModel& row : kModels) {
    if (!list.empty()) list += ", ";
    list += row.name;
    if (!row.helpNote.empty()) list += " " + std::string(row.helpNote);
  }
  return list;
}

std::vector<std::string> publishedRanges(const PlaneModel& row) {
  std::vector<std::string> texts;
  for (int p = 0; p < kParameterCount; ++p) {
    const auto parameter = static_cast<Parameter>(p);
    const RangeRule& rule = row.ranges[static_cast<std::size_t>(p)];
    const std::string named = std::string(parameterName(parameter)) + ": ";
    const std::string_view unit = parameterUnit(parameter);
    switch (rule.kind) {
      case RangeRule::Kind::None: break;
      case RangeRule::Kind::Fixed: texts.push_back(named + rangeText(rule.range, unit)); break;
      case RangeRule::Kind::Split:
        texts.push_back(named + rangeText(rule.range, unit));
        texts.push_back(named + rangeText(rule.above, unit));
        break;
      case RangeRule::Kind::Worked: texts.push_back(named + std::string(rule.workedName)); break;
    }
  }
  return texts;
}

}  // namespace liaison
