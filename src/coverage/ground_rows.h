// The cells of a map over the ground: each cell's budget over the terrain
// from every antenna, or its line of sight, on several threads, each with
// its own profile buffer sized once for the longest path.
#pragma once

#include <cstdint>
#include <vector>

#include "coverage/ground_link.h"
#include "coverage/row_pipeline.h"

namespace liaison {

struct GroundMap {
  const Ground* ground = nullptr;
  std::vector<GroundAntenna> antennas;
  PairRequest request;
  // Line of sight instead of power: a cell's power is 1 when an antenna
  // sees it (antenna: the first that does), 0 when none does (antenna:
  // the first whose profile was read), NaN when no profile was read.
  bool visibility = false;
  std::size_t longestProfile = 0;  // points of the longest path's profile
  // Under ITM, the parameters the antennas' runs were prepared with.
  const itm::Parameters* itm = nullptr;
};

// The longest profile of an antenna to the zone's cells: towards one of
// the zone's corners; nothing, with the reason, for a profile of too many
// points.
std::optional<std::size_t> longestProfile(const Ground& ground,
                                          const std::vector<SiteAntenna>& antennas,
                                          const Zone& zone, std::string& problem);

// Every row through take, as computeRows does; the warnings of empirical
// models into warnings when given, the undefined paths into undefined.
// With keepOwn, each antenna's own cells follow the row's, as
// computeRows keeps them.
// With reach, as computeRows with reach: the antennas beyond a cell's
// reach add no path, no warning and no undefined path for it.
void computeGroundRows(const GroundMap& map, const Grid& grid, const CellMobile& mobile,
                       unsigned threads, const RowTaker& take, ValidityWarnings* warnings,
                       UndefinedPaths& undefined, bool keepOwn = false,
                       const ReachIndex* reach = nullptr);

}  // namespace liaison
