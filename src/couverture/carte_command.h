// couverture carte: the coverage map of the sites of ANTENNES, with its
// summary; and the options serve reads as carte does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/arguments.h"
#include "session/map_options.h"

namespace liaison {

// The command's help, with the choices, terrain and ITM options.
void writeMapHelp();

// carte's options, or those of serve: carte's but its outputs, with
// --port and --adresse; the status the command stops with, if it stops
// there.
std::optional<int> readMapOptions(const std::vector<std::string>& arguments, bool serving,
                                  std::optional<Arguments>& a, MapOptions& options);

// The whole command from its arguments (after "carte"): its status.
int carteCommand(const std::vector<std::string>& arguments);

}  // namespace liaison
