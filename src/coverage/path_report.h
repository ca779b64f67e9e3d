// A path's full report over the ground of an elevation model, as a value:
// its profile point by point, its clearance, Deygout's edges, the loss of
// each model and the budget with each, for the profile's command and for
// any program that wants them without files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coverage/ground_link.h"
#include "link/link_budget.h"
#include "sites/inputs.h"
#include "terrain/deygout.h"

namespace liaison {

// One antenna and one mobile over a ground already read (it holds both).
struct PathRequest {
  const Ground* ground = nullptr;
  SiteAntenna site;
  Mobile mobile;  // its z is its height above the ground, km
};

// A point of the profile, m, each figure in double as worked.
struct ProfilePoint {
  double distanceM = 0;  // from the antenna, along the ground
  double groundM = 0;    // the DEM's ground
  double bulgeM = 0;     // the earth's bulge over it
  double rayM = 0;       // the direct ray, above the datum
  double fresnelM = 0;   // the first Fresnel radius, 0 at the ends
};

struct PathReport {
  std::vector<ProfilePoint> points;  // intervals + 1 of them
  std::int64_t intervals = 0;
  double spacingM = 0;
  double lengthM = 0;             // the distance along the ground
  double antennaGroundM = 0, mobileGroundM = 0;
  double antennaHeightM = 0, mobileHeightM = 0;  // above their ground
  double antennaTopM = 0, mobileTopM = 0;        // ground + height
  double k = 0;                   // the earth radius factor
  float frequencyMHz = 0;         // the antenna's
  double wavelengthM = 0;
  float offsetKm = 0;             // the vertical offset the budget took
  bool lineOfSight = false;
  double fresnel = 0;             // the least clearance over r1; infinity without inner points
  DeygoutEdges edges;             // their loss is Deygout's, added to free space
  LinkBudget freeSpace;           // liaison's budget on the offset
  float deygoutPowerDbm = 0;      // the power with Deygout's diffraction
};

// Why a path has no report: its profile's step (problem says why), or a
// void of the DEM voidAtM from the antenna.
struct PathFailure {
  enum class Kind { None, Layout, Void } kind = Kind::None;
  std::string problem;
  double voidAtM = 0;
};

std::optional<PathReport> pathReport(const PathRequest& request, PathFailure& failure);

}  // namespace liaison
