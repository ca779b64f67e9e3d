// A path's figures as couverture profil prints them: one "name value"
// line each, the grounds, the offset, the clearance, the budget with free
// space and with Deygout's diffraction.
#pragma once

#include <iosfwd>
#include <string>

#include "coverage/path_report.h"

namespace liaison {

void writeProfileFigures(std::ostream& out, const PathReport& report);
// The same text, in memory.
std::string profileFigures(const PathReport& report);

// The clearance as the figures and the picture show it: "%.2f", or
// "indefini" for a path without inner points.
std::string clearanceText(double fresnel);

}  // namespace liaison
