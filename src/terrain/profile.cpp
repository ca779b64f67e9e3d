#include "terrain/profile.h"

#include <algorithm>
#include <cmath>

#include "console/format.h"

namespace liaison {

namespace {
constexpr double kMetresPerKm = 1000;
}

std::optional<ProfileLayout> profileLayout(FramePoint antenna, FramePoint mobile, double stepM,
                                           std::string& problem) {
  if (!(stepM > 0) || !std::isfinite(stepM)) {
    problem = "pas de profil " + format("%g", stepM) + " m : nombre positif attendu";
    return std::nullopt;
  }
  ProfileLayout layout;
  layout.lengthM = std::hypot(mobile.x - antenna.x, mobile.y - antenna.y) * kMetresPerKm;
  const double rough = std::ceil(layout.lengthM / stepM);
  // Compared before the conversion, which would overflow for a tiny step.
  if (!(rough + 1 <= static_cast<double>(kMostProfilePoints))) {
    problem = "le profil aurait " + format("%.0f", rough + 1) + " points (" +
              std::to_string(kMostProfilePoints) + " au plus) : pas de profil plus grand attendu";
    return std::nullopt;
  }
  layout.intervals =
      layout.lengthM == 0 ? 1
                          : std::max(kFewestProfileIntervals, static_cast<std::int64_t>(rough));
  // The quotient's rounding may leave the spacing a hair above the step.
  if (layout.lengthM / static_cast<double>(layout.intervals) > stepM) ++layout.intervals;
  if (layout.intervals + 1 > kMostProfilePoints) {
    problem = "le profil aurait " + std::to_string(layout.intervals + 1) + " points (" +
              std::to_string(kMostProfilePoints) + " au plus) : pas de profil plus grand attendu";
    return std::nullopt;
  }
  layout.spacingM = layout.lengthM / static_cast<double>(layout.intervals);
  return layout;
}

namespace {

// A path's points and the runs they are read in, for samples of one
// kind.
template <TerrainRegion::SampleKind kind>
struct PathRuns {
  PathRuns(const TerrainRegion& ground, FramePoint from, FramePoint mobile,
           const ProfileLayout& layout, double* into)
      : region(ground),
        antenna(from),
        n(layout.intervals),
        dx(mobile.x - from.x),
        dy(mobile.y - from.y),
        // The DEM position is interpolated in the lattice at the ends of
        // runs no longer than a lattice step, and linearly along each run:
        // a straight frame segment is nearly straight in the DEM's grid,
        // and the secant stays as close to PROJ's position as the lattice
        // does (tests/terrain_test.cpp bounds both).
        run(std::max<std::int64_t>(1, static_cast<std::int64_t>(kLatticeStepKm * kMetresPerKm /
                                                                std::max(layout.spacingM, 1e-9)))),
        heights(into) {}

  // The fraction of the path, not a running sum, so that no rounding
  // accumulates and the last point is the mobile itself.
  FramePoint pointAt(std::int64_t i) const {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    return FramePoint{antenna.x + t * dx, antenna.y + t * dy};
  }
  [[gnu::always_inline]] SamplePosition positionAt(std::int64_t i) const {
    return region.samplePosition(pointAt(i));
  }

  // The points i..end-1 between the positions from and to, into heights;
  // whether one is a void.  A run's heights depend on its two ends alone.
  bool readRun(std::int64_t i, std::int64_t end, SamplePosition from, SamplePosition to,
               bool inside) const {
    const double span = static_cast<double>(end - i);
    const double stepColumn = (to.column - from.column) / span;
    const double stepRow = (to.row - from.row) / span;
    bool voids = false;
    // One loop for each way of reading the ground, chosen once a run.
    const auto each = [&](auto groundAt) {
      double k = 0;  // j - i, exact in a double
      for (std::int64_t j = i; j < end; ++j, k += 1) {
        const double h = groundAt(from.column + k * stepColumn, from.row + k * stepRow);
        heights[j] = h;
        voids |= std::isnan(h);
      }
    };
    const bool interior =
        region.insideInterior(from.column, from.row) && region.insideInterior(to.column, to.row);
    if (interior && kind == TerrainRegion::SampleKind::WholeMetres) {
      // No void to look for: the runs' loop of their own.
      const SamplePosition ends[] = {from, to};
      region.interiorRuns(ends, 1, end - i, end - i, heights + i);
    } else if (interior)
      each([&](double column, double row) { return region.groundInsideOf<kind, true>(column, row); });
    else if (inside)
      each([&](double column, double row) { return region.groundInsideOf<kind>(column, row); });
    else
      each([&](double column, double row) { return region.groundAtSample(column, row); });
    return voids;
  }

