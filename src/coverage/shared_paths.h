// The antennas that share each cell's path: those at one place (the same
// x and y as stored), at the same height above the ground and on the same
// frequency, the sectors of a mast.  Their offset to a mobile, its angles,
// its distance, the ground's profile and the model's loss are the same
// bits for each: they are worked once, at the first antenna of the place,
// and only the patterns, powers and losses of the others are worked.
#pragma once

#include <cstdint>
#include <vector>

#include "coverage/ground_link.h"
#include "link/link_budget.h"
#include "sites/inputs.h"

namespace liaison {

struct SharedPaths {
  // By antenna: the first antenna of its place, height and frequency
  // (itself when none before it shares them).
  std::vector<std::uint32_t> first;
  // By antenna: whether a later antenna takes its paths.
  std::vector<std::uint8_t> shared;
};

// An antenna switched off shares no path and no other takes its own.
SharedPaths sharedPaths(const std::vector<SiteAntenna>& antennas);
// Over the ground, the height is heightM, the antennas' copies at z = 0.
SharedPaths sharedPaths(const std::vector<GroundAntenna>& antennas);

// On the plane, what a place's antennas share for one mobile.
struct PlanePath {
  OffsetAngles angles;
  float distance = 0;     // km, as linkBudget stores it
  float propagation = 0;  // dB, the model's loss, as linkBudget works it
};
PlanePath planePath(const Antenna& antenna, const AntennaTerms& terms, const Mobile& mobile,
                    const BudgetChoices& choices);
// linkBudget of an antenna of the path's place, bit for bit, from it.
LinkBudget planeBudget(const Antenna& antenna, const AntennaTerms& terms, const PlanePath& path,
                       const Mobile& mobile, BackHalf backHalf);

}  // namespace liaison
