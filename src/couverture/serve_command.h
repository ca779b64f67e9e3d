// couverture serve: the planner's server, on the map of carte's options.
#pragma once

#include <string>
#include <vector>

namespace liaison {

extern const char* const kServeHelp;

// The command's help, with the choices, terrain and ITM options.
void writeServeHelp();

// The whole command from its arguments (after "serve"): its status.
int serveCommand(const std::vector<std::string>& arguments);

}  // namespace liaison
