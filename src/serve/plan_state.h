// The planner's state as GET /api/etat gives it to the page: ANTENNES'
// sites, the frame, the ground's extent, the start's options, the pattern
// files and carte's key.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "session/map_session.h"
#include "serve/plan_request.h"

namespace liaison {

// Each pattern file of the sites by its name as typed: its antennas'
// numbers, titles and gains, read from the shelf once.
nlohmann::json patternList(const std::vector<SiteAntenna>& antennas, PatternShelf& shelf);

// What the state tells beside the start's options.
struct StateFacts {
  const std::string& antennasPath;
  const std::vector<SiteAntenna>& antennas;
  const SiteFrame* sites;        // on the earth, else null
  bool doubleCoordinates;        // the sites' x and y are doubles (on the earth)
  const std::optional<FrameBox>& groundZone;  // the DEM's extent in the frame
  const nlohmann::json& patterns;             // patternList's
};

// The JSON of /api/etat.
std::string stateJson(const StateFacts& facts, const MapOptions& options);

}  // namespace liaison
