// couverture's command line: the options of a command and its operands.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace liaison {

// Options and their values; a value is the next argument whatever it
// starts with ("--zone -3,3,-2,2"), or follows "=".
struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  std::map<std::string, bool> flags;
};

// The arguments of a command, given the options that take a value and
// the flags; nothing, with the reason, for an unknown option, a missing
// value or an option given twice.
std::optional<Arguments> parse(const std::vector<std::string>& args,
                               const std::vector<std::string>& withValue,
                               const std::vector<std::string>& flags, std::string& problem);

}  // namespace liaison