  // A path whose runs all lie within the interior, as a map's paths but
  // those at its region's edge: the runs' ends first, then all their
  // points in one loop, to the heights of fillRuns' loop.  Whether the
  // path was one (and its heights are read).
  bool readInterior() const {
    constexpr std::int64_t kMostRuns = 128;
    const std::int64_t runs = (n + run - 1) / run;
    if (runs > kMostRuns) return false;
    SamplePosition ends[kMostRuns + 1];
    bool interior = true;
    for (std::int64_t r = 0; r <= runs; ++r) {
      ends[r] = region.samplePosition(pointAt(std::min(r * run, n)));
      interior = interior && region.insideInterior(ends[r].column, ends[r].row);
    }
    if (!interior) return false;
    region.interiorRuns(ends, runs, run, n, heights);
    heights[n] = region.groundAtSample(ends[runs].column, ends[runs].row);
    return true;
  }

  const TerrainRegion& region;
  const FramePoint antenna;
  const std::int64_t n;
  const double dx, dy;
  const std::int64_t run;
  double* const heights;
};

// The profile for samples of one kind, chosen once for the whole
// profile; goOn as fillProfileWhile's, checking whether it has one.
template <TerrainRegion::SampleKind kind, bool checking>
ProfileRead fillRuns(const TerrainRegion& region, FramePoint antenna, FramePoint mobile,
                     const ProfileLayout& layout, double* heights, ProfileRunCheck goOn,
                     const void* context, std::int64_t probe) {
  const PathRuns<kind> path(region, antenna, mobile, layout, heights);
  const std::int64_t n = path.n, run = path.run;
  ProfileRead read;
  if constexpr (!checking && kind == TerrainRegion::SampleKind::WholeMetres)
    if (path.readInterior()) return read;
  // Past the stop, a segment whose every point lies within the window of
  // a region without voids holds none: nothing more to read.
  const bool voidless = checking && kind == TerrainRegion::SampleKind::WholeMetres &&
                        region.holdsSegment(path.pointAt(0), path.pointAt(n));
  if (voidless && probe >= 0 && probe < n) {
    const std::int64_t i = probe / run * run, end = std::min(i + run, n);
    path.readRun(i, end, path.positionAt(i), path.positionAt(end), true);
    if (!goOn(context, heights, i, end)) {
      read.stopped = true;
      read.stoppedAt = i;
      return read;
    }
  }
  SamplePosition from = path.positionAt(0);
  for (std::int64_t i = 0; i < n; i += run) {
    const std::int64_t end = std::min(i + run, n);
    const SamplePosition to = path.positionAt(end);
    // The window is a rectangle: a run whose ends lie in it lies in it.
    const bool inside = region.insideWindow(from.column, from.row) &&
                        region.insideWindow(to.column, to.row);
    // Past the stop, only a run that may hold a void is read.
    if (!checking || !read.stopped || !inside || kind != TerrainRegion::SampleKind::WholeMetres) {
      if (path.readRun(i, end, from, to, inside))
        for (std::int64_t j = i; j < end; ++j)
          if (std::isnan(heights[j])) {
            read.firstVoid = j;
            return read;
          }
    }
    if (checking && !read.stopped && !goOn(context, heights, i, end)) {
      read.stopped = true;
      read.stoppedAt = i;
      if (voidless) return read;
    }
    from = to;
  }
  const double last = region.groundAtSample(from.column, from.row);
  heights[n] = last;
  if (std::isnan(last)) read.firstVoid = n;
  return read;
}

template <bool checking>
ProfileRead fillByKind(const TerrainRegion& region, FramePoint antenna, FramePoint mobile,
                       const ProfileLayout& layout, double* heights, ProfileRunCheck goOn,
                       const void* context, std::int64_t probe) {
  using Kind = TerrainRegion::SampleKind;
  switch (region.sampleKind()) {
    case Kind::WholeMetres:
      return fillRuns<Kind::WholeMetres, checking>(region, antenna, mobile, layout, heights, goOn,
                                                   context, probe);
    case Kind::WholeMetresWithVoids:
      return fillRuns<Kind::WholeMetresWithVoids, checking>(region, antenna, mobile, layout,
                                                            heights, goOn, context, probe);
    case Kind::Float:
      break;
  }
  return fillRuns<Kind::Float, checking>(region, antenna, mobile, layout, heights, goOn, context,
                                         probe);
}

}  // namespace

std::int64_t fillProfile(const TerrainRegion& region, FramePoint antenna, FramePoint mobile,
                         const ProfileLayout& layout, double* heights) {
  return fillByKind<false>(region, antenna, mobile, layout, heights, nullptr, nullptr, -1)
      .firstVoid;
}

ProfileRead fillProfileWhile(const TerrainRegion& region, FramePoint antenna, FramePoint mobile,
                             const ProfileLayout& layout, double* heights, ProfileRunCheck goOn,
                             const void* context, std::int64_t probe) {
  return fillByKind<true>(region, antenna, mobile, layout, heights, goOn, context, probe);
}

}  // namespace liaison
