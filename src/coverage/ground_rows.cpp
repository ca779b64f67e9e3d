#include "coverage/ground_rows.h"

#include <algorithm>
#include <limits>

namespace liaison {

namespace {

void computeRow(const GroundMap& map, const Grid& grid, const CellMobile& mobile, std::uint32_t row,
                Cell* cells, std::vector<double>& buffer, ValidityWarnings* warnings,
                UndefinedPaths& undefined) {
  Mobile at;
  at.set(Vector3(0, grid.y(row), mobile.z), mobile.gain, mobile.loss);
  const std::size_t count = map.antennas.size();
  // Where each antenna's path to the cell before was blocked: the
  // neighbour's obstacle most often hides this cell too.
  std::vector<double> blockedAtM(map.visibility ? count : 0, -1.0);
  for (std::uint32_t i = 0; i < grid.width; ++i) {
    at.position.x = grid.x[i];
    Cell cell{std::numeric_limits<float>::quiet_NaN(), 0, 0};
    bool seen = false;
    for (std::size_t a = 0; a < count; ++a) {
      const GroundPair pair =
          groundPair(*map.ground, map.antennas[a], at, map.request, buffer, warnings,
                     (std::uint64_t{row} * grid.width + i) * count + a,
                     map.visibility ? blockedAtM[a] : -1);
      if (map.visibility) blockedAtM[a] = pair.blockedAtM;
      undefined.note(pair, a);
      if (cell.undefined == 0) cell.undefined = static_cast<std::uint8_t>(pair.undefined);
      if (map.visibility) {
        if (!pair.profiled || seen) continue;
        if (pair.lineOfSight) {
          cell.power = 1;
          cell.antenna = static_cast<std::uint16_t>(a + 1);
          seen = true;
        } else if (cell.antenna == 0) {
          cell.power = 0;
          cell.antenna = static_cast<std::uint16_t>(a + 1);
        }
      } else if (beatsBest(pair.budget.power, cell.antenna != 0, cell.power)) {
        cell.power = pair.budget.power;
        cell.antenna = static_cast<std::uint16_t>(a + 1);
      }
    }
    if (cell.antenna != 0 && cell.undefined != 0) {
      // The value of the others: counted, the cell itself defined.
      undefined.noteServedWithout();
      cell.undefined = 0;
    }
    cells[i] = cell;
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
                       UndefinedPaths& undefined) {
  const unsigned workers = std::max(1u, threads);
  // Each thread its profile buffer, its warnings and its undefined paths,
  // merged once every row is done.
  std::vector<std::vector<double>> buffers(workers, std::vector<double>(map.longestProfile));
  const PathLossModel model = map.request.choices.model;
  std::vector<ValidityWarnings> found(workers, ValidityWarnings(model));
  std::vector<UndefinedPaths> paths(workers);
  pipeRows(grid.height, grid.width, threads, [&](unsigned worker, std::uint32_t row, Cell* cells) {
    computeRow(map, grid, mobile, row, cells, buffers[worker], warnings ? &found[worker] : nullptr,
               paths[worker]);
  }, take);
  for (unsigned w = 0; w < workers; ++w) {
    if (warnings) warnings->merge(found[w]);
    undefined.merge(paths[w]);
  }
}

}  // namespace liaison
