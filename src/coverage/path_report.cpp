/*
 * Explains one path from an antenna to a mobile over the terrain, point by point. The layout comes
 * first, since it sizes the buffer of heights; the pair is then worked twice through that buffer,
 * the second time with Deygout's diffraction, and both results go into one report. The points are
 * worked last, from the heights left in the buffer. Without a layout or a full profile nothing is
 * returned, and the failure says which was lacking.
 */
#include "coverage/path_report.h"

#include <algorithm>

#include "terrain/geometry.h"
#include "terrain/profile.h"

namespace liaison {

namespace {

constexpr double kMetresPerKm = 1000;

// Each point's figures, on the profile's own geometry.
std::vector<ProfilePoint> profilePoints(const PathProfile& path, double wavelength) {
  std::vector<ProfilePoint> points;
  // One more point than intervals, both ends included: 4 intervals of 25 m give points at 0, 25,
  // 50, 75 and 100 m.
  points.reserve(static_cast<std::size_t>(path.intervals + 1));
  const double length = static_cast<double>(path.intervals) * path.spacingM;
  for (std::int64_t i = 0; i <= path.intervals; ++i) {
    const double d1 = static_cast<double>(i) * path.spacingM;
    const double d2 = length - d1;
    // At the two ends d1 or d2 is 0 and the Fresnel zone closes to a point, so the radius is 0
    // without a call.
    const double radius = i == 0 || i == path.intervals ? 0 : fresnelRadiusM(d1, d2, wavelength);
    points.push_back({d1, path.ground[i], bulgeM(d1, d2, path.k), rayHeightM(path, i), radius});
  }
  return points;
}

// The report's figures from the two budgets of the pair: liaison's, on
// the offset whose z is the vertical offset over the bulge, the antenna
// at z = 0; and the same with Deygout's diffraction.
PathReport reportOf(const PathRequest& request, const GroundAntenna& antenna, const ProfileLayout& layout,
                    const GroundPair& direct, const GroundPair& withEdges) {
  PathReport r;
  r.intervals = layout.intervals;
  r.spacingM = layout.spacingM;
  r.lengthM = layout.lengthM;
  r.antennaGroundM = antenna.groundM;
  r.mobileGroundM = direct.groundMobileM;
  r.antennaHeightM = antenna.heightM;
  // The mobile's z is a height over its ground, in km: 0.0015 gives 1.5 m, and over ground at 120
  // m a top at 121.5 m.
  r.mobileHeightM = double{request.mobile.position.z} * kMetresPerKm;
  r.antennaTopM = r.antennaGroundM + r.antennaHeightM;
  r.mobileTopM = r.mobileGroundM + r.mobileHeightM;
  r.k = request.ground->k;
  r.frequencyMHz = request.site.antenna.frequency;
  r.wavelengthM = wavelengthM(r.frequencyMHz);
  r.offsetKm = direct.offsetKm;
  r.lineOfSight = direct.lineOfSight;
  r.fresnel = direct.fresnel;
  r.edges = withEdges.edges;
  r.freeSpace = direct.budget;
  r.deygoutPowerDbm = withEdges.budget.power;
  return r;
}

}  // namespace

std::optional<PathReport> pathReport(const PathRequest& request, PathFailure& failure) {
  const Ground& ground = *request.ground;
  const FramePoint antennaAt{request.site.antenna.position.x, request.site.antenna.position.y};
  const FramePoint mobileAt{request.mobile.position.x, request.mobile.position.y};
  failure = PathFailure{};
  const std::optional<ProfileLayout> layout =
      pairLayout(ground, request.site.antenna, mobileAt, failure.problem);
  if (!layout) {
    failure.kind = PathFailure::Kind::Layout;
    return std::nullopt;
  }
  const GroundAntenna antenna = groundAntenna(request.site, ground);
  std::vector<double> heights(static_cast<std::size_t>(layout->intervals + 1));
  PairRequest pair;
  pair.profile = true;
  const GroundPair direct = groundPair(ground, antenna, request.mobile, pair, heights);
  pair.model = TerrainModel::Deygout;
  const GroundPair withEdges = groundPair(ground, antenna, request.mobile, pair, heights);
  if (!withEdges.profiled) {
    // The profile is filled again for the index of the void: index 7 at a spacing of 25 m puts it
    // at 175 m. A negative index counts as 0.
    const std::int64_t voidAt = fillProfile(ground.region, antennaAt, mobileAt, *layout, heights.data());
    failure.kind = PathFailure::Kind::Void;
    failure.voidAtM = static_cast<double>(std::max<std::int64_t>(voidAt, 0)) * layout->spacingM;
    return std::nullopt;
  }
  PathReport report = reportOf(request, antenna, *layout, direct, withEdges);
  const PathProfile path{heights.data(), report.intervals, report.spacingM, report.antennaTopM,
                         report.mobileTopM, report.k};
  report.points = profilePoints(path, report.wavelengthM);
  return report;
}

}  // namespace liaison
