// couverture points: the link budget of every mobile and antenna, as CSV.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "coverage/ground_link.h"
#include "sites/inputs.h"

namespace liaison {

struct PointsOptions {
  bool exact = false;      // shortest text that reads back as the same float
  bool bestOnly = false;   // one row a mobile: the antenna of the highest power
  char separator = ',';     // ';' writes decimal commas
  BudgetChoices choices;   // the model and the back-half rule
  // Over the ground, when given: heights above it, the terrain model, and
  // the columns sol_antenne_m,sol_mobile_m,visibilite,fresnel after the
  // power.
  const Ground* ground = nullptr;
  TerrainModel terrainModel = TerrainModel::None;
  const itm::Parameters* itm = nullptr;  // under ITM
  // The mobiles without a place in the frame's range or on the ground,
  // when given: every figure of their rows undefined.
  const std::vector<bool>* unplaced = nullptr;
  // km, when above 0: an antenna farther than this from a mobile
  // (horizontally, in the frame) computes nothing, every figure of its
  // row undefined.
  double reach = 0;
  // When given: each mobile's best antenna, from 0, the row bestOnly keeps.
  std::vector<std::size_t>* best = nullptr;
};

// The header, then a row per mobile and antenna (or per mobile); when a
// choice is not liaison's, every row ends with the model and the rule, as
// the header's last columns "modele" and "arriere" say.  Warnings of
// inputs outside the model's range go to err.
void writePoints(std::ostream& out, std::ostream& err, const std::vector<SiteAntenna>& antennas,
                 const std::vector<Mobile>& mobiles, const PointsOptions& options);

// "espace-libre", "y", ... and whether they are liaison's.
std::string_view backHalfName(BackHalf rule);
std::optional<BackHalf> backHalfNamed(std::string_view name);
bool defaultChoices(const BudgetChoices& choices, TerrainModel model = TerrainModel::None);
// "modele: hata-urbain; arriere: azimut"
std::string choicesText(const BudgetChoices& choices, TerrainModel model = TerrainModel::None);
// The CSV columns of the choices, "modele" and "arriere", added to
// columns, and the fields that every row then ends with; nothing for
// liaison's choices, whose output keeps the columns it always had.
std::vector<std::string> choiceColumns(const BudgetChoices& choices,
                                       std::vector<std::string>& columns,
                                       TerrainModel model = TerrainModel::None);

// The index of the antenna with the highest finite power, ties to the
// first; 0 when none is finite.
std::size_t bestAntenna(const std::vector<LinkBudget>& budgets);

}  // namespace liaison
