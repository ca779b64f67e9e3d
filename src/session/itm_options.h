// The Irregular Terrain Model's parameters on couverture's command line,
// the same options for every command that runs the model.
#pragma once

#include <string>
#include <vector>

#include "console/arguments.h"
#include "itm/itm.h"

namespace liaison {

// The options that take a value, for parse().
const std::vector<std::string>& itmOptionNames();

// Their help: each option with its unit, range and default, and the
// percentages each mode of variability uses.
extern const char* const kItmHelp;

// The parameters the options give, over the defaults in parameters;
// false with the reason in problem for a value out of range or options
// that exclude each other.
bool itmOptions(const Arguments& arguments, itm::Parameters& parameters, std::string& problem);

// One warning a percentage given on the command line that the mode of
// variability does not read, naming it and the mode, for standard error.
std::vector<std::string> unreadPercentages(const Arguments& arguments, const itm::Parameters& parameters);

// One line naming every parameter and the percentages the mode reads, for
// a summary or a map's subtitle: "ITM : permittivite 15, conductivite
// 0.005 S/m, ...".
std::string itmSummary(const itm::Parameters& parameters);

}  // namespace liaison
