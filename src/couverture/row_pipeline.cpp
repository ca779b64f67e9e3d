#include "couverture/row_pipeline.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace liaison {

void computeRows(const std::vector<SiteAntenna>& antennas, const Grid& grid,
                 const CellMobile& mobile, const BudgetChoices& choices, unsigned threads,
                 const RowTaker& take, ValidityWarnings* warnings) {
  if (threads <= 1) {
    std::vector<Cell> cells(grid.width);
    for (std::uint32_t row = 0; row < grid.height; ++row) {
      computeRow(antennas, grid, mobile, choices, row, cells.data(), warnings);
      take(row, cells.data());
    }
    return;
  }
  // Row r lives in slot r % slots while it is computed and taken.
  const std::uint32_t slots = 4 * threads;
  std::vector<Cell> ring(static_cast<std::size_t>(slots) * grid.width);
  std::vector<std::int64_t> held(slots, -1);  // the row each slot holds, once computed
  std::mutex mutex;
  std::condition_variable rowDone;
  std::condition_variable slotFree;
  std::uint32_t nextRow = 0;  // the next row a thread takes up
  std::uint32_t taken = 0;    // rows handed over so far

  // Each thread notes its own warnings; they are merged, earliest first,
  // once every row is done.
  std::vector<ValidityWarnings> found(threads, ValidityWarnings(choices.model));
  auto work = [&](ValidityWarnings* mine) {
    for (;;) {
      std::uint32_t row;
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (nextRow >= grid.height) return;
        row = nextRow++;
        // Its slot is free once the row `slots` above it has been taken.
        slotFree.wait(lock, [&] { return row < taken + slots; });
      }
      Cell* cells = &ring[static_cast<std::size_t>(row % slots) * grid.width];
      computeRow(antennas, grid, mobile, choices, row, cells, warnings ? mine : nullptr);
      {
        std::lock_guard<std::mutex> lock(mutex);
        held[row % slots] = row;
      }
      rowDone.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads; ++i) workers.emplace_back(work, &found[i]);
  for (std::uint32_t row = 0; row < grid.height; ++row) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      rowDone.wait(lock, [&] { return held[row % slots] == row; });
    }
    take(row, &ring[static_cast<std::size_t>(row % slots) * grid.width]);
    {
      std::lock_guard<std::mutex> lock(mutex);
      taken = row + 1;
    }
    slotFree.notify_all();
  }
  for (std::thread& worker : workers) worker.join();
  if (warnings)
    for (const ValidityWarnings& mine : found) warnings->merge(mine);
}

}  // namespace liaison
