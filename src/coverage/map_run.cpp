/*
 * Runs a whole coverage map: chooses the grid, has its rows computed by the given computer, over
 * the ground or on the plane, and passes each row through one taker that classes and tallies the
 * cells before the caller's own taker gets them. The taker writes the tally straight into the
 * result, so what was counted stands when a run stops early. A cancel leaves the taker as an
 * exception, which crosses the row computation to runMap and becomes a flag there.
 */
#include "coverage/map_run.h"

#include <algorithm>
#include <system_error>

#include "coverage/classes.h"
#include "coverage/reach_index.h"
#include "coverage/row_pipeline.h"

namespace liaison {

namespace {

// Thrown by the taker to end the pipeline between two rows.
struct Cancelled {};

void count(MapTally& tally, const Cell& cell, bool covered) {
  ++tally.cells;
  if (beyondReach(cell)) {
    ++tally.beyondReach;
    return;
  }
  // A cell without a server leaves here, so its power, which may be NaN, never reaches lowest and
  // highest.
  if (cell.antenna == 0) {
    ++tally.undefined;
    if (cell.undefined == static_cast<std::uint8_t>(PairUndefined::Void)) ++tally.voidCells;
    if (cell.undefined == static_cast<std::uint8_t>(PairUndefined::Model)) ++tally.modelCells;
    return;
  }
  tally.lowest = std::min(tally.lowest, cell.power);
  tally.highest = std::max(tally.highest, cell.power);
  if (covered) {
    ++tally.covered;
    // Antennas are numbered from 1, 0 meaning none: antenna 3 counts in coveredBy[2].
    ++tally.coveredBy[cell.antenna - 1u];
  }
}

// The rows' classes and tally, then the caller's taker.
class Taker {
 public:
  Taker(const MapRequest& request, const Grid& grid, const MapRowTaker& take,
        const MapControl& control, MapTally& tally)
      : request_(request), grid_(grid), take_(take), control_(control), tally_(tally),
        classes_(grid.width), visibility_(mapVisibility(request)) {
    tally_.coveredBy.assign(request.antennas->size(), 0);
  }

  void operator()(std::uint32_t index, const Cell* cells) {
    // Looked at before the row is counted, so the tally holds whole rows only.
    if (control_.cancel && control_.cancel->load()) throw Cancelled{};
    for (std::uint32_t i = 0; i < grid_.width; ++i) {
      const Cell& cell = cells[i];
      classes_[i] = static_cast<std::uint8_t>(
          beyondReach(cell)
              ? kBeyondReachClass
              : cellClass(cell.power, cell.antenna != 0, request_.threshold, visibility_));
      count(tally_, cell, coveredClass(classes_[i]));
    }
    // With keepOwn the own cells start right after the row's: for a width of 100, at cells + 100.
    // The classes are overwritten by the next row, so a taker that needs them later must copy
    // them.
    take_({index, cells, classes_.data(), request_.keepOwn ? cells + grid_.width : nullptr});
    if (control_.progress) control_.progress(index + 1u);
  }

 private:
  const MapRequest& request_;
  const Grid& grid_;
  const MapRowTaker& take_;
  const MapControl& control_;
  MapTally& tally_;
  std::vector<std::uint8_t> classes_;
  bool visibility_;
};

}  // namespace

std::optional<Grid> mapGrid(const MapRequest& request, std::string& reason) {
  if (request.coarser <= 1) return request.grid;
  return makeGrid(request.grid.zone, request.grid.step * request.coarser, reason);
}

MapResult runMap(const MapRequest& request, const MapRowTaker& take, const MapControl& control,
                 const MapRowsComputer& rows) {
  MapResult result(request.choices.model);
  const std::optional<Grid> grid = mapGrid(request, result.gridProblem);
  if (!grid) return result;
  ValidityWarnings* const checking =
      request.choices.model == PathLossModel::FreeSpace ? nullptr : &result.warnings;
  const RowTaker taker = Taker(request, *grid, take, control, result.tally);
  std::optional<ReachIndex> index;
  // A given computer is not handed the index, so none is built for it.
  if (request.reach > 0 && !rows) index.emplace(*request.antennas, request.reach, *grid);
  const ReachIndex* const reach = index ? &*index : nullptr;
  try {
    if (rows)
      rows(*grid, taker, result.undefined);
    else if (request.ground)
      computeGroundRows(*request.ground, *grid, request.mobile, request.threads, taker, checking,
                        result.undefined, request.keepOwn, reach);
    else
      computeRows(*request.antennas, *grid, request.mobile, request.choices, request.threads,
                  taker, checking, request.keepOwn, reach);
  } catch (const Cancelled&) {
    result.cancelled = true;
  } catch (const std::system_error& error) {
    // No thread could start (a limit on threads or on memory).
    result.threadFailure = error.what();
  }
  return result;
}

}  // namespace liaison
