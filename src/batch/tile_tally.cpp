#include "batch/tile_tally.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace liaison {

namespace {

using nlohmann::json;

// The power's bounds are kept as their bits: infinite when no cell has a
// power, which JSON has no number for, and exact whatever the printing.
std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }
float floatOf(std::uint32_t bits) { return std::bit_cast<float>(bits); }

json pathsJson(const UndefinedPaths& paths) {
  json byAntenna = json::array();
  const std::vector<UndefinedCounts>& counts = paths.byAntenna();
  for (std::size_t a = 0; a < counts.size(); ++a) {
    if (counts[a].total() == 0) continue;
    std::vector<std::uint64_t> itm(std::begin(counts[a].itmReasons), std::end(counts[a].itmReasons));
    byAntenna.push_back({{"antenne", a}, {"vides", counts[a].voids}, {"itm", itm}});
  }
  return {{"par_antenne", byAntenna}, {"servies_sans", paths.servedWithout()}};
}

UndefinedPaths pathsFrom(const json& j) {
  UndefinedPaths paths;
  for (const json& antenna : j.at("par_antenne")) {
    UndefinedCounts counts;
    counts.voids = antenna.at("vides").get<std::uint64_t>();
    const std::vector<std::uint64_t> itm = antenna.at("itm").get<std::vector<std::uint64_t>>();
    if (itm.size() != UndefinedCounts::kReasons) throw std::runtime_error("raisons itm");
    std::copy(itm.begin(), itm.end(), counts.itmReasons);
    paths.addAntenna(antenna.at("antenne").get<std::size_t>(), counts, 0);
  }
  paths.noteServedWithout(j.at("servies_sans").get<std::uint64_t>());
  return paths;
}

}  // namespace

std::string tallyText(const TileTally& tile) {
  const MapTally& t = tile.tally;
  const json j = {{"plan", tile.plan},
                  {"cellules", t.cells},
                  {"indefinies", t.undefined},
                  {"hors_de_portee", t.beyondReach},
                  {"couvertes", t.covered},
                  {"couvertes_par_antenne", t.coveredBy},
                  {"plus_basse_bits", bitsOf(t.lowest)},
                  {"plus_haute_bits", bitsOf(t.highest)},
                  {"sur_un_vide", t.voidCells},
                  {"sans_valeur_du_modele", t.modelCells},
                  {"trajets_sans_valeur", pathsJson(tile.paths)}};
  return j.dump(1) + '\n';
}

std::optional<TileTally> readTally(const std::string& text, std::string& problem) {
  try {
    const json j = json::parse(text);
    TileTally tile;
    tile.plan = j.at("plan").get<std::string>();
    MapTally& t = tile.tally;
    t.cells = j.at("cellules").get<std::uint64_t>();
    t.undefined = j.at("indefinies").get<std::uint64_t>();
    t.beyondReach = j.at("hors_de_portee").get<std::uint64_t>();
    t.covered = j.at("couvertes").get<std::uint64_t>();
    t.coveredBy = j.at("couvertes_par_antenne").get<std::vector<std::uint64_t>>();
    t.lowest = floatOf(j.at("plus_basse_bits").get<std::uint32_t>());
    t.highest = floatOf(j.at("plus_haute_bits").get<std::uint32_t>());
    t.voidCells = j.at("sur_un_vide").get<std::uint64_t>();
    t.modelCells = j.at("sans_valeur_du_modele").get<std::uint64_t>();
    tile.paths = pathsFrom(j.at("trajets_sans_valeur"));
    return tile;
  } catch (const std::exception& error) {
    problem = std::string("decompte illisible (") + error.what() + ")";
    return std::nullopt;
  }
}

std::optional<TileTally> readTallyFile(const std::string& path, std::string& problem) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = "absent";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return readTally(text.str(), problem);
}

void addTally(TileTally& whole, const TileTally& part) {
  MapTally& w = whole.tally;
  const MapTally& p = part.tally;
  w.cells += p.cells;
  w.undefined += p.undefined;
  w.beyondReach += p.beyondReach;
  w.covered += p.covered;
  if (w.coveredBy.size() < p.coveredBy.size()) w.coveredBy.resize(p.coveredBy.size(), 0);
  for (std::size_t a = 0; a < p.coveredBy.size(); ++a) w.coveredBy[a] += p.coveredBy[a];
  w.lowest = std::min(w.lowest, p.lowest);
  w.highest = std::max(w.highest, p.highest);
  w.voidCells += p.voidCells;
  w.modelCells += p.modelCells;
  whole.paths.merge(part.paths);
}

}  // namespace liaison
