#include "coverage/grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "coverage/reach_index.h"

namespace liaison {

namespace {

// ceil(span / step), where a quotient within a few ulps above an integer
// counts as that integer: the default step, the width over 1000, must give
// 1000 columns even when the division rounds up by one ulp.
double cellsAcross(double span, double step) {
  const double quotient = span / step;
  const double below = std::floor(quotient);
  if (quotient - below <= 4 * std::numeric_limits<double>::epsilon() * quotient) return below;
  return std::ceil(quotient);
}

}  // namespace

Zone defaultZone(const std::vector<SiteAntenna>& antennas) {
  Zone zone{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const SiteAntenna& site : antennas) {
    zone.xMin = std::min(zone.xMin, double{site.antenna.position.x});
    zone.xMax = std::max(zone.xMax, double{site.antenna.position.x});
    zone.yMin = std::min(zone.yMin, double{site.antenna.position.y});
    zone.yMax = std::max(zone.yMax, double{site.antenna.position.y});
  }
  zone.xMin -= kDefaultMargin;
  zone.xMax += kDefaultMargin;
  zone.yMin -= kDefaultMargin;
  zone.yMax += kDefaultMargin;
  return zone;
}

float Grid::y(std::uint32_t row) const {
  // The whole grid's row, exact in a double (below 2^53), then as the
  // whole grid's y(row) works it.
  const auto whole = static_cast<double>(std::uint64_t{rowOffset} + row);
  return static_cast<float>(top - (whole + 0.5) * step);
}

std::optional<Grid> makeGrid(const Zone& zone, double step, std::string& reason) {
  if (!std::isfinite(zone.xMin) || !std::isfinite(zone.xMax) || !std::isfinite(zone.yMin) ||
      !std::isfinite(zone.yMax) || !(zone.xMin < zone.xMax) || !(zone.yMin < zone.yMax)) {
    reason = "zone vide : XMIN < XMAX et YMIN < YMAX attendus";
    return std::nullopt;
  }
  if (!(step > 0) || !std::isfinite(step)) {
    reason = "le pas doit etre un nombre positif";
    return std::nullopt;
  }
  // A quotient that underflows to 0 still spans one cell.
  const double width = std::max(1.0, cellsAcross(zone.xMax - zone.xMin, step));
  const double height = std::max(1.0, cellsAcross(zone.yMax - zone.yMin, step));
  // Tested in double, before any conversion can overflow.
  if (!(width * height <= static_cast<double>(kMostCells))) {
    reason = "grille de plus de 1000000000 cellules";
    return std::nullopt;
  }
  if (width > static_cast<double>(kMostColumns)) {
    reason = "grille de plus de 100000 colonnes";
    return std::nullopt;
  }
  Grid grid;
  grid.zone = zone;
  grid.top = zone.yMax;
  grid.step = step;
  grid.width = static_cast<std::uint32_t>(width);
  grid.height = static_cast<std::uint32_t>(height);
  grid.x.resize(grid.width);
  for (std::uint32_t i = 0; i < grid.width; ++i)
    grid.x[i] = static_cast<float>(zone.xMin + (i + 0.5) * step);
  return grid;
}

Grid gridWindow(const Grid& grid, std::uint32_t r0, std::uint32_t r1, std::uint32_t c0,
                std::uint32_t c1) {
  Grid window;
  window.step = grid.step;
  window.width = c1 - c0;
  window.height = r1 - r0;
  window.x.assign(grid.x.begin() + c0, grid.x.begin() + c1);
  window.top = grid.top;
  window.rowOffset = grid.rowOffset + r0;
  const double westOf = grid.zone.xMin;
  const double rowsAbove = static_cast<double>(window.rowOffset);
  window.zone = Zone{westOf + c0 * grid.step, westOf + c1 * grid.step,
                     grid.top - (rowsAbove + window.height) * grid.step,
                     grid.top - rowsAbove * grid.step};
  return window;
}

Cell bestServer(const Cell* own, std::size_t count, bool visibility, bool& servedWithout) {
  Cell cell{std::numeric_limits<float>::quiet_NaN(), 0, 0};
  bool seen = false;
  bool reached = count == 0;
  for (std::size_t a = 0; a < count; ++a) {
    const Cell& pair = own[a];
    // An antenna beyond reach is as if absent for the cell.
    if (pair.undefined == kBeyondReach) continue;
    reached = true;
    if (cell.undefined == 0) cell.undefined = pair.undefined;
    const auto number = static_cast<std::uint16_t>(a + 1);
    if (visibility) {
      if (std::isnan(pair.power) || seen) continue;
      if (pair.power > 0) {
        cell.power = 1;
        cell.antenna = number;
        seen = true;
      } else if (cell.antenna == 0) {
        cell.power = 0;
        cell.antenna = number;
      }
    } else if (beatsBest(pair.power, cell.antenna != 0, cell.power)) {
      cell.power = pair.power;
      cell.antenna = number;
    }
  }
  if (!reached) cell.undefined = kBeyondReach;
  servedWithout = cell.antenna != 0 && cell.undefined != 0;
  // The value of the others: the cell itself defined.
  if (servedWithout) cell.undefined = 0;
  return cell;
}

}  // namespace liaison
