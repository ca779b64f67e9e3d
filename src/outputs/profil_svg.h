// The picture of a path's profile: the ground raised by the earth's
// bulge, the direct ray, the first Fresnel zone, the obstacles, Deygout's
// edges, the budget's figures in the title.
#pragma once

#include <iosfwd>
#include <string>

#include "coverage/path_report.h"

namespace liaison {

// antennaName: how the title names the antenna ("antenne 2").
void writeProfileSvg(std::ostream& out, const PathReport& report, const std::string& antennaName);
// The same picture, in memory.
std::string profileSvg(const PathReport& report, const std::string& antennaName);

}  // namespace liaison
