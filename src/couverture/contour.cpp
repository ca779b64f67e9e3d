#include "couverture/contour.h"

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
        case 5: segment_(left, upper); segment_(lower, right); break;
        case 10: segment_(upper, right); segment_(left, lower); break;
        default: break;
      }
    }
  }
  std::copy(covered, covered + width_, previous_.begin());
  ++row_;
}

}  // namespace liaison
