/*
 * Writes link budgets as CSV, mobile by mobile: a first loop over the antennas fills the budgets,
 * bestOn picks one from the completed list, and a second loop writes the rows. writePoints does
 * this itself without a ground and hands over to writeGroundPoints with one, which adds ground
 * heights, line of sight and clearance. Sectors grouped by sharedPaths take their path from the
 * first of the group. Pairs that compute nothing hold NaN, which the rows show as "indefini".
 * Warnings are gathered along the way and printed to err after the rows.
 */
#include "session/points.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "console/format.h"
#include "outputs/csv.h"
#include "coverage/grid.h"
#include "coverage/reach_index.h"
#include "coverage/shared_paths.h"
#include "sites/validity.h"

namespace liaison {

namespace {

// Infinities as well as NaN become "indefini", so a non-finite value never reaches the number
// formatting.
std::string shown(float value, bool exact) {
  if (!std::isfinite(value)) return "indefini";
  return exact ? shortest(value) : figure(value);
}

// The columns every row starts with, over the ground or not.
std::vector<std::string> budgetColumns() {
  // The order is tied to writeBudget, which fills these ten columns by position; a column added or
  // moved here must be moved there too.
  return {"mobile",        "x",           "y",           "z",              "antenne",
          "horizontal_dB", "vertical_dB", "distance_km", "propagation_dB", "puissance_dBm"};
}

void writeHeader(std::ostream& out, const CsvFormat& csv, const std::vector<std::string>& columns) {
  CsvRow header(out, csv);
  for (const std::string& name : columns) header.word(name);
}

// A row's first columns: the mobile's number, its position as read (the
// shortest text of the stored float), the antenna's number and the budget.
void writeBudget(CsvRow& row, std::size_t m, const Mobile& mobile, std::size_t a,
                 const LinkBudget& budget, bool exact) {
  row.number(std::to_string(m + 1))
      .number(shortest(mobile.position.x))
      .number(shortest(mobile.position.y))
      .number(shortest(mobile.position.z))
      .number(std::to_string(a + 1));
  // Same order as the last five names of budgetColumns.
  for (const float value :
       {budget.horizontal, budget.vertical, budget.distance, budget.propagation, budget.power})
    row.number(shown(value, exact));
}

}  // namespace

// found stays false until a power is accepted, which tells beatsBest that budgets[best], at first
// merely entry 0, is not yet a real best. An empty list gives 0 as well, so the result alone does
// not prove that a finite power exists.
std::size_t bestAntenna(const std::vector<LinkBudget>& budgets) {
  std::size_t best = 0;
  bool found = false;
  for (std::size_t i = 0; i < budgets.size(); ++i) {
    if (beatsBest(budgets[i].power, found, budgets[best].power)) {
      best = i;
      found = true;
    }
  }
  return best;
}

std::string_view backHalfName(BackHalf rule) {
  return rule == BackHalf::NegativeY ? "y" : "azimut";
}

// The inverse of backHalfName, matched exactly: "Y" or an empty name gives nothing.
std::optional<BackHalf> backHalfNamed(std::string_view name) {
  if (name == "y") return BackHalf::NegativeY;
  if (name == "azimut") return BackHalf::Azimuth;
  return std::nullopt;
}

namespace {

std::string modelText(const BudgetChoices& choices, TerrainModel model) {
  return model == TerrainModel::None ? std::string(modelName(choices.model))
                                     : std::string(terrainModelName(model));
}

}  // namespace

// All three must hold: a terrain model or the azimuth rule alone is enough for choiceColumns to
// add its two columns.
bool defaultChoices(const BudgetChoices& choices, TerrainModel model) {
  return choices.model == PathLossModel::FreeSpace && choices.backHalf == BackHalf::NegativeY &&
         model == TerrainModel::None;
}

std::string choicesText(const BudgetChoices& choices, TerrainModel model) {
  return "modele: " + modelText(choices, model) +
         "; arriere: " + std::string(backHalfName(choices.backHalf));
}

// Call it after the other columns are pushed and before the header is written, so that its two
// come last. The returned fields are in the order of the names added; when empty, the callers'
// loops over them add nothing to a row.
std::vector<std::string> choiceColumns(const BudgetChoices& choices,
                                       std::vector<std::string>& columns, TerrainModel model) {
  if (defaultChoices(choices, model)) return {};
  columns.push_back("modele");
  columns.push_back("arriere");
  return {modelText(choices, model), std::string(backHalfName(choices.backHalf))};
}

namespace {

// Narrowed to float first, so that exact gives the shortest text of the float, as for the budget's
// figures, and not the longer one of a double.
std::string shownMetres(double value, bool exact) { return shown(static_cast<float>(value), exact); }

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Without a list no mobile is unplaced; with one, it needs an entry for each mobile.
bool unplaced(const PointsOptions& options, std::size_t m) {
  return options.unplaced && (*options.unplaced)[m];
}

// Whether the pair's figures are all undefined: a mobile without a place,
// an antenna switched off or beyond reach.
bool computesNothing(const PointsOptions& options, std::size_t m, const SiteAntenna& site,
                     const Mobile& mobile) {
  // The height difference is left out of the reach test, and a reach of 0 turns the test off.
  if (unplaced(options, m) || site.off) return true;
  const Vector3& from = site.antenna.position;
  return options.reach > 0 &&
         !withinReach(mobile.position.x - from.x, mobile.position.y - from.y, options.reach);
}

// The best antenna among those switched on: bestAntenna's, or where no
// power is finite the first one on, whose row --meilleure then keeps.
std::size_t bestOn(const std::vector<SiteAntenna>& antennas, const std::vector<LinkBudget>& budgets) {
  // bestAntenna falls back to 0 when no power is finite, and antenna 0 may be off. With antenna 0
  // off, antenna 1 on and both powers NaN, it gives 0 and the search below gives 1. The list of
  // antennas must not be empty, since antennas[best] is read at once.
  const std::size_t best = bestAntenna(budgets);
  if (!antennas[best].off) return best;
  std::size_t first = 0;
  while (first < antennas.size() && antennas[first].off) ++first;
  return first;
}

// Antenna a's budget for a mobile: the path of its place worked once, at
// the first of its sectors (paths), and taken from there by the others.
LinkBudget pointBudget(const std::vector<SiteAntenna>& antennas, const SharedPaths& paths,
                       std::size_t a, const Mobile& mobile, const BudgetChoices& choices,
                       std::vector<PlanePath>& places) {
  const SiteAntenna& site = antennas[a];
  const std::uint32_t first = paths.first[a];
  // An antenna that shares its place with no other needs no stored path. Otherwise the first
  // sector stores its path in places for the current mobile and the later ones read it, so the
  // antennas have to be worked in rising order.
  if (first == a && !paths.shared[a]) return linkBudget(site.antenna, site.terms, mobile, choices);
  if (first == a) places[a] = planePath(site.antenna, site.terms, mobile, choices);
  return planeBudget(site.antenna, site.terms, places[first], mobile, choices.backHalf);
}

// The figures of a pair that computes nothing.
GroundPair undefinedPair() {
  GroundPair pair;
  pair.budget = {kNaN, kNaN, kNaN, kNaN, kNaN};
  pair.groundMobileM = kNaN;
  return pair;
}

// What each pair asks for: its line of sight and clearance too.
PairRequest pairRequest(const PointsOptions& options) {
  PairRequest request;
  request.choices = options.choices;
  request.model = options.terrainModel;
  request.profile = true;
  return request;
}

// The rows over the ground: a profile per pair, or per place of sectors.
void writeGroundPoints(std::ostream& out, std::ostream& err, const std::vector<SiteAntenna>& antennas,
                       const std::vector<Mobile>& mobiles, const PointsOptions& options) {
  const Ground& ground = *options.ground;
  ValidityWarnings warnings(options.choices.model);
  const bool checked = options.choices.model != PathLossModel::FreeSpace;
  const CsvFormat csv{options.separator};
  std::vector<std::string> columns = budgetColumns();
  // Pushed before choiceColumns is called, so that "modele" and "arriere" stay the last columns;
  // the row loop below adds its fields in this same order.
  for (const char* name : {"sol_antenne_m", "sol_mobile_m", "visibilite", "fresnel"})
    columns.push_back(name);
  const std::vector<std::string> choices =
      choiceColumns(options.choices, columns, options.terrainModel);
  writeHeader(out, csv, columns);
  std::vector<GroundAntenna> sites;
  const itm::Parameters* itmRun = options.terrainModel == TerrainModel::Itm ? options.itm : nullptr;
  // Prepared once per antenna, outside the loop over the mobiles, and kept at the antenna's own
  // index, which sites[a] relies on below.
  for (const SiteAntenna& site : antennas) sites.push_back(groundAntenna(site, ground, itmRun));
  const SharedPaths paths = sharedPaths(sites);
  const PairRequest request = pairRequest(options);
  std::vector<double> buffer;
  std::vector<GroundPair> pairs(antennas.size());
  std::vector<LinkBudget> budgets(antennas.size());
  UndefinedPaths undefined;
  for (std::size_t m = 0; m < mobiles.size(); ++m) {
    const Mobile& mobile = mobiles[m];
    for (std::size_t a = 0; a < antennas.size(); ++a) {
      // One switched off has no row; undefined, it is never the best.
      if (computesNothing(options, m, antennas[a], mobile)) {
        // pairs and budgets are reused from one mobile to the next: without this reset, the
        // previous mobile's figures would stay and could win the choice of the best.
        pairs[a] = undefinedPair();
        budgets[a] = pairs[a].budget;
        continue;
      }
      // The sectors of a mast: their first's path, its warnings said once.
      const std::uint32_t first = paths.first[a];
      // The last argument numbers the pair uniquely over the run: with 3 antennas, mobile index 2
      // and antenna index 1 give 2 * 3 + 1 = 7. A free-space run passes null in place of the
      // warnings.
      pairs[a] = first != a ? sharedPair(pairs[first], sites[a], mobile, request)
                            : groundPair(ground, sites[a], mobile, request, buffer,
                                         checked ? &warnings : nullptr, m * antennas.size() + a);
      budgets[a] = pairs[a].budget;
      undefined.note(pairs[a]);
    }
    // The choice needs the budgets of the whole row of antennas, hence the separate loop for
    // writing.
    const std::size_t best = bestOn(antennas, budgets);
    // Pushed for each mobile, even one whose figures are all undefined, so that entry m of the
    // list belongs to mobile m when it starts empty.
    if (options.best) options.best->push_back(best);
    for (std::size_t a = 0; a < antennas.size(); ++a) {
      if ((options.bestOnly && a != best) || antennas[a].off) continue;
      const GroundPair& pair = pairs[a];
      const LinkBudget& budget = pair.budget;
      CsvRow row(out, csv);
      writeBudget(row, m, mobile, a, budget, options.exact);
      // The antenna's ground height comes from its preparation and does not depend on the pair,
      // unlike the mobile's, which undefinedPair sets to NaN.
      row.number(shownMetres(sites[a].groundM, options.exact))
          .number(shownMetres(pair.groundMobileM, options.exact));
      // Both branches write two fields, which keeps the columns after them aligned.
      if (pair.profiled)
        row.word(pair.lineOfSight ? "oui" : "non").number(shownMetres(pair.fresnel, options.exact));
      else
        row.word("indefini").word("indefini");
      for (const std::string& choice : choices) row.word(choice);
    }
  }
  warnings.print(err);
  undefined.print(err, "ligne indefinie", "lignes indefinies");
}

}  // namespace

void writePoints(std::ostream& out, std::ostream& err, const std::vector<SiteAntenna>& antennas,
                 const std::vector<Mobile>& mobiles, const PointsOptions& options) {
  if (options.ground) return writeGroundPoints(out, err, antennas, mobiles, options);
  ValidityWarnings warnings(options.choices.model);
  const bool checked = options.choices.model != PathLossModel::FreeSpace;
  const CsvFormat csv{options.separator};
  std::vector<std::string> columns = budgetColumns();
  // The terrain model is left at its default, None: without a ground, options.terrainModel has no
  // effect on the columns.
  const std::vector<std::string> choices = choiceColumns(options.choices, columns);
  writeHeader(out, csv, columns);
  std::vector<LinkBudget> budgets(antennas.size());
  const SharedPaths paths = sharedPaths(antennas);
  std::vector<PlanePath> places(antennas.size());
  for (std::size_t m = 0; m < mobiles.size(); ++m) {
    const Mobile& mobile = mobiles[m];
    for (std::size_t a = 0; a < antennas.size(); ++a) {
      if (computesNothing(options, m, antennas[a], mobile)) {
        budgets[a] = {kNaN, kNaN, kNaN, kNaN, kNaN};
        continue;
      }
      budgets[a] = pointBudget(antennas, paths, a, mobile, options.choices, places);
      // Sectors after the first reuse its path, so checking them too would count the same inputs
      // again.
      if (checked && paths.first[a] == a)
        warnings.check(pathLossInputs(antennas[a].antenna, mobile), m * antennas.size() + a);
    }
    const std::size_t best = bestOn(antennas, budgets);
    if (options.best) options.best->push_back(best);
    for (std::size_t a = 0; a < antennas.size(); ++a) {
      if ((options.bestOnly && a != best) || antennas[a].off) continue;
      const LinkBudget& budget = budgets[a];
      CsvRow row(out, csv);
      writeBudget(row, m, mobile, a, budget, options.exact);
      for (const std::string& choice : choices) row.word(choice);
    }
  }
  warnings.print(err);
}

}  // namespace liaison
