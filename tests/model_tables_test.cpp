#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "coverage/terrain_models.h"
#include "link/plane_models.h"

namespace liaison {
namespace {

TEST(ModelTables, EveryNameReadsBackAsItsModel) {
  // The names as the command line has always taken them, in --help's order.
  constexpr std::string_view kPlane[] = {"espace-libre", "hata-urbain", "hata-grande-ville",
                                         "hata-suburbain", "hata-rural", "cost231",
                                         "cost231-metropole", "deux-rayons"};
  ASSERT_EQ(planeModels().size(), std::size(kPlane));
  for (std::size_t i = 0; i < std::size(kPlane); ++i) {
    const auto model = static_cast<PathLossModel>(i);
    EXPECT_EQ(modelName(model), kPlane[i]);
    EXPECT_EQ(modelNamed(kPlane[i]), std::optional<PathLossModel>(model)) << kPlane[i];
  }
  struct Case {
    std::string_view name;
    std::optional<TerrainModel> model;
  } const terrain[] = {{"deygout", TerrainModel::Deygout}, {"itm", TerrainModel::Itm},
                       {"", std::nullopt},                 {"espace-libre", std::nullopt},
                       {"ITM", std::nullopt}};
  for (const Case& c : terrain) {
    EXPECT_EQ(terrainModelNamed(c.name), c.model) << c.name;
    if (c.model) {
      EXPECT_EQ(terrainModelName(*c.model), c.name);
    }
  }
  // The terrain models are not plane ones, nor the other way round.
  for (std::string_view name : {"deygout", "itm", "", "Hata-urbain", "hata"})
    EXPECT_EQ(modelNamed(name), std::nullopt) << name;
  EXPECT_STREQ(terrainModelName(TerrainModel::None), "");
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

TEST(ModelTables, HelpEntryAsTheCommandLineHasAlwaysGivenIt) {
  // carte --help's entry, as the program wrote it by hand.
  EXPECT_EQ(modelOptionHelp(),
            "  --modele NOM       l'affaiblissement de propagation : espace-libre (par defaut,\n"
            "                     celui de liaison), hata-urbain, hata-grande-ville,\n"
            "                     hata-suburbain, hata-rural, cost231, cost231-metropole,\n"
            "                     deux-rayons ; hauteurs au-dessus du sol z = 0, distance\n"
            "                     horizontale ; avec --terrain aussi deygout (espace libre et\n"
            "                     diffraction de Deygout sur le profil) et itm (le modele ITM\n"
            "                     sur le profil, ses parametres ci-dessous)\n");
}

}  // namespace
}  // namespace liaison
