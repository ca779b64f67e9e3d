#include "batch/lot_run.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "batch/lot_tile.h"
#include "session/progress.h"

namespace liaison {

namespace {

std::uint64_t cellsOf(const MapWindow& tile) {
  return std::uint64_t{tile.r1 - tile.r0} * (tile.c1 - tile.c0);
}

// The tiles' runs, several at once: what they say and their progress
// gathered under one lock.
struct Runs {
  Runs(const std::string& in, const LotPlan& of, const MapOptions& asked,
       const std::vector<std::size_t>& tiles, std::ostream& said, std::uint64_t cells)
      : folder(in), plan(of), options(asked), missing(tiles), err(said),
        progress(said, asked.progressOnTerminal, cells) {}

  const std::string& folder;
  const LotPlan& plan;
  MapOptions options;
  const std::vector<std::size_t>& missing;
  std::ostream& err;
  Progress progress;
  std::mutex lock;
  std::atomic<std::size_t> next{0};
  std::uint64_t doneCells = 0;
  std::vector<std::size_t> failed;
  // The model's warnings, said by each tile alike, said once.
  std::set<std::string> told;

  void runOne(std::size_t n) {
    std::ostringstream done, messages;
    const bool ok = computeTile(folder, plan, options, n, done, messages) == 0;
    const std::lock_guard<std::mutex> held(lock);
    if (!ok) failed.push_back(n);
    std::istringstream lines(messages.str());
    for (std::string line; std::getline(lines, line);)
      if (told.insert(line).second) err << line << '\n';
    doneCells += cellsOf(plan.tiles[n]);
    progress.update(doneCells);
  }

  void work() {
    for (std::size_t k; (k = next++) < missing.size();) runOne(missing[k]);
  }
};

}  // namespace

int executeLot(const std::string& folder, const LotPlan& plan, const MapOptions& options,
               std::ostream& out, std::ostream& err) {
  const std::string digest = planDigest(plan);
  std::vector<std::size_t> missing;
  std::uint64_t cells = 0;
  for (std::size_t n = 0; n < plan.tiles.size(); ++n)
    if (!tileDone(folder, n, digest)) {
      missing.push_back(n);
      cells += cellsOf(plan.tiles[n]);
    }
  // Tiles at once, each on its share of the threads: a tile's rows are
  // few, and its reading of the ground is its own.
  const unsigned parallel =
      static_cast<unsigned>(std::clamp<std::size_t>(missing.size(), 1, options.threads));
  Runs runs(folder, plan, options, missing, err, cells);
  runs.options.threads = std::max(1u, options.threads / parallel);
  // The first alone: it loads what the others then share (GDAL's
  // drivers, registered once).
  if (!missing.empty()) runs.runOne(missing[runs.next++]);
  std::vector<std::thread> threads;
  try {
    for (unsigned t = 1; t < parallel; ++t) threads.emplace_back([&runs] { runs.work(); });
  } catch (const std::system_error&) {
    // Fewer threads than asked: the others take the rest.
  }
  runs.work();
  for (std::thread& thread : threads) thread.join();
  runs.progress.finish();
  std::vector<std::size_t>& failed = runs.failed;
  std::sort(failed.begin(), failed.end());
  out << "Tuiles : " << plan.tiles.size() << ", " << missing.size() - failed.size()
      << " calculees, " << plan.tiles.size() - missing.size() << " deja faites\n";
  if (failed.empty()) return 0;
  for (const std::size_t n : failed)
    err << "couverture: tuile " << n << " en echec ; la reprendre : couverture lot tuile "
        << folder << ' ' << n << '\n';
  return 1;
}

}  // namespace liaison
