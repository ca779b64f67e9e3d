#include "session/map_summary.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "console/format.h"
#include "session/itm_options.h"
#include "sites/message_text.h"

namespace liaison {

namespace {

// What the summary says of the ground, when there is one.
struct GroundSummary {
  bool shown = false;
  bool visibility = false;
  std::string model;             // "itm" when it counts
  std::string parameters;        // the ITM line, under itm
  const UndefinedPaths* paths = nullptr;  // the pairs without a value, by antenna
  // The number of each antenna the run computed, from 1 (those switched
  // on); none when every antenna is on.
  const std::vector<std::uint16_t>* numbers = nullptr;
};

// An antenna's number from 1, of its index in the run.
std::size_t numberOf(const GroundSummary& ground, std::size_t a) {
  return ground.numbers ? (*ground.numbers)[a] : a + 1;
}

// Under the undefined cells, the pairs without a value by antenna and
// reason, and the cells that took another antenna's value: nothing when
// every pair has one.
void writeUndefinedPairs(std::ostream& out, const UndefinedPaths& paths,
                         const GroundSummary& ground) {
  const std::vector<UndefinedCounts>& byAntenna = paths.byAntenna();
  for (std::size_t a = 0; a < byAntenna.size(); ++a)
    for (std::size_t reason = 0; reason <= UndefinedCounts::kReasons; ++reason) {
      const std::uint64_t n =
          reason == 0 ? byAntenna[a].voids : byAntenna[a].itmReasons[reason - 1];
      if (n > 0)
        out << "  antenne " << numberOf(ground, a) << " : " << counted(n, "trajet", "trajets")
            << " sans valeur (" << undefinedReason(reason) << ")\n";
    }
  if (paths.servedWithout() > 0)
    out << "  " << counted(paths.servedWithout(), "cellule", "cellules")
        << " au meilleur serveur choisi sans "
        << (paths.all().total() == 1 ? "ce trajet" : "ces trajets") << '\n';
}

// The cells each antenna serves, or that it is switched off.
void writeByAntenna(std::ostream& out, const MapTally& tally,
                    const std::vector<SiteAntenna>& antennas,
                    const std::function<std::string(std::uint64_t)>& share) {
  for (std::size_t a = 0; a < tally.coveredBy.size(); ++a)
    out << "  antenne " << a + 1 << " : "
        << (a < antennas.size() && antennas[a].off ? std::string(kSwitchedOff)
                                                   : share(tally.coveredBy[a]))
        << '\n';
}

void writeSummary(std::ostream& out, const Grid& grid, const MapTally& tally,
                  const MapOptions& options, const GroundSummary& ground,
                  const std::vector<SiteAntenna>& antennas) {
  const double cellArea = grid.step * grid.step;
  auto share = [&](std::uint64_t n) {
    // No cell has no area, even where a cell's own is beyond a double.
    const double area = n == 0 ? 0 : static_cast<double>(n) * cellArea;
    return counted(n, "cellule", "cellules") +
           format(" (%.2f %%), ", 100.0 * static_cast<double>(n) / static_cast<double>(tally.cells)) +
           (std::isfinite(area) ? format("%.2f km2", area) : std::string("surface indefinie"));
  };
  out << format("Grille : %u x %u cellules de %g km (", grid.width, grid.height, grid.step)
      << counted(tally.cells, "cellule", "cellules") << ")\n";
  out << "Cellules indefinies : " << tally.undefined;
  if (ground.shown) {
    out << " (dont " << tally.voidCells << " sur un vide du modele de terrain";
    if (!ground.model.empty())
      out << ", " << tally.modelCells << " sans valeur du modele " << ground.model;
    out << ')';
  }
  out << '\n';
  if (ground.paths) writeUndefinedPairs(out, *ground.paths, ground);
  if (options.reach > 0) out << "Cellules hors de portee : " << tally.beyondReach << '\n';
  if (!ground.parameters.empty()) out << ground.parameters << '\n';
  if (ground.visibility) {
    out << "Visibilite : " << share(tally.covered) << " en vue d'au moins une antenne\n";
    writeByAntenna(out, tally, antennas, share);
    return;
  }
  if (tally.undefined + tally.beyondReach == tally.cells)
    out << "Puissance : indefinie dans toutes les cellules\n";
  else
    out << format("Puissance : de %.2f a %.2f dBm\n", double{tally.lowest}, double{tally.highest});
  out << "Seuil " << format("%g", options.threshold) << " dBm : " << share(tally.covered) << '\n';
  writeByAntenna(out, tally, antennas, share);
}

GroundSummary groundSummary(const MapOptions& options, const MapInputs& inputs,
                            const MapResult& result) {
  GroundSummary ground;
  ground.shown = inputs.ground != nullptr;
  ground.visibility = options.visibility;
  if (inputs.ground && options.terrainModel == TerrainModel::Itm) {
    ground.model = terrainModelName(options.terrainModel);
    ground.parameters = itmSummary(options.itm);
  }
  if (inputs.ground) ground.paths = &result.undefined;
  if (inputs.someOff) ground.numbers = &inputs.numbers;
  return ground;
}

}  // namespace

void writeSummaryOf(std::ostream& out, const MapOptions& options, const Grid& grid,
                    bool overGround, const std::vector<SiteAntenna>& antennas,
                    const MapTally& tally, const UndefinedPaths& paths) {
  GroundSummary ground;
  ground.shown = overGround;
  ground.visibility = options.visibility;
  if (overGround && options.terrainModel == TerrainModel::Itm) {
    ground.model = terrainModelName(options.terrainModel);
    ground.parameters = itmSummary(options.itm);
  }
  if (overGround) ground.paths = &paths;
  writeSummary(out, grid, tally, options, ground, antennas);
}

void writeMapSummary(std::ostream& out, const MapOptions& options, const MapInputs& inputs,
                     const MapResult& result) {
  writeSummary(out, *inputs.grid, result.tally, options, groundSummary(options, inputs, result), inputs.antennas);
}

}  // namespace liaison
