/*
 * Builds a lot's plan and writes it as the folder's lot.json. The session reads the grid and the
 * antennas, tileSide turns kilometres into cells, planOf fills the plan, and the input digests are
 * added last. The finished plan is then compared with any plan the folder holds, and nothing is
 * written before that comparison passes.
 */
#include "batch/lot_prepare.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "batch/lot_plan.h"
#include "batch/whole_file.h"
#include "session/map_session.h"

namespace liaison {

namespace {

// A tile's side in whole cells: round(km / step), at least one.
std::optional<std::uint32_t> tileSide(double tileKm, const Grid& grid, std::ostream& err) {
  // With a step of 0.03 km, 1 km gives 33.33 and so 33 cells, while 0.01 km gives 0 and is
  // refused.
  const double cells = std::round(tileKm / grid.step);
  // Written as a negation so that a NaN, for which every comparison is false, is refused too.
  if (!(cells >= 1)) {
    err << "couverture: --tuile : au moins une cellule de " << grid.step << " km attendue\n";
    return std::nullopt;
  }
  // Capped while still a double, since converting one too large for 32 bits is undefined.
  return static_cast<std::uint32_t>(std::min(cells, double{kMostColumns}));
}

// session must already have read its grid, which is dereferenced here. plan.digests stays empty
// for prepareLot to fill.
LotPlan planOf(const std::string& antennasPath, const MapOptions& options,
               const std::vector<std::string>& words, const MapSession& session,
               std::uint32_t side) {
  const Grid& grid = *session.grid();
  LotPlan plan;
  plan.antennasPath = antennasPath;
  plan.words = words;
  plan.zone = grid.zone;
  plan.step = grid.step;
  plan.width = grid.width;
  plan.height = grid.height;
  plan.tileCells = side;
  const std::vector<SiteAntenna>& antennas = session.antennas();
  plan.tiles = lotTiles(grid, side, antennas, options.reach);
  plan.antennaCount = antennas.size();
  // Positions are stored for switched-off antennas too, so that index a means the same antenna in
  // positions, off and the tiles.
  for (std::size_t a = 0; a < antennas.size(); ++a) {
    if (antennas[a].off) plan.off.push_back(a);
    plan.positions.emplace_back(antennas[a].antenna.position.x, antennas[a].antenna.position.y);
  }
  plan.overGround = options.terrain.terrain();
  // Without an earth frame the origin keeps its default of 0, 0.
  if (const Frame* earth = session.earth()) {
    plan.latitude = earth->origin().latitude;
    plan.longitude = earth->origin().longitude;
  }
  return plan;
}

// The folder's plan, when it has one: refused unless it is this one.
bool samePlanOrNone(const std::string& folder, const LotPlan& plan, std::ostream& err) {
  std::error_code error;
  if (!std::filesystem::exists(planPath(folder), error)) return true;
  std::string problem;
  const std::optional<LotPlan> held = readPlan(folder, problem);
  if (!held) {
    err << "couverture: " << problem << " ; un autre dossier attendu\n";
    return false;
  }
  // Comparing the texts covers every field at once, and preparing the same request twice is
  // accepted. The plan's digests must be filled in before this call, or it would never match.
  if (planText(*held) == planText(plan)) return true;
  // changedInput sees only the digests. When they all agree, the difference lies in the rest of
  // the plan, which the message puts down to the grid or the tiles.
  const std::optional<std::string> changed = changedInput(held->digests, plan.digests);
  err << "couverture: " << folder << " tient deja un autre plan"
      << (changed ? " (" + *changed + " a change)" : std::string(" (la grille ou les tuiles)"))
      << " ; un autre dossier attendu\n";
  return false;
}

}  // namespace

// Returns readGrid's own status when that fails, 2 for a tile side below one cell, and 1 for an
// unreadable input, another plan in the folder or a failed write.
int prepareLot(const std::string& antennasPath, const MapOptions& options,
               const std::vector<std::string>& words, double tileKm, const std::string& folder,
               std::ostream& out, std::ostream& err) {
  MapSession session;
  if (const int status = session.readGrid(antennasPath, options, err)) return status;
  const std::optional<std::uint32_t> side = tileSide(tileKm, *session.grid(), err);
  if (!side) return 2;
  LotPlan plan = planOf(antennasPath, options, words, session, *side);
  std::vector<std::string> patterns;
  for (const SiteAntenna& site : session.antennas()) patterns.push_back(site.patternFile);
  std::string problem;
  std::optional<LotDigests> digests =
      inputDigests(antennasPath, patterns, options.terrain.dems, words, problem);
  if (!digests) {
    err << "couverture: " << problem << '\n';
    return 1;
  }
  plan.digests = std::move(*digests);
  if (!samePlanOrNone(folder, plan, err)) return 1;
  std::error_code error;
  // The error is not looked at here: the write that follows decides the status.
  std::filesystem::create_directories(folder, error);
  if (!writeWholeFile(planPath(folder), planText(plan), err)) return 1;
  out << "Plan : " << planPath(folder) << '\n'
      << "Grille : " << plan.width << " x " << plan.height << " cellules, " << plan.tiles.size()
      << (plan.tiles.size() == 1 ? " tuile" : " tuiles") << " de " << plan.tileCells << " x "
      << plan.tileCells << " cellules au plus\n";
  return 0;
}

}  // namespace liaison
