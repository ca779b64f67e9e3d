// The contour of the covered cells, traced row by row by marching squares
// over the cells' centres, so that only two rows are ever held.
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

}  // namespace liaison
