// couverture points: the link budget of every mobile and antenna, as CSV.
#pragma once

#include <string>
#include <vector>

namespace liaison {

// The command's help, with the choices, terrain and ITM options.
void writePointsHelp();

// The whole command from its arguments (after "points"): its status.
int pointsCommand(const std::vector<std::string>& arguments);

}  // namespace liaison
