// A tile's tally, DOSSIER/tuiles/N.json: the counts carte's summary needs
// (the antennas by their index in ANTENNES) and the digest of the plan it
// was computed for; the tallies of the tiles added into the map's.
#pragma once

#include <optional>
#include <string>

#include "coverage/map_run.h"

namespace liaison {

struct TileTally {
  std::string plan;  // the plan's digest
  MapTally tally;
  UndefinedPaths paths;  // by antenna index in ANTENNES
};

std::string tallyText(const TileTally& tile);
// Nothing, with the reason, for a text that is not a tile's tally.
std::optional<TileTally> readTally(const std::string& text, std::string& problem);
// The file's tally; nothing when it is missing or unreadable.
std::optional<TileTally> readTallyFile(const std::string& path, std::string& problem);

// part's counts added into whole's, the power's range widened.
void addTally(TileTally& whole, const TileTally& part);

}  // namespace liaison
