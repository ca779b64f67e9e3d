// The contour of the covered cells, traced row by row by marching squares
// over the cells' centres, so that only a few rows are ever held.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace liaison {

// A point in cell units: the centre of the cell of column i and row j is
// (i + 0.5, j + 0.5), row 0 at the top.
struct ContourPoint {
  double x;
  double y;
};

class ContourTracer {
 public:
  using Segment = std::function<void(ContourPoint, ContourPoint)>;
  ContourTracer(std::uint32_t width, Segment segment);

  // The next row, from the top: 1 for a covered cell, 0 otherwise.  Each
  // square of four neighbouring centres with covered and uncovered corners
  // gives one segment (two at a saddle) between its edges' midpoints.
  void addRow(const std::uint8_t* covered);

 private:
  std::uint32_t width_;
  Segment segment_;
  std::vector<std::uint8_t> previous_;
  std::uint32_t row_ = 0;
};

// A region of fewer cells than this, joined by their sides (a diagonal
// does not join), gets no line of its own: on noisy ground a single cell
// may pass the threshold or miss it alone (ITM's loss can jump 30 dB
// between neighbours), and a map covered with rings around such cells
// hides the line that bounds the coverage.
inline constexpr int kSmallestRingedRegion = 4;

// The threshold's line of a map: the contour of the covered cells, once
// each covered region of fewer than kSmallestRingedRegion cells is taken
// as uncovered, and then each uncovered one (a hole, or a bay on the
// edge) of fewer than that as covered.  Whether a cell's region is that
// small is seen within three rows of it, so the rows reach the tracer six
// rows late; finish() passes the last ones.
class ThresholdContour {
 public:
  ThresholdContour(std::uint32_t width, ContourTracer::Segment segment);
  void addRow(const std::uint8_t* covered);
  void finish();

 private:
  // One of the two passes: a cell of `value` whose region is small takes
  // the other value; rows are passed on three rows late.
  class SmallRegions {
   public:
    SmallRegions(std::uint32_t width, std::uint8_t value,
                 std::function<void(const std::uint8_t*)> next);
    void addRow(const std::uint8_t* row);
    void finish();

   private:
    static constexpr std::uint32_t kReach = kSmallestRingedRegion - 1;  // rows a small region spans beyond a cell's
    static constexpr std::uint32_t kHeld = 2 * kReach + 1;
    void pass(std::uint32_t row);
    bool small(std::uint32_t row, std::uint32_t column) const;
    std::uint8_t at(std::uint32_t row, std::uint32_t column) const {
      return rows_[row % kHeld][column];
    }
    std::uint32_t width_;
    std::uint8_t value_;
    std::function<void(const std::uint8_t*)> next_;
    std::vector<std::vector<std::uint8_t>> rows_;  // the last kHeld rows, by row % kHeld
    std::vector<std::uint8_t> out_;
    std::uint32_t received_ = 0, passed_ = 0;
  };
  ContourTracer tracer_;
  SmallRegions holes_;    // the second pass, over the first's rows
  SmallRegions islands_;  // the first
};

}  // namespace liaison
