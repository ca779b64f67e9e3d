#include "session/zone_on_ground.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "console/format.h"

namespace liaison {

namespace {

// The region the map reads is its cells' centres widened by 1 m; twice
// that keeps a cut zone's centres clear of its edge.
constexpr double kCentresMarginKm = 0.002;
// Points along each side of a box tested against the DEM: its sides are
// curves in the frame, but gentle ones over a map's width.
constexpr int kSidePoints = 64;
// The extent a refusal gives, to 10 m, found first to a few hundredths
// of the DEM's span.
constexpr double kExtentStepKm = 0.01;
constexpr double kCoarseSteps = 256;

// The cells of a zone kept, by their columns and rows, each side moved
// in by whole cells.
struct CellRange {
  std::int64_t west = 0, east = 0;    // columns, east included
  std::int64_t north = 0, south = 0;  // rows from the top, south included
  bool empty() const { return west > east || north > south; }
};

struct Lattice {
  double xMin, yMax, step;
  double x(std::int64_t column) const { return xMin + (static_cast<double>(column) + 0.5) * step; }
  double y(std::int64_t row) const { return yMax - (static_cast<double>(row) + 0.5) * step; }
};

// The range shrunk, a cell at a time, until the box of its centres (with
// the margin) lies within the DEM: the side with the most points outside
// moves first, since a side wholly outside takes the ends of its two
// neighbours out with it.
CellRange shrinkInto(const Dem& dem, const Frame& frame, const CrsTransform& toDem,
                     const Lattice& lattice, CellRange cells) {
  while (!cells.empty()) {
    const double west = lattice.x(cells.west) - kCentresMarginKm;
    const double east = lattice.x(cells.east) + kCentresMarginKm;
    const double north = lattice.y(cells.north) + kCentresMarginKm;
    const double south = lattice.y(cells.south) - kCentresMarginKm;
    std::vector<FramePoint> points;
    for (int i = 0; i <= kSidePoints; ++i) {
      const double t = static_cast<double>(i) / kSidePoints;
      const double x = west + t * (east - west), y = south + t * (north - south);
      points.push_back({west, y});
      points.push_back({east, y});
      points.push_back({x, north});
      points.push_back({x, south});
    }
    const std::vector<bool> outside = dem.outsideEach(frame, points, &toDem);
    int counts[4] = {0, 0, 0, 0};  // west, east, north, south
    for (std::size_t k = 0; k < outside.size(); ++k)
      if (outside[k]) ++counts[k % 4];
    const int worst = static_cast<int>(std::max_element(counts, counts + 4) - counts);
    if (counts[worst] == 0) break;
    if (worst == 0) ++cells.west;
    if (worst == 1) --cells.east;
    if (worst == 2) ++cells.north;
    if (worst == 3) --cells.south;
  }
  return cells;
}

// The cells of lattice within the box (the DEM's outer box), to start from.
CellRange within(const Lattice& lattice, std::int64_t columns, std::int64_t rows,
                 const FrameBox& box) {
  const auto first = [&](double from, double edge) {
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil((edge - from) / lattice.step - 0.5)));
  };
  CellRange cells{0, columns - 1, 0, rows - 1};
  cells.west = std::max(cells.west, first(lattice.xMin, box.xMin));
  cells.north = std::max(cells.north, first(-lattice.yMax, -box.yMax));
  const auto last = [&](double from, double edge, std::int64_t count) {
    return std::min<std::int64_t>(
        count - 1, static_cast<std::int64_t>(std::floor((edge - from) / lattice.step - 0.5)));
  };
  cells.east = last(lattice.xMin, box.xMax, columns);
  cells.south = last(-lattice.yMax, -box.yMin, rows);
  return cells;
}

std::int64_t cellsAlong(double span, double step) {
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::llround(span / step)));
}

}  // namespace

std::optional<Zone> zoneOnGround(const Dem& dem, const Frame& frame, const CrsTransform& toDem,
                                 const Zone& zone, double step) {
  std::string reason;
  const std::optional<Grid> grid = makeGrid(zone, step, reason);
  const std::optional<FrameBox> outer = dem.extentIn(frame);
  if (!grid || !outer) return std::nullopt;
  const Lattice lattice{zone.xMin, zone.yMax, step};
  const CellRange all{0, grid->width - 1, 0, grid->height - 1};
  const CellRange cells =
      shrinkInto(dem, frame, toDem, lattice, within(lattice, grid->width, grid->height, *outer));
  if (cells.empty()) return std::nullopt;
  if (cells.west == all.west && cells.east == all.east && cells.north == all.north &&
      cells.south == all.south)
    return zone;
  // The edges of the cells kept, as the lattice places them.
  return Zone{zone.xMin + static_cast<double>(cells.west) * step,
              zone.xMin + static_cast<double>(cells.east + 1) * step,
              zone.yMax - static_cast<double>(cells.south + 1) * step,
              zone.yMax - static_cast<double>(cells.north) * step};
}

std::optional<std::string> groundExtentText(const Dem& dem, const Frame& frame,
                                            const CrsTransform& toDem) {
  const std::optional<FrameBox> outer = dem.extentIn(frame);
  if (!outer) return std::nullopt;
  // First on a coarse lattice, a few hundred steps across, then on the
  // fine one from a coarse step beyond it: a wide DEM's curved edges may
  // lie far within its outer box.
  const double span = std::max(outer->xMax - outer->xMin, outer->yMax - outer->yMin);
  const double coarseStep = std::max(kExtentStepKm, span / kCoarseSteps);
  const Lattice coarse{outer->xMin, outer->yMax, coarseStep};
  const CellRange rough = shrinkInto(
      dem, frame, toDem, coarse,
      CellRange{0, cellsAlong(outer->xMax - outer->xMin, coarseStep) - 1, 0,
                cellsAlong(outer->yMax - outer->yMin, coarseStep) - 1});
  if (rough.empty()) return std::nullopt;
  const Lattice lattice{outer->xMin, outer->yMax, kExtentStepKm};
  const std::int64_t columns = cellsAlong(outer->xMax - outer->xMin, kExtentStepKm);
  const std::int64_t rows = cellsAlong(outer->yMax - outer->yMin, kExtentStepKm);
  const FrameBox start{coarse.x(rough.west) - coarseStep, coarse.x(rough.east) + coarseStep,
                       coarse.y(rough.south) - coarseStep, coarse.y(rough.north) + coarseStep};
  const CellRange cells =
      shrinkInto(dem, frame, toDem, lattice, within(lattice, columns, rows, start));
  if (cells.empty()) return std::nullopt;
  const double scale = 1 / kExtentStepKm;
  const auto inwardsUp = [&](double km) { return std::ceil(km * scale) / scale + 0.0; };
  const auto inwardsDown = [&](double km) { return std::floor(km * scale) / scale + 0.0; };
  return format(" ; etendue du MNT : x de %g a %g km, y de %g a %g km",
                inwardsUp(lattice.x(cells.west)), inwardsDown(lattice.x(cells.east)),
                inwardsUp(lattice.y(cells.south)), inwardsDown(lattice.y(cells.north)));
}

}  // namespace liaison
