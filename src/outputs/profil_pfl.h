// A path's ground as the tools of the Irregular Terrain Model read a
// profile: np, xi, z0 ... z_np (the intervals, their length and the
// heights, m) on one line.
#pragma once

#include <iosfwd>
#include <string>

#include "coverage/path_report.h"

namespace liaison {

void writeProfilePfl(std::ostream& out, const PathReport& report);
// The same text, in memory.
std::string profilePfl(const PathReport& report);

}  // namespace liaison
