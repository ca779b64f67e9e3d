// The rows of a map computed on several threads and handed over in order,
// through a ring of a few rows: memory grows with the map's width only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "coverage/grid.h"
#include "coverage/reach_index.h"

namespace liaison {

using RowTaker = std::function<void(std::uint32_t row, const Cell* cells)>;

// With one thread, each row is computed and taken in turn on the calling
// thread; with more, that many threads compute while the calling thread
// takes the rows, top row first.  The cells are the same either way.  An
// exception of a computing thread, of the taker, or of a thread that
// cannot start ends the others, which are joined, and is thrown again on
// the calling thread.
// With keepOwn, each antenna's own cells follow the row's width cells, the
// antennas of a cell side by side (see bestServer).  With reach, a cell
// computes only the antennas that reach it; one none reaches is undefined
// for kBeyondReach, and so is an antenna's own cell beyond its reach.
void computeRows(const std::vector<SiteAntenna>& antennas, const Grid& grid,
                 const CellMobile& mobile, const BudgetChoices& choices, unsigned threads,
                 const RowTaker& take, ValidityWarnings* warnings, bool keepOwn = false,
                 const ReachIndex* reach = nullptr);

// The cells a row hands over: width, and width for each antenna whose own
// cells are kept.
inline std::size_t rowCells(std::uint32_t width, std::size_t keptAntennas) {
  return std::size_t{width} * (1 + keptAntennas);
}

// The pipeline for any computation of a row: compute(worker, row, cells)
// fills the width cells of a row, worker being the thread's index from 0.
using RowComputer = std::function<void(unsigned worker, std::uint32_t row, Cell* cells)>;
void pipeRows(std::uint32_t height, std::size_t width, unsigned threads,
              const RowComputer& compute, const RowTaker& take);

}  // namespace liaison
