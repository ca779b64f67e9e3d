#include "batch/lot_run.h"

#include <ostream>
#include <set>
#include <sstream>
#include <vector>

#include "batch/lot_tile.h"
#include "session/progress.h"

namespace liaison {

int executeLot(const std::string& folder, const LotPlan& plan, const MapOptions& options,
               std::ostream& out, std::ostream& err) {
  const std::string digest = planDigest(plan);
  std::vector<std::size_t> missing;
  std::uint64_t cells = 0;
  for (std::size_t n = 0; n < plan.tiles.size(); ++n)
    if (!tileDone(folder, n, digest)) {
      missing.push_back(n);
      const MapWindow& tile = plan.tiles[n];
      cells += std::uint64_t{tile.r1 - tile.r0} * (tile.c1 - tile.c0);
    }
  Progress progress(err, options.progressOnTerminal, cells);
  std::uint64_t doneCells = 0;
  std::vector<std::size_t> failed;
  // The model's warnings, said by each tile alike, said once.
  std::set<std::string> said;
  for (const std::size_t n : missing) {
    std::ostringstream done, messages;
    if (computeTile(folder, plan, options, n, done, messages) != 0) failed.push_back(n);
    std::istringstream lines(messages.str());
    for (std::string line; std::getline(lines, line);)
      if (said.insert(line).second) err << line << '\n';
    const MapWindow& tile = plan.tiles[n];
    doneCells += std::uint64_t{tile.r1 - tile.r0} * (tile.c1 - tile.c0);
    progress.update(doneCells);
  }
  progress.finish();
  out << "Tuiles : " << plan.tiles.size() << ", " << missing.size() - failed.size()
      << " calculees, " << plan.tiles.size() - missing.size() << " deja faites\n";
  if (failed.empty()) return 0;
  for (const std::size_t n : failed)
    err << "couverture: tuile " << n << " en echec ; la reprendre : couverture lot tuile "
        << folder << ' ' << n << '\n';
  return 1;
}

}  // namespace liaison
