#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "coverage/terrain_models.h"
#include "link/plane_models.h"

namespace liaison {
namespace {

TEST(ModelTables, EveryNameReadsBackAsItsModel) {
  std::set<std::string_view> names;
  for (const PlaneModel& row : planeModels()) {
    EXPECT_EQ(modelName(row.model), row.name);
    EXPECT_EQ(modelNamed(row.name), std::optional<PathLossModel>(row.model)) << row.name;
    EXPECT_FALSE(row.description.empty()) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
  }
  // None, the first row, has no name; the others are not the plane's.
  for (const TerrainModelRow& row : terrainModels().subspan(1)) {
    EXPECT_STREQ(terrainModelName(row.model), std::string(row.name).c_str());
    EXPECT_EQ(terrainModelNamed(row.name), std::optional<TerrainModel>(row.model)) << row.name;
    EXPECT_FALSE(row.description.empty()) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
  }
  EXPECT_STREQ(terrainModelName(TerrainModel::None), "");
  // Names as typed wrongly, or of the other table.
  for (std::string_view name : {"", "Hata-urbain", "hata", "ITM", "deygout "}) {
    EXPECT_EQ(modelNamed(name), std::nullopt) << name;
    EXPECT_EQ(terrainModelNamed(name), std::nullopt) << name;
  }
  EXPECT_EQ(modelNamed("itm"), std::nullopt);
  EXPECT_EQ(terrainModelNamed("hata-urbain"), std::nullopt);
}

TEST(ModelTables, RangesByRule) {
  // Hata's large city: its two published bands, the lower below the 300 MHz
  // split; two rays: from the break distance 4 hb hm / lambda, at 900 MHz,
  // 30 m and 1.5 m 162000 / 299792.458 km; free space: none.
  struct Case {
    PathLossModel model;
    Parameter parameter;
    PathLossInputs inputs;
    std::optional<double> low, high;
  } const cases[] = {
      {PathLossModel::HataLargeCity, Parameter::Frequency, {250, 30, 1.5, 5}, 150, 200},
      {PathLossModel::HataLargeCity, Parameter::Frequency, {300, 30, 1.5, 5}, 400, 1500},
      {PathLossModel::HataUrban, Parameter::Frequency, {250, 30, 1.5, 5}, 150, 1500},
      {PathLossModel::Cost231, Parameter::MobileHeight, {1800, 30, 1.5, 5}, 1, 10},
      {PathLossModel::TwoRay, Parameter::Distance, {900, 30, 1.5, 5}, 162000 / 299792.458,
       std::numeric_limits<double>::infinity()},
      {PathLossModel::TwoRay, Parameter::Frequency, {900, 30, 1.5, 5}, std::nullopt, std::nullopt},
      {PathLossModel::FreeSpace, Parameter::Distance, {900, 30, 1.5, 5}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(modelName(c.model)) + " " + std::string(parameterName(c.parameter)));
    const std::optional<ValidRange> range = validRange(c.model, c.parameter, c.inputs);
    ASSERT_EQ(range.has_value(), c.low.has_value());
    if (!range) continue;
    EXPECT_NEAR(range->low, *c.low, 1e-12);
    EXPECT_EQ(range->high, *c.high);
  }
  EXPECT_EQ(terrainHeights(TerrainModel::None), nullptr);
  EXPECT_EQ(terrainHeights(TerrainModel::Deygout), nullptr);
  const HeightDomain* itm = terrainHeights(TerrainModel::Itm);
  ASSERT_NE(itm, nullptr);
  EXPECT_STREQ(itm->model, "itm");
  EXPECT_EQ(itm->low, 0.5);
  EXPECT_EQ(itm->high, 3000);
}

TEST(ModelTables, HelpEntryNamesEveryModelInItsColumns) {
  // The entry's first line after the option, the others as far in, each
  // filled with words up to 81 columns (the entry's first line since it
  // was written), every model named in the tables' order.
  const std::string help = modelOptionHelp();
  const std::string option = "  --modele NOM       ";
  ASSERT_EQ(help.rfind(option, 0), 0u) << help;
  ASSERT_EQ(help.back(), '\n');
  std::vector<std::string> lines;
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string words;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const std::string& line = lines[i];
    EXPECT_LE(line.size(), 81u);
    if (i > 0) {
      EXPECT_EQ(line.rfind(std::string(option.size(), ' '), 0), 0u);
      EXPECT_NE(line[option.size()], ' ');
      // The line's first word did not fit on the last one.
      const std::size_t first = line.find(' ', option.size());
      EXPECT_GT(lines[i - 1].size() + 1 + (first - option.size()), 81u);
    }
    words += " " + line.substr(option.size());
  }
  std::size_t at = 0;
  const auto named = [&](std::string_view name) {
    at = words.find(" " + std::string(name), at);
    EXPECT_NE(at, std::string::npos) << name << " in order in " << words;
    if (at == std::string::npos) at = 0;
  };
  for (const PlaneModel& row : planeModels()) named(row.name);
  for (const TerrainModelRow& row : terrainModels().subspan(1)) named(row.name);
}

}  // namespace
}  // namespace liaison
