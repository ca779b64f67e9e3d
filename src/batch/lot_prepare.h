// couverture lot preparer: a lot's plan written to DOSSIER/lot.json from
// carte's reading of the grid, without the ground's region.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "session/map_options.h"

namespace liaison {

// The plan of the map of antennasPath (absolute) under options, read from
// words (carte's options, paths absolute), in tiles of tileKm; a folder
// that already holds another plan is refused.  0, or carte's status with
// its reason on err.
int prepareLot(const std::string& antennasPath, const MapOptions& options,
               const std::vector<std::string>& words, double tileKm, const std::string& folder,
               std::ostream& out, std::ostream& err);

}  // namespace liaison
