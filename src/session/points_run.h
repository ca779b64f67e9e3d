// couverture points: what a run reads after its options (the frame, the
// antennas, the mobiles, the ground under them), the rows it writes, and
// the warning for the mobiles it could not place.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "session/points.h"
#include "session/terrain_options.h"
#include "sites/coordinates_text.h"
#include "sites/inputs.h"

namespace liaison {

// A points run as its command line asks it.
struct PointsCall {
  std::string antennasPath;
  std::string mobilesPath = "-";       // MOBILES, "-" for the standard input
  std::optional<TypedMobile> typedMobile;  // --mobile, in place of MOBILES
  std::string mobileText;              // --mobile as typed
  MobileDefaults defaults;             // --gain, --perte
  TerrainOptions terrain;
  itm::Parameters itm;                 // under ITM
  PointsOptions options;               // its ground and itm set by the run
};

// The run's rows on out, its warnings on err; the status 0, 1 for an
// input that cannot be read, 2 for a site beyond the frame's range; a
// fault of the call itself (its frame, its --mobile) in callFault, which
// the command says with its usage.
int runPoints(PointsCall& call, std::ostream& out, std::ostream& err, std::string& callFault);

}  // namespace liaison
