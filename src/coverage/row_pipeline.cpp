#include "coverage/row_pipeline.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "coverage/shared_paths.h"

namespace liaison {

namespace {

// The ring of rows that threads compute and the calling thread takes:
// row r lives in slot r % slots while it is computed and taken.  A thread
// is woken only when what it waits for came: the taker by the row it
// waits for, the computing threads waiting for a slot once half the ring
// is free or before the taker itself waits, all of them by the last row
// taken up or a stop.  Waking a thread costs the taker more than a cheap
// row (a map redrawn from kept figures): a thread woken for each slot
// freed made the taker's wakings most of the map's time on many threads.
class RowRing {
 public:
  RowRing(std::uint32_t height, std::size_t width, unsigned threads)
      : height_(height), width_(width), slots_(4 * threads),
        ring_(static_cast<std::size_t>(slots_) * width), held_(slots_, -1) {}

  // A computing thread: rows taken up in turn until none is left.
  void work(unsigned worker, const RowComputer& compute) {
    try {
      for (;;) {
        std::uint32_t row;
        bool last = false;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          // Its slot is free once the row `slots` above it has been taken.
          const auto free = [&] { return stopping_ || nextRow_ >= height_ || nextRow_ < taken_ + slots_; };
          if (!free()) {
            ++slotWaiters_;
            slotFree_.wait(lock, free);
            --slotWaiters_;
          }
          if (stopping_ || nextRow_ >= height_) return;
          row = nextRow_++;
          last = nextRow_ >= height_;
        }
        // No row left: the threads waiting for a slot end.
        if (last) slotFree_.notify_all();
        compute(worker, row, slot(row));
        bool awaited = false;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          held_[row % slots_] = row;
          awaited = takerWaits_ && row == taken_;
        }
        if (awaited) rowDone_.notify_one();
      }
    } catch (...) {
      stop(std::current_exception());
    }
  }

  // The calling thread: each row handed over once computed, top row first.
  void hand(const RowTaker& take) {
    for (std::uint32_t row = 0; row < height_; ++row) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto done = [&] { return stopping_ || held_[row % slots_] == row; };
        if (!done()) {
          // The slots freed since the last waking go to work before the
          // taker sleeps: else it could wait for a row no thread computes.
          if (slotWaiters_ > 0) slotFree_.notify_all();
          takerWaits_ = true;
          rowDone_.wait(lock, done);
          takerWaits_ = false;
        }
        if (stopping_) return;
      }
      take(row, slot(row));
      bool wake = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        taken_ = row + 1;
        const std::uint32_t freed = taken_ + slots_ - std::min(nextRow_, taken_ + slots_);
        wake = slotWaiters_ > 0 && 2 * freed >= slots_;
      }
      if (wake) slotFree_.notify_all();
    }
  }

  // A thread or the taker failed: no more rows; the first exception is
  // thrown again once all are joined.
  void stop(std::exception_ptr error) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = error;
      stopping_ = true;
    }
    rowDone_.notify_all();
    slotFree_.notify_all();
  }

  std::exception_ptr failure() const { return failure_; }

 private:
  Cell* slot(std::uint32_t row) { return &ring_[static_cast<std::size_t>(row % slots_) * width_]; }

  const std::uint32_t height_;
  const std::size_t width_;
  const std::uint32_t slots_;
  std::vector<Cell> ring_;
  std::vector<std::int64_t> held_;  // the row each slot holds, once computed
  std::mutex mutex_;
  std::condition_variable rowDone_;
  std::condition_variable slotFree_;
  std::uint32_t nextRow_ = 0;  // the next row a thread takes up
  std::uint32_t taken_ = 0;    // rows handed over so far; the row the taker waits for
  unsigned slotWaiters_ = 0;   // computing threads waiting for a slot
  bool takerWaits_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
};

// One antenna's power at a cell: its place's path worked at its first
// antenna when others share it (paths), and taken from there by them.
// Inlined into the rows' loops (flattened there).
inline float planePower(const std::vector<SiteAntenna>& antennas, const SharedPaths& paths,
                        std::size_t a, const Mobile& at, const BudgetChoices& choices,
                        std::vector<PlanePath>& places) {
  const SiteAntenna& site = antennas[a];
  const std::uint32_t first = paths.first[a];
  if (first == a && !paths.shared[a]) return linkBudget(site.antenna, site.terms, at, choices).power;
  if (first == a) places[a] = planePath(site.antenna, site.terms, at, choices);
  return planeBudget(site.antenna, site.terms, places[first], at, choices.backHalf).power;
}

