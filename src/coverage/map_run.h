// A coverage map as a value: a request computed row by row, in order,
// into whatever takes the rows (a command's writers, a raster in memory),
// the summary's tally and the warnings given back.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "coverage/grid.h"
#include "coverage/ground_rows.h"

namespace liaison {

struct MapRequest {
  const std::vector<SiteAntenna>* antennas = nullptr;  // the caller's, for the run
  Grid grid;
  CellMobile mobile;
  BudgetChoices choices;       // the model and the back-half rule
  // Over the ground: its antennas, the pairs' request and line of sight
  // or not; none on the plane.  Its ground should hold the cells' centres
  // of the grid the run uses (mapGrid): a cell beyond it is undefined, as
  // over a void.
  const GroundMap* ground = nullptr;
  double threshold = -100;     // dBm, "covered" at or above it
  unsigned threads = 1;
  // A preview: the same zone at coarser times the step.
  std::uint32_t coarser = 1;
  // Each antenna's own cells handed over beside the best server's: the
  // rows then hold the antennas' count times more cells.
  bool keepOwn = false;
  // km, when above 0: the horizontal distance beyond which an antenna
  // computes nothing (its own cell there undefined for kBeyondReach); a
  // cell none reaches is "hors de portee", counted apart.
  double reach = 0;
};

// Whether the cells show line of sight rather than power.
inline bool mapVisibility(const MapRequest& request) {
  return request.ground && request.ground->visibility;
}

// The grid the run computes: the request's, or the coarser one of its
// zone; nothing, with the reason, when that gives no grid.
std::optional<Grid> mapGrid(const MapRequest& request, std::string& reason);

struct MapRow {
  std::uint32_t index = 0;            // from 0, the top row
  const Cell* cells = nullptr;        // the grid's width
  const std::uint8_t* classes = nullptr;  // each cell's colour class
  // With keepOwn, the antennas' own cells, those of a cell side by side
  // (see bestServer); none otherwise.
  const Cell* own = nullptr;
};
using MapRowTaker = std::function<void(const MapRow& row)>;

// What the summary counts.
struct MapTally {
  std::uint64_t cells = 0;
  std::uint64_t undefined = 0;   // not counting those beyond reach
  std::uint64_t beyondReach = 0; // cells no antenna reaches
  std::uint64_t covered = 0;
  std::vector<std::uint64_t> coveredBy;  // per antenna, as best server
  float lowest = std::numeric_limits<float>::infinity();
  float highest = -std::numeric_limits<float>::infinity();
  std::uint64_t voidCells = 0;   // undefined cells with a void on a path
  std::uint64_t modelCells = 0;  // undefined cells where the model gave no value
};

struct MapControl {
  // Called with the rows taken so far, after each row.
  std::function<void(std::uint32_t rows)> progress;
  // Looked at before each row is taken: once set, the run returns.
  const std::atomic<bool>* cancel = nullptr;
};

struct MapResult {
  explicit MapResult(PathLossModel model) : warnings(model) {}
  bool cancelled = false;    // some rows were never taken
  std::string threadFailure; // no thread could start: why; the rows then not all taken
  std::string gridProblem;   // the request gives no grid (mapGrid): why; no row taken
  MapTally tally;
  ValidityWarnings warnings;  // of an empirical model's inputs
  UndefinedPaths undefined;   // over the ground, the pairs without a value
};

// How a run's rows are computed when not by computeRows or
// computeGroundRows (a cache of the antennas' figures): every row of
// grid through take, as those do, the undefined paths into undefined.
using MapRowsComputer =
    std::function<void(const Grid& grid, const RowTaker& take, UndefinedPaths& undefined)>;

// Every row of mapGrid's grid through take, top row first; an exception
// of take ends the run and is thrown again.  With rows, they compute the
// cells (and the empirical models' warnings are not looked for).
// With reach, the antennas near each cell are found through a
// ReachIndex built once for the run.
MapResult runMap(const MapRequest& request, const MapRowTaker& take,
                 const MapControl& control = {}, const MapRowsComputer& rows = {});

}  // namespace liaison
