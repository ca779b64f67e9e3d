// Which antennas reach a point: those whose horizontal distance to it is
// at most the reach, found through a uniform grid of bins built once for
// a map's cells, so that a cell looks at the antennas near it only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "coverage/grid.h"

namespace liaison {

// A cell's reason for being undefined when no antenna reaches it, in
// Cell::undefined beside the PairUndefined reasons (0, 1 and 2).
inline constexpr std::uint8_t kBeyondReach = 3;

// Whether no antenna reaches a map's cell.
inline bool beyondReach(const Cell& cell) {
  return cell.antenna == 0 && cell.undefined == kBeyondReach;
}

// Whether a point at horizontal distance (dx, dy) km from an antenna is
// within reachKm of it.
inline bool withinReach(double dx, double dy, double reachKm) {
  return dx * dx + dy * dy <= reachKm * reachKm;
}

class ReachIndex {
 public:
  // For the cells' centres of grid; reachKm a finite number above 0.
  ReachIndex(const std::vector<SiteAntenna>& antennas, double reachKm, const Grid& grid);

  // The antennas whose reach may hold (x, y), a point of the grid's
  // cells, in their order: every one that does, and a few that do not.
  std::span<const std::uint32_t> near(double x, double y) const;

  // The antennas that reach (x, y), in their order, into found.
  void reaching(double x, double y, std::vector<std::uint32_t>& found) const;

  double reach() const { return reach_; }

 private:
  std::size_t binOf(double x, double y) const;

  std::vector<double> x_, y_;  // the antennas' positions, km
  double reach_;
  double side_ = 1;            // km, a bin's side, at least the reach
  double xMin_ = 0, yMin_ = 0; // the corner of bin 0, the lowest cells' centres
  std::int64_t columns_ = 1, rows_ = 1;
  // Bin b's antennas (those of its own bin and of its eight neighbours):
  // antennas_[start_[b]] up to antennas_[start_[b + 1]], ascending.
  std::vector<std::size_t> start_;
  std::vector<std::uint32_t> antennas_;
};

// The antennas a map's cell visits, in their order: every one without an
// index, those that reach the cell with one.  One per thread.
class CellAntennas {
 public:
  CellAntennas(std::size_t count, const ReachIndex* reach);
  std::span<const std::uint32_t> at(double x, double y) {
    if (!reach_) return found_;
    reach_->reaching(x, y, found_);
    return found_;
  }

 private:
  const ReachIndex* reach_;
  std::vector<std::uint32_t> found_;  // every antenna without reach
};

}  // namespace liaison
