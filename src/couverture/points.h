// couverture points: the link budget of every mobile and antenna, as CSV.
#pragma once

#include <iosfwd>
#include <vector>

#include "couverture/inputs.h"

namespace liaison {

struct PointsOptions {
  bool exact = false;      // shortest text that reads back as the same float
  bool bestOnly = false;   // one row a mobile: the antenna of the highest power
  char separator = ',';
};

// The header, then a row per mobile and antenna (or per mobile).
void writePoints(std::ostream& out, const std::vector<SiteAntenna>& antennas,
                 const std::vector<Mobile>& mobiles, const PointsOptions& options);

// The index of the antenna with the highest finite power, ties to the
// first; 0 when none is finite.
std::size_t bestAntenna(const std::vector<LinkBudget>& budgets);

}  // namespace liaison
