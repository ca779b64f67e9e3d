// Sites written back as an ANTENNES file that readAntennas reads into the
// same antennas: the original's comments kept, the columns headed by
// their names, positions to a sensible precision.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sites/inputs.h"
#include "sites/site_frame.h"

namespace liaison {

// A coordinate as the file writes it and reads it back: latitude and
// longitude to 1e-7 degree (1 cm), a CRS's metres to 1 cm (its figures
// below 1000, which may be degrees, to 1e-7), frame km as the float a
// line keeps.  The planner takes the sites it is sent so,
// that the file it writes draws its map.
double writtenCoordinate(double value, SiteCoordinates coordinates);

// The comment lines of an ANTENNES file (and its blank lines) by where
// they stand: before[k] right before its site k's line (before[0] the
// file's leading block), after those after its last site.
struct AntennesComments {
  std::vector<std::vector<std::string>> before;
  std::vector<std::string> after;
};
// Nothing for a file that cannot be read.
std::optional<AntennesComments> antennesComments(const std::string& path);

// The column heading, "# x y z azimut ...", "# latitude longitude z ..."
// under geographic coordinates; then a line per site, "x y z azimut tilt
// frequence puissance perte fichier numero", and "eteinte" for one
// switched off: x and y as the sites' own coordinates (source.givenX,
// givenY) through writtenCoordinate, the other numbers in the shortest
// digits that read back as them, the pattern file as typed.  With
// comments, site k keeps before[k], the leading block (which, holding the
// heading, holds it in its place), and the file ends with after.  Fields
// between blanks, or between ';' where a pattern name holds a blank or a
// comma; nothing, with the reason, for a name no line can hold.
std::optional<std::string> antennesText(const std::vector<SiteAntenna>& sites,
                                        SiteCoordinates coordinates,
                                        const AntennesComments* comments, std::string& problem);

}  // namespace liaison
