// The table of the path-loss models on the plane: a row per model, from
// which their names, formulas, ranges of validity, help and descriptions
// are all taken.  A new model is a new row (and its formula).
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/path_loss.h"

namespace liaison {

// How one parameter's published range of validity is had.
struct RangeRule {
  enum class Kind {
    None,    // the model publishes none
    Fixed,   // `range`
    Split,   // `range` below the parameter's value `split`, `above` from it
    Worked,  // `worked` from the inputs, from its bound on: `workedName`
  };
  Kind kind = Kind::None;
  ValidRange range{0, 0};
  double split = 0;
  ValidRange above{0, 0};
  double (*worked)(const PathLossInputs&) = nullptr;
  std::string_view workedName;
};

struct PlaneModel {
  std::string_view name;  // on the command line
  PathLossModel model;
  // The loss of inputs that definedInputs() takes, in its two steps
  // (path_loss.h); free space's is the link budget's own, worked there.
  HeightTerms (*heightTerms)(const PathLossInputs&);
  double (*lossAt)(const HeightTerms&, const PathLossInputs&);
  std::array<RangeRule, kParameterCount> ranges;
  // Whether the formula takes the heights' logarithm, so that a height of
  // zero or less has no value there (and is refused or warned about).
  bool logarithmicHeights;
  std::string_view helpNote;     // after the name in --help's list, when any
  std::string_view description;  // one line, as the planner shows it
};

// Every row, in the enum's order.
std::span<const PlaneModel> planeModels();
const PlaneModel& planeModel(PathLossModel model);

// The parameter's value among the inputs.
double parameterValue(const PathLossInputs& inputs, Parameter parameter);
// The parameters as the warnings name them: "hauteur du mobile", "m".
std::string_view parameterName(Parameter parameter);
std::string_view parameterUnit(Parameter parameter);
// "30 a 200 m", "0.54 km et plus".
std::string rangeText(const ValidRange& range, std::string_view unit);

// "espace-libre (par defaut, celui de liaison), hata-urbain, ...": the
// names --help lists, in the table's order, with their notes.
std::string planeModelsHelp();
// The model's published ranges, one text a range: "frequence 150 a 1500
// MHz", and for one worked from the inputs "distance : distance de
// rupture et plus".
std::vector<std::string> publishedRanges(const PlaneModel& row);

}  // namespace liaison
