#include "coverage/reach_index.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace liaison {

namespace {

// At most this many bins along a side: a reach far below the zone's size
// takes bins wider than the reach, each holding more antennas, rather
// than a table of bins beyond memory.
constexpr double kMostBinsPerSide = 2048;
// Bins a little wider than the reach, so that an antenna within reach of
// a cell is in the bins next to the cell's though the bin of each is
// found in rounded arithmetic.
constexpr double kBinWidening = 1.001;

// The bin along one axis of a coordinate, from the bins' corner; beyond
// [-1, count] an antenna is too far from every cell to be listed.
std::int64_t binAlong(double at, double origin, double side, std::int64_t count) {
  const double bin = std::floor((at - origin) / side);
  if (!(bin >= -1)) return -2;
  if (bin > static_cast<double>(count)) return count + 1;
  return static_cast<std::int64_t>(bin);
}

}  // namespace

ReachIndex::ReachIndex(const std::vector<SiteAntenna>& antennas, double reachKm, const Grid& grid)
    : reach_(reachKm) {
  xMin_ = grid.x.front();
  yMin_ = grid.y(grid.height - 1);
  const double width = double{grid.x.back()} - xMin_;
  const double height = double{grid.y(0)} - yMin_;
  side_ = std::max(reachKm, std::max(width, height) / kMostBinsPerSide) * kBinWidening;
  columns_ = static_cast<std::int64_t>(std::floor(width / side_)) + 1;
  rows_ = static_cast<std::int64_t>(std::floor(height / side_)) + 1;
  const auto bins = static_cast<std::size_t>(columns_ * rows_);
  // Each antenna listed in its bin's and its neighbours' lists: counted,
  // then placed, in the antennas' order.
  std::vector<std::vector<std::size_t>> listedIn(antennas.size());
  start_.assign(bins + 1, 0);
  for (std::size_t a = 0; a < antennas.size(); ++a) {
    x_.push_back(antennas[a].antenna.position.x);
    y_.push_back(antennas[a].antenna.position.y);
    const std::int64_t column = binAlong(x_[a], xMin_, side_, columns_);
    const std::int64_t row = binAlong(y_[a], yMin_, side_, rows_);
    for (std::int64_t r = std::max<std::int64_t>(row - 1, 0); r <= std::min(row + 1, rows_ - 1); ++r)
      for (std::int64_t c = std::max<std::int64_t>(column - 1, 0);
           c <= std::min(column + 1, columns_ - 1); ++c) {
        const auto bin = static_cast<std::size_t>(r * columns_ + c);
        listedIn[a].push_back(bin);
        ++start_[bin + 1];
      }
  }
  for (std::size_t b = 0; b < bins; ++b) start_[b + 1] += start_[b];
  antennas_.resize(start_[bins]);
  std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
  for (std::size_t a = 0; a < antennas.size(); ++a)
    for (const std::size_t bin : listedIn[a]) antennas_[next[bin]++] = static_cast<std::uint32_t>(a);
}

std::size_t ReachIndex::binOf(double x, double y) const {
  const std::int64_t column = std::clamp<std::int64_t>(binAlong(x, xMin_, side_, columns_), 0, columns_ - 1);
  const std::int64_t row = std::clamp<std::int64_t>(binAlong(y, yMin_, side_, rows_), 0, rows_ - 1);
  return static_cast<std::size_t>(row * columns_ + column);
}

std::span<const std::uint32_t> ReachIndex::near(double x, double y) const {
  const std::size_t bin = binOf(x, y);
  return {antennas_.data() + start_[bin], start_[bin + 1] - start_[bin]};
}

void ReachIndex::reaching(double x, double y, std::vector<std::uint32_t>& found) const {
  found.clear();
  for (const std::uint32_t a : near(x, y))
    if (withinReach(x - x_[a], y - y_[a], reach_)) found.push_back(a);
}

CellAntennas::CellAntennas(std::size_t count, const ReachIndex* reach) : reach_(reach) {
  if (reach) return;
  found_.resize(count);
  std::iota(found_.begin(), found_.end(), std::uint32_t{0});
}

}  // namespace liaison