// The cells of one row, through the link budget of liaison; with own,
// each antenna's own cells besides (width times the antennas' count, the
// antennas of a cell side by side).  With reach, a cell computes only the
// antennas that reach it.  The inputs of a path-loss model go through
// warnings, when given, those of a shared path once, at its first
// antenna, the earliest of the same inputs.
// Flattened: the link budget has other callers (the budget over the
// ground), and the link-time optimizer, left to itself, then keeps it out
// of this loop, which costs the map a seventh of its time (bench/coverage_bench).
// Instantiated with and without reach, so that a map without it keeps its
// plain loop over the antennas.
template <bool kReach>
[[gnu::flatten]] void computeRow(const std::vector<SiteAntenna>& antennas, const SharedPaths& paths,
                                 const Grid& grid, const CellMobile& mobile,
                                 const BudgetChoices& choices, std::uint32_t row, Cell* cells,
                                 Cell* own, ValidityWarnings* warnings, const ReachIndex* reach) {
  Mobile at;
  at.set(Vector3(0, grid.y(row), mobile.z), mobile.gain, mobile.loss);
  const std::size_t count = antennas.size();
  const Cell beyond{std::numeric_limits<float>::quiet_NaN(), 0, kBeyondReach};
  std::vector<std::uint32_t> found;  // with reach, a cell's antennas
  std::vector<PlanePath> places(count);
  for (std::uint32_t i = 0; i < grid.width; ++i) {
    at.position.x = grid.x[i];
    Cell* const mine = own ? own + std::size_t{i} * count : nullptr;
    Cell cell{beyond.power, 0, 0};
    const auto visit = [&](std::uint32_t a) {
      const float power = planePower(antennas, paths, a, at, choices, places);
      if (warnings && paths.first[a] == a)
        warnings->check(pathLossInputs(antennas[a].antenna, at),
                        (std::uint64_t{row} * grid.width + i) * count + a);
      if (mine) mine[a] = {power, static_cast<std::uint16_t>(std::isfinite(power) ? a + 1 : 0), 0};
      // bestServer's rule on the plane, where no pair is undefined.
      if (beatsBest(power, cell.antenna != 0, cell.power))
        cell = {power, static_cast<std::uint16_t>(a + 1), 0};
    };
    if constexpr (kReach) {
      reach->reaching(at.position.x, at.position.y, found);
      if (mine) std::fill(mine, mine + count, beyond);
      if (found.empty()) cell = beyond;
      for (const std::uint32_t a : found) visit(a);
    } else {
      for (std::uint32_t a = 0; a < count; ++a) visit(a);
    }
    cells[i] = cell;
  }
}

}  // namespace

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
  RowRing ring(height, width, threads);
  std::vector<std::thread> workers;
  try {
    workers.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
      workers.emplace_back([&ring, &compute, i] { ring.work(i, compute); });
    ring.hand(take);
  } catch (...) {
    ring.stop(std::current_exception());
  }
  for (std::thread& worker : workers) worker.join();
  if (ring.failure()) std::rethrow_exception(ring.failure());
}

void computeRows(const std::vector<SiteAntenna>& antennas, const Grid& grid,
                 const CellMobile& mobile, const BudgetChoices& choices, unsigned threads,
                 const RowTaker& take, ValidityWarnings* warnings, bool keepOwn,
                 const ReachIndex* reach) {
  const unsigned workers = std::max(1u, threads);
  // Each thread notes its own warnings; they are merged, earliest first,
  // once every row is done.
  std::vector<ValidityWarnings> found(workers, ValidityWarnings(choices.model));
  const std::size_t width = rowCells(grid.width, keepOwn ? antennas.size() : 0);
  const SharedPaths paths = sharedPaths(antennas);
  pipeRows(grid.height, width, threads, [&](unsigned worker, std::uint32_t row, Cell* cells) {
    ValidityWarnings* const mine = warnings ? &found[worker] : nullptr;
    Cell* const own = keepOwn ? cells + grid.width : nullptr;
    if (reach)
      computeRow<true>(antennas, paths, grid, mobile, choices, row, cells, own, mine, reach);
    else
      computeRow<false>(antennas, paths, grid, mobile, choices, row, cells, own, mine, nullptr);
  }, take);
  if (warnings)
    for (const ValidityWarnings& mine : found) warnings->merge(mine);
}

}  // namespace liaison
