// The cells of a coverage map and the value of each: the best received
// power over the antennas, for a mobile at the cell's centre.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sites/inputs.h"
#include "sites/validity.h"

namespace liaison {

struct Zone {
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;  // km
};

// The antennas' bounding box widened by kDefaultMargin on every side.
inline constexpr double kDefaultMargin = 5;  // km
Zone defaultZone(const std::vector<SiteAntenna>& antennas);

inline constexpr std::uint64_t kMostCells = 1000000000;
// Rows are held whole, a few at a time, and written as PNG rows.
inline constexpr std::uint64_t kMostColumns = 100000;

struct Grid {
  Zone zone;
  double step = 0;            // km, the side of a cell
  std::uint32_t width = 0;    // columns
  std::uint32_t height = 0;   // rows, row 0 at the top
  std::vector<float> x;       // centres of the columns, as stored
  float y(std::uint32_t row) const;  // centre of a row, as stored
  // A window's rows are those of the grid it was cut from: row r is that
  // grid's row rowOffset + r, its centre counted from that grid's top.
  double top = 0;             // km, the top edge of the grid cut from
  std::uint32_t rowOffset = 0;
};

// W = ceil((xMax - xMin) / step) columns and H = ceil((yMax - yMin) / step)
// rows, at least one of each; nothing, with the reason, for an empty zone,
// a step that is not a positive number, more than kMostCells cells or more
// than kMostColumns columns.
std::optional<Grid> makeGrid(const Zone& zone, double step, std::string& reason);

// Rows [r0, r1) x columns [c0, c1) of grid, the same cells to the bit:
// its x the slice of grid's, its y(r) grid's y(r0 + r), its zone that of
// the window's cells; 0 <= r0 < r1 <= height and 0 <= c0 < c1 <= width.
Grid gridWindow(const Grid& grid, std::uint32_t r0, std::uint32_t r1, std::uint32_t c0,
                std::uint32_t c1);

// The mobile every cell holds but for its x and y.
struct CellMobile {
  float z = 0;     // km
  float gain = 0;  // dB
  float loss = 0;  // dB
};

// The best server's rule, for a map's cells and for points: the highest
// finite power, the first antenna on a tie.  Whether a power beats the
// best so far (none yet when found is false).
inline bool beatsBest(float power, bool found, float best) {
  return std::isfinite(power) && (!found || power > best);
}

struct Cell {
  float power;             // dBm; NaN for an undefined cell
  std::uint16_t antenna;   // the best antenna's number from 1; 0 for an undefined cell
  // Over the ground, why an undefined cell is: 0, 1 a void of the DEM on
  // a path, 2 a model without a value (a PairUndefined); in the padding
  // the two members above leave.
  std::uint8_t undefined;
};

// The best server of a cell from each antenna's own cell, in the
// antennas' order (an own cell: power its budget, under visibility 1
// seen, 0 hidden, NaN without a profile; antenna its number; undefined
// its reason).  The cell's reason is the first antenna's; when another
// antenna gave a value it is cleared and servedWithout is set.  A map's
// own cells kept apart give the same best server, bit for bit, when
// combined again.
Cell bestServer(const Cell* own, std::size_t count, bool visibility, bool& servedWithout);

}  // namespace liaison
