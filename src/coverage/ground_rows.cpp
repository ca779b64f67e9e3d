#include "coverage/ground_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "coverage/shared_paths.h"

namespace liaison {

namespace {

// A pair's own cell: its budget's power, or under visibility 1 seen, 0
// hidden, NaN without a profile.
Cell ownCell(const GroundPair& pair, bool visibility, std::size_t a) {
  float value = pair.budget.power;
  if (visibility)
    value = !pair.profiled ? std::numeric_limits<float>::quiet_NaN() : pair.lineOfSight ? 1.0f : 0.0f;
  const bool defined = visibility ? pair.profiled : std::isfinite(value);
  return {value, static_cast<std::uint16_t>(defined ? a + 1 : 0),
          static_cast<std::uint8_t>(pair.undefined)};
}

// A thread's room for its rows, sized once: the profile, and each
// antenna's pair at the cell.
struct RowScratch {
  std::vector<double> profile;
  std::vector<GroundPair> pairs;
};

// Antenna a's pair at a cell, into firsts[a]: worked when a is the first
// of its place (paths), taken from the first's pair otherwise.  Along a
// row of line of sight, blockedAtM holds where each first's path to the
// cell before was blocked: the neighbour's obstacle most often hides this
// cell too.
const GroundPair& cellPair(const GroundMap& map, const SharedPaths& paths, std::size_t a,
                           const Mobile& at, std::vector<double>& buffer,
                           ValidityWarnings* warnings, std::uint64_t order,
                           std::vector<double>& blockedAtM, std::vector<GroundPair>& firsts) {
  const std::uint32_t first = paths.first[a];
  if (first != a) {
    firsts[a] = sharedPair(firsts[first], map.antennas[a], at, map.request);
    return firsts[a];
  }
  firsts[a] = groundPair(*map.ground, map.antennas[a], at, map.request, buffer, warnings, order,
                         map.visibility ? blockedAtM[a] : -1);
  if (map.visibility) blockedAtM[a] = firsts[a].blockedAtM;
  return firsts[a];
}

// own: the row's own cells, the antennas of a cell side by side, when
// kept; otherwise a cell's, in turn, those it visits side by side, their
// best server's number then the antenna's.  With reach, a cell computes
// only the antennas that reach it.
void computeRow(const GroundMap& map, const SharedPaths& paths, const Grid& grid,
                const CellMobile& mobile, std::uint32_t row, Cell* cells, Cell* own,
                RowScratch& scratch, ValidityWarnings* warnings, UndefinedPaths& undefined,
                const ReachIndex* reach) {
  Mobile at;
  at.set(Vector3(0, grid.y(row), mobile.z), mobile.gain, mobile.loss);
  const std::size_t count = map.antennas.size();
  const Cell beyond{std::numeric_limits<float>::quiet_NaN(), 0, kBeyondReach};
  std::vector<double> blockedAtM(map.visibility ? count : 0, -1.0);
  std::vector<Cell> one(own ? 0 : count);
  CellAntennas visiting(count, reach);
  for (std::uint32_t i = 0; i < grid.width; ++i) {
    at.position.x = grid.x[i];
    const std::span<const std::uint32_t> visited = visiting.at(at.position.x, at.position.y);
    Cell* const mine = own ? own + std::size_t{i} * count : one.data();
    if (own && reach) std::fill(mine, mine + count, beyond);
    for (std::size_t k = 0; k < visited.size(); ++k) {
      const std::size_t a = visited[k];
      const GroundPair& pair = cellPair(map, paths, a, at, scratch.profile, warnings,
                                        (std::uint64_t{row} * grid.width + i) * count + a,
                                        blockedAtM, scratch.pairs);
      undefined.note(pair, a);
      mine[own ? a : k] = ownCell(pair, map.visibility, a);
    }
    bool servedWithout = false;
    Cell cell = reach && visited.empty()
                    ? beyond
                    : bestServer(mine, own ? count : visited.size(), map.visibility, servedWithout);
    if (!own && cell.antenna != 0) cell.antenna = mine[cell.antenna - 1u].antenna;
    cells[i] = cell;
    if (servedWithout) undefined.noteServedWithout();
  }
}

}  // namespace

std::optional<std::size_t> longestProfile(const Ground& ground,
                                          const std::vector<SiteAntenna>& antennas,
                                          const Zone& zone, std::string& problem) {
  std::size_t longest = 0;
  for (const SiteAntenna& site : antennas)
    for (const FramePoint corner : {FramePoint{zone.xMin, zone.yMin}, FramePoint{zone.xMin, zone.yMax},
                                    FramePoint{zone.xMax, zone.yMin}, FramePoint{zone.xMax, zone.yMax}}) {
      const std::optional<ProfileLayout> layout = pairLayout(ground, site.antenna, corner, problem);
      if (!layout) return std::nullopt;
      // A cell's centre is within the zone; one more point for the
      // rounding of the count.
      longest = std::max(longest, static_cast<std::size_t>(layout->intervals + 2));
    }
  return longest;
}

void computeGroundRows(const GroundMap& map, const Grid& grid, const CellMobile& mobile,
                       unsigned threads, const RowTaker& take, ValidityWarnings* warnings,
                       UndefinedPaths& undefined, bool keepOwn, const ReachIndex* reach) {
  const unsigned workers = std::max(1u, threads);
  // Each thread its profile buffer and pairs, its warnings and its
  // undefined paths, merged once every row is done.
  std::vector<RowScratch> scratch(
      workers, {std::vector<double>(map.longestProfile), std::vector<GroundPair>(map.antennas.size())});
  const PathLossModel model = map.request.choices.model;
  std::vector<ValidityWarnings> found(workers, ValidityWarnings(model));
  std::vector<UndefinedPaths> paths(workers);
  const std::size_t count = map.antennas.size();
  const SharedPaths shared = sharedPaths(map.antennas);
  pipeRows(grid.height, rowCells(grid.width, keepOwn ? count : 0), threads,
           [&](unsigned worker, std::uint32_t row, Cell* cells) {
    Cell* const own = keepOwn ? cells + grid.width : nullptr;
    ValidityWarnings* const mine = warnings ? &found[worker] : nullptr;
    computeRow(map, shared, grid, mobile, row, cells, own, scratch[worker], mine, paths[worker],
               reach);
  }, take);
  for (unsigned w = 0; w < workers; ++w) {
    if (warnings) warnings->merge(found[w]);
    undefined.merge(paths[w]);
  }
}

}  // namespace liaison
