// What couverture's commands read alike: their usage, the choice of
// model, the separator, numbers, and the ITM options.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/arguments.h"
#include "coverage/ground_link.h"
#include "itm/itm.h"

namespace liaison {

// The choices' part of a command's help: --modele and --arriere.
const std::string& choicesHelp();

// The message and the help on standard error; the status of a bad call.
int usage(const std::string& message, const char* help);

// --separateur: ',' or ';'.
bool separatorOption(const Arguments& a, char& separator, std::string& problem);
// A float option, read as liaison reads a typed figure.
bool floatOption(const Arguments& a, const std::string& name, float& value, std::string& problem);
// A finite double option.
bool doubleOption(const Arguments& a, const std::string& name, std::optional<double>& value,
                  std::string& problem);
// --portee KM: a finite number above 0; reach left as it is when absent.
bool reachOption(const Arguments& a, double& reach, std::string& problem);
// The ITM options, which only --modele itm reads; the warnings of the
// percentages it does not read on standard error.
bool itmOption(const Arguments& a, TerrainModel model, itm::Parameters& parameters,
               std::string& problem);
// The options of a command with the terrain and ITM options added.
std::vector<std::string> withGroundOptions(std::vector<std::string> names);

}  // namespace liaison
