// Sites written back as an ANTENNES file that readAntennas reads into the
// same antennas, bit for bit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sites/inputs.h"

namespace liaison {

// A line per site, "x y z azimut tilt frequence puissance perte fichier
// numero", each number in the shortest digits that read back as it: x and
// y as the sites' own coordinates (source.givenX, givenY), in double when
// the reader keeps them so (sites converted through a SiteFrame), else
// as the float it stores; the pattern file as typed.  Fields between
// blanks, or between ';' where a pattern name holds a blank or a comma;
// nothing, with the reason, for a name no line can hold.
std::optional<std::string> antennesText(const std::vector<SiteAntenna>& sites,
                                        bool doubleCoordinates, std::string& problem);

}  // namespace liaison
