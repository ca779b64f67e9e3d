// The profile of a path: the ground at points equally spaced on the
// straight frame segment from the antenna to the mobile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "terrain/dem.h"
#include "terrain/frame.h"

namespace liaison {

// More points than a map's cell could ever need; a longer profile is a
// mistaken step.
inline constexpr std::int64_t kMostProfilePoints = 10'000'000;

// The fewest intervals of a path of some length: a path shorter than ten
// steps is worked on ten equal ones, so that a path near a mast has inner
// points for the line of sight and Deygout's edges, and the two intervals
// and more that ITM asks for, over the same ground as a longer one.
inline constexpr std::int64_t kFewestProfileIntervals = 10;

struct ProfileLayout {
  std::int64_t intervals = 0;  // n: the profile has n + 1 points
  double lengthM = 0;          // the frame distance between the ends
  double spacingM = 0;         // lengthM / n
};

// n the smallest count (at least kFewestProfileIntervals) whose spacing
// is at most stepM, 1 for a path of no length (one point twice: it has
// no profile to work, and is in sight); nothing, with the reason, for a step that is not a positive number or
// more than kMostProfilePoints points.
std::optional<ProfileLayout> profileLayout(FramePoint antenna, FramePoint mobile, double stepM,
                                           std::string& problem);

// The ground heights (m) of the n + 1 points into heights[0..n], which
// the caller provides (no allocation); the index of the first void (NaN
// there; later points may or may not be written), or -1 when every point
// has ground.  A point outside the region reads as a void: the caller's
// region holds both ends.  Reads only: any number of threads may fill
// profiles from one region at once.
std::int64_t fillProfile(const TerrainRegion& region, FramePoint antenna, FramePoint mobile,
                         const ProfileLayout& layout, double* heights);

// What fillProfileWhile read: the first void as fillProfile answers it,
// and whether the check stopped the reading.
struct ProfileRead {
  std::int64_t firstVoid = -1;
  bool stopped = false;
  std::int64_t stoppedAt = -1;  // the first point of the run that stopped it
};

// Asked with heights[first..end-1] as soon as they are read; false stops
// the reading.
using ProfileRunCheck = bool (*)(const void* context, const double* heights, std::int64_t first,
                                 std::int64_t end);

// fillProfile, handing each run of points (in order, at most a lattice
// step long, together covering 0..n-1) to goOn before the next is read,
// for a caller that may know its answer before the end.  Once goOn says
// no, the heights are read no further except where they might hold a
// void (a region with voids, a run not within the window), so that
// firstVoid is fillProfile's answer all the same; the heights past the
// run that stopped are then not all written.  The run of point probe (if
// within 0..n-1) goes to goOn first, where a region without voids holds
// the whole segment: read as in its turn, to the same heights, for a
// caller that knows where a neighbouring path stopped.
ProfileRead fillProfileWhile(const TerrainRegion& region, FramePoint antenna, FramePoint mobile,
                             const ProfileLayout& layout, double* heights, ProfileRunCheck goOn,
                             const void* context, std::int64_t probe = -1);

}  // namespace liaison
