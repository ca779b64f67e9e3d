/*
 * Sorts a lot's tiles into done, missing and failed from the files in the folder, without
 * computing anything. Each tile lands in exactly one of the three lists, which are filled in
 * rising order, as the grouping into runs needs. The messages of the failed tiles follow the
 * counts.
 */
#include "batch/lot_state.h"

#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

#include "batch/lot_tile.h"

namespace liaison {

namespace {

// The count, then the tiles in brackets as runs ("0-11 14 20-22"), so
// that a lot of thousands of tiles stays a short line.
void writeNumbers(std::ostream& out, const char* what, const std::vector<std::size_t>& tiles) {
  out << what << " : " << tiles.size();
  // Tiles 0 1 2 5 come out as " (0-2", then " 5", then the closing bracket.
  for (std::size_t i = 0; i < tiles.size();) {
    std::size_t last = i;
    while (last + 1 < tiles.size() && tiles[last + 1] == tiles[last] + 1) ++last;
    out << (i == 0 ? " (" : " ") << tiles[i];
    if (last > i) out << '-' << tiles[last];
    i = last + 1;
  }
  out << (tiles.empty() ? "" : ")") << '\n';
}

}  // namespace

int writeLotState(const std::string& folder, const LotPlan& plan, std::ostream& out) {
  const std::string digest = planDigest(plan);
  std::vector<std::size_t> done, missing, failed;
  for (std::size_t n = 0; n < plan.tiles.size(); ++n) {
    // Done is tested first, so an error file left beside a finished tile does not make it failed.
    if (tileDone(folder, n, digest))
      done.push_back(n);
    else if (std::ifstream(tilePath(folder, n, ".erreur")))
      failed.push_back(n);
    else
      missing.push_back(n);
  }
  out << "Tuiles : " << plan.tiles.size() << '\n';
  writeNumbers(out, "Faites", done);
  writeNumbers(out, "Manquantes", missing);
  writeNumbers(out, "En echec", failed);
  for (const std::size_t n : failed) {
    std::ifstream in(tilePath(folder, n, ".erreur"), std::ios::binary);
    std::ostringstream message;
    message << in.rdbuf();
    std::string text = message.str();
    // The line's own newline is added below, so the message's last one would leave a blank line.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    out << "  tuile " << n << " : " << text << '\n';
  }
  return 0;
}

}  // namespace liaison
