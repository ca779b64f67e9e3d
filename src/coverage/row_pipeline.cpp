#include "coverage/row_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace liaison {

void pipeRows(std::uint32_t height, std::size_t width, unsigned threads,
              const RowComputer& compute, const RowTaker& take) {
  if (threads <= 1) {
    std::vector<Cell> cells(width);
    for (std::uint32_t row = 0; row < height; ++row) {
      compute(0, row, cells.data());
      take(row, cells.data());
    }
    return;
  }
  // Row r lives in slot r % slots while it is computed and taken.
  const std::uint32_t slots = 4 * threads;
  std::vector<Cell> ring(static_cast<std::size_t>(slots) * width);
  std::vector<std::int64_t> held(slots, -1);  // the row each slot holds, once computed
  std::mutex mutex;
  std::condition_variable rowDone;
  std::condition_variable slotFree;
  std::uint32_t nextRow = 0;  // the next row a thread takes up
  std::uint32_t taken = 0;    // rows handed over so far
  bool stopping = false;      // a thread or the taker failed: no more rows
  std::exception_ptr failure; // the first exception, thrown again once all are joined

  auto stop = [&](std::exception_ptr error) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!failure) failure = error;
      stopping = true;
    }
    rowDone.notify_all();
    slotFree.notify_all();
  };
  auto work = [&](unsigned worker) {
    try {
      for (;;) {
        std::uint32_t row;
        {
          std::unique_lock<std::mutex> lock(mutex);
          // Its slot is free once the row `slots` above it has been taken.
          slotFree.wait(lock, [&] { return stopping || nextRow >= height || nextRow < taken + slots; });
          if (stopping || nextRow >= height) return;
          row = nextRow++;
        }
        Cell* cells = &ring[static_cast<std::size_t>(row % slots) * width];
        compute(worker, row, cells);
        {
          std::lock_guard<std::mutex> lock(mutex);
          held[row % slots] = row;
        }
        rowDone.notify_all();
      }
    } catch (...) {
      stop(std::current_exception());
    }
  };
  std::vector<std::thread> workers;
  try {
    workers.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) workers.emplace_back(work, i);
    for (std::uint32_t row = 0; row < height; ++row) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        rowDone.wait(lock, [&] { return stopping || held[row % slots] == row; });
        if (stopping) break;
      }
      take(row, &ring[static_cast<std::size_t>(row % slots) * width]);
      {
        std::lock_guard<std::mutex> lock(mutex);
        taken = row + 1;
      }
      slotFree.notify_all();
    }
  } catch (...) {
    stop(std::current_exception());
  }
  for (std::thread& worker : workers) worker.join();
  if (failure) std::rethrow_exception(failure);
}

void computeRows(const std::vector<SiteAntenna>& antennas, const Grid& grid,
                 const CellMobile& mobile, const BudgetChoices& choices, unsigned threads,
                 const RowTaker& take, ValidityWarnings* warnings, bool keepOwn) {
  const unsigned workers = std::max(1u, threads);
  // Each thread notes its own warnings; they are merged, earliest first,
  // once every row is done.
  std::vector<ValidityWarnings> found(workers, ValidityWarnings(choices.model));
  const std::size_t width = rowCells(grid.width, keepOwn ? antennas.size() : 0);
  pipeRows(grid.height, width, threads, [&](unsigned worker, std::uint32_t row, Cell* cells) {
    ValidityWarnings* const mine = warnings ? &found[worker] : nullptr;
    if (keepOwn)
      computeAntennaRow(antennas, grid, mobile, choices, row, cells, cells + grid.width, mine);
    else
      computeRow(antennas, grid, mobile, choices, row, cells, mine);
  }, take);
  if (warnings)
    for (const ValidityWarnings& mine : found) warnings->merge(mine);
}

}  // namespace liaison
