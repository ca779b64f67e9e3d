/*
 * Turns rows of 0 and 1 cells into line segments while holding only a few rows. ThresholdContour
 * sends its rows through two chained SmallRegions passes, which clear small islands of 1 and then
 * fill small holes of 0. The resulting rows reach ContourTracer, which compares each with the one
 * before and hands segments to the callback. finish() has to follow the last row, or the rows
 * still held are never traced.
 */
#include "outputs/contour.h"

#include <algorithm>

namespace liaison {

ContourTracer::ContourTracer(std::uint32_t width, Segment segment)
    : width_(width), segment_(std::move(segment)), previous_(width) {}

void ContourTracer::addRow(const std::uint8_t* covered) {
  if (row_ > 0) {
    // Corners: top-left 8, top-right 4, bottom-right 2, bottom-left 1.
    const double top = row_ - 0.5;
    const double bottom = row_ + 0.5;
    for (std::uint32_t i = 0; i + 1 < width_; ++i) {
      // With 0 1 above and 0 0 below this is 4, and the segment from upper to right cuts that
      // corner off.
      const int corners = previous_[i] << 3 | previous_[i + 1] << 2 | covered[i + 1] << 1 |
                          covered[i];
      if (corners == 0 || corners == 15) continue;
      const ContourPoint upper{i + 1.0, top};
      const ContourPoint right{i + 1.5, static_cast<double>(row_)};
      const ContourPoint lower{i + 1.0, bottom};
      const ContourPoint left{i + 0.5, static_cast<double>(row_)};
      switch (corners) {
        case 1: case 14: segment_(left, lower); break;
        case 2: case 13: segment_(lower, right); break;
        case 3: case 12: segment_(left, right); break;
        case 4: case 11: segment_(upper, right); break;
        case 6: case 9: segment_(upper, lower); break;
        case 7: case 8: segment_(left, upper); break;
        // At a saddle the segments cut off the two uncovered corners, so the covered pair stays
        // joined here, although small() does not join diagonals.
        case 5: segment_(left, upper); segment_(lower, right); break;
        case 10: segment_(upper, right); segment_(left, lower); break;
        default: break;
      }
    }
  }
  // Copied because SmallRegions reuses its output buffer for the next row.
  std::copy(covered, covered + width_, previous_.begin());
  ++row_;
}


ThresholdContour::SmallRegions::SmallRegions(std::uint32_t width, std::uint8_t value,
                                             std::function<void(const std::uint8_t*)> next)
    : width_(width),
      value_(value),
      next_(std::move(next)),
      rows_(kHeld, std::vector<std::uint8_t>(width)),
      out_(width) {}

void ThresholdContour::SmallRegions::addRow(const std::uint8_t* row) {
  // Row 7 takes the slot of row 0 just before row 4 is decided, which needs only rows 1 to 7.
  std::copy(row, row + width_, rows_[received_ % kHeld].begin());
  ++received_;
  // A row is decided once the rows kReach below it are in.
  if (received_ > kReach) pass(passed_++);
}

void ThresholdContour::SmallRegions::finish() {
  while (passed_ < received_) pass(passed_++);
}

// Whether the region of the cell (of value_) has fewer than
// kSmallestRingedRegion cells: a search that stops at that many, which
// never goes further than kReach rows from the cell, all held.
bool ThresholdContour::SmallRegions::small(std::uint32_t row, std::uint32_t column) const {
  struct Cell {
    std::uint32_t row, column;
  };
  Cell found[kSmallestRingedRegion];
  int count = 1;
  found[0] = {row, column};
  for (int next = 0; next < count; ++next) {
    const Cell c = found[next];
    const Cell sides[4] = {{c.row - 1, c.column}, {c.row + 1, c.column}, {c.row, c.column - 1},
                           {c.row, c.column + 1}};
    for (const Cell& s : sides) {
      // Unsigned: a row or column before 0 wraps past the last.
      if (s.row >= received_ || s.column >= width_ || at(s.row, s.column) != value_) continue;
      bool seen = false;
      for (int k = 0; k < count && !seen; ++k)
        seen = found[k].row == s.row && found[k].column == s.column;
      if (seen) continue;
      // This cell would be the fourth, so found holds three at most.
      if (count + 1 == kSmallestRingedRegion) return false;
      found[count++] = s;
    }
  }
  return true;
}

void ThresholdContour::SmallRegions::pass(std::uint32_t row) {
  const std::vector<std::uint8_t>& in = rows_[row % kHeld];
  for (std::uint32_t i = 0; i < width_; ++i) {
    // Most cells lie inside a region: three sides of their value are
    // enough.
    const std::uint8_t v = in[i];
    bool inside = false;
    if (v == value_ && i > 0 && i + 1 < width_ && in[i - 1] == v && in[i + 1] == v)
      inside = (row > 0 && at(row - 1, i) == v) || (row + 1 < received_ && at(row + 1, i) == v);
    // Decided from the rows as received, never from out_, so changing one cell cannot alter its
    // neighbour's verdict.
    out_[i] = v == value_ && !inside && small(row, i) ? static_cast<std::uint8_t>(!v) : v;
  }
  next_(out_.data());
}

// The lambdas capture this, so the object must stay where it was built.
ThresholdContour::ThresholdContour(std::uint32_t width, ContourTracer::Segment segment)
    : tracer_(width, std::move(segment)),
      holes_(width, 0, [this](const std::uint8_t* row) { tracer_.addRow(row); }),
      islands_(width, 1, [this](const std::uint8_t* row) { holes_.addRow(row); }) {}

void ThresholdContour::addRow(const std::uint8_t* covered) { islands_.addRow(covered); }

void ThresholdContour::finish() {
  // Islands go first because their last rows feed holes_. With ten rows, the tracer has four
  // before this call, seven after it and ten after the next.
  islands_.finish();
  holes_.finish();
}

}  // namespace liaison
