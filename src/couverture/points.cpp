#include "couverture/points.h"

#include <cmath>
#include <ostream>
#include <string>

#include "console/format.h"
#include "couverture/csv.h"

namespace liaison {

namespace {

std::string shown(float value, bool exact) {
  if (!std::isfinite(value)) return "indefini";
  return exact ? shortest(value) : figure(value);
}

}  // namespace

std::size_t bestAntenna(const std::vector<LinkBudget>& budgets) {
  std::size_t best = 0;
  bool found = false;
  for (std::size_t i = 0; i < budgets.size(); ++i) {
    const float power = budgets[i].power;
    if (std::isfinite(power) && (!found || power > budgets[best].power)) {
      best = i;
      found = true;
    }
  }
  return best;
}

void writePoints(std::ostream& out, const std::vector<SiteAntenna>& antennas,
                 const std::vector<Mobile>& mobiles, const PointsOptions& options) {
  {
    CsvRow header(out, options.separator);
    for (const char* name : {"mobile", "x", "y", "z", "antenne", "horizontal_dB", "vertical_dB",
                             "distance_km", "propagation_dB", "puissance_dBm"})
      header << name;
  }
  std::vector<LinkBudget> budgets(antennas.size());
  for (std::size_t m = 0; m < mobiles.size(); ++m) {
    const Mobile& mobile = mobiles[m];
    for (std::size_t a = 0; a < antennas.size(); ++a)
      budgets[a] = linkBudget(antennas[a].antenna, antennas[a].terms, mobile);
    const std::size_t best = bestAntenna(budgets);
    for (std::size_t a = 0; a < antennas.size(); ++a) {
      if (options.bestOnly && a != best) continue;
      const LinkBudget& budget = budgets[a];
      CsvRow row(out, options.separator);
      // The position as read: the shortest text of the stored float.
      row << std::to_string(m + 1) << shortest(mobile.position.x) << shortest(mobile.position.y)
          << shortest(mobile.position.z) << std::to_string(a + 1)
          << shown(budget.horizontal, options.exact) << shown(budget.vertical, options.exact)
          << shown(budget.distance, options.exact) << shown(budget.propagation, options.exact)
          << shown(budget.power, options.exact);
    }
  }
}

}  // namespace liaison
