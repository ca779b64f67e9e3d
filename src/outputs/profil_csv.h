// A path's profile as a table, a row a point:
// distance_km,sol_m,courbure_m,rayon_m,fresnel_m, each the shortest text
// of its float.
#pragma once

#include <iosfwd>
#include <string>

#include "coverage/path_report.h"

namespace liaison {

void writeProfileCsv(std::ostream& out, const PathReport& report);
// The same text, in memory.
std::string profileCsv(const PathReport& report);

}  // namespace liaison
