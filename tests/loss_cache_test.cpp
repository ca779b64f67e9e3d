// The figures kept between maps: a map after a change of its antennas,
// made from the figures of the map before it, against a whole run of the
// changed antennas, cell by cell and bit for bit, with the same summary's
// counts and warnings; on the plane under an empirical model and over the
// ridge's DEM under ITM, Deygout and line of sight.  A change of the model
// or of one ITM parameter alone reuses nothing.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "coverage/loss_cache.h"
#include "coverage/map_run.h"
#include "map_scene.h"
#include "scratch_folder.h"
#include "sites/site_frame.h"

namespace liaison {
namespace {

constexpr Zone kZone{-1, 1, -1, 1};

// Two sectors of one mast, and a third antenna apart; on the plane, and
// over the ridge's flat ground in the frame centred at 45.5 N 5.45 E.
constexpr const char* kPlaneSites =
    "0 0 0.03 0 -2 900 20 3 exemple 1\n"
    "0 0 0.03 120 -2 900 20 3 exemple 1\n"
    "0.6 -0.4 0.02 240 0 900 17 2 exemple 4\n";
constexpr const char* kRidgeSites =
    "0 0 0.03 0 0 900 20 3 exemple 4\n"
    "0 0 0.03 180 0 900 20 3 exemple 4\n"
    "-2 0 0.02 90 0 900 10 2 exemple 4\n";

struct Change {
  const char* name;
  const char* plane;  // the sites after the change
  const char* ridge;
  std::size_t reused;  // the antennas whose figures are the kept ones
};

const Change kChanges[] = {
    {"azimuth", "0 0 0.03 0 -2 900 20 3 exemple 1\n0 0 0.03 150 -2 900 20 3 exemple 1\n"
                "0.6 -0.4 0.02 240 0 900 17 2 exemple 4\n",
     "0 0 0.03 0 0 900 20 3 exemple 4\n0 0 0.03 200 0 900 20 3 exemple 4\n"
     "-2 0 0.02 90 0 900 10 2 exemple 4\n",
     3},
    {"tilt", "0 0 0.03 0 -2 900 20 3 exemple 1\n0 0 0.03 120 -7 900 20 3 exemple 1\n"
             "0.6 -0.4 0.02 240 4 900 17 2 exemple 4\n",
     "0 0 0.03 0 -6 900 20 3 exemple 4\n0 0 0.03 180 0 900 20 3 exemple 4\n"
     "-2 0 0.02 90 3 900 10 2 exemple 4\n",
     3},
    {"power and loss", "0 0 0.03 0 -2 900 80 1 exemple 1\n0 0 0.03 120 -2 900 20 3 exemple 1\n"
                       "0.6 -0.4 0.02 240 0 900 17 2 exemple 4\n",
     "0 0 0.03 0 0 900 20 3 exemple 4\n0 0 0.03 180 0 900 20 3 exemple 4\n"
     "-2 0 0.02 90 0 900 60 0 exemple 4\n",
     3},
    {"pattern number", "0 0 0.03 0 -2 900 20 3 exemple 3\n0 0 0.03 120 -2 900 20 3 exemple 1\n"
                       "0.6 -0.4 0.02 240 0 900 17 2 exemple 2\n",
     "0 0 0.03 0 0 900 20 3 exemple 1\n0 0 0.03 180 0 900 20 3 exemple 4\n"
     "-2 0 0.02 90 0 900 10 2 exemple 2\n",
     3},
    {"switched off", "0 0 0.03 0 -2 900 20 3 exemple 1\n0.6 -0.4 0.02 240 0 900 17 2 exemple 4\n",
     "0 0 0.03 180 0 900 20 3 exemple 4\n-2 0 0.02 90 0 900 10 2 exemple 4\n", 2},
    {"moved", "0 0 0.03 0 -2 900 20 3 exemple 1\n0 0 0.03 120 -2 900 20 3 exemple 1\n"
              "0.2 0.5 0.02 240 0 900 17 2 exemple 4\n",
     "0 0 0.03 0 0 900 20 3 exemple 4\n0 0 0.03 180 0 900 20 3 exemple 4\n"
     "-2 0.5 0.02 90 0 900 10 2 exemple 4\n",
     2},
    {"higher and another frequency", "0 0 0.04 0 -2 900 20 3 exemple 1\n"
                                     "0 0 0.03 120 -2 1800 20 3 exemple 1\n"
                                     "0.6 -0.4 0.02 240 0 900 17 2 exemple 4\n",
     "0 0 0.045 0 0 900 20 3 exemple 4\n0 0 0.03 180 0 1800 20 3 exemple 4\n"
     "-2 0 0.02 90 0 900 10 2 exemple 4\n",
     1},
};

struct Setting {
  const char* name;
  bool ridge;
  PathLossModel model;
  TerrainModel terrain;
  bool visibility;
  double step;
  unsigned threads;
};

const Setting kSettings[] = {
    {"plane, hata-urbain", false, PathLossModel::HataUrban, TerrainModel::None, false, 0.05, 3},
    {"plane, free space", false, PathLossModel::FreeSpace, TerrainModel::None, false, 0.1, 1},
    {"ridge, itm", true, PathLossModel::FreeSpace, TerrainModel::Itm, false, 0.125, 4},
    {"ridge, deygout", true, PathLossModel::FreeSpace, TerrainModel::Deygout, false, 0.125, 2},
    {"ridge, line of sight", true, PathLossModel::FreeSpace, TerrainModel::None, true, 0.2, 2},
};

// ITM's parameters by default, as carte's without ITM options.
const itm::Parameters kItm{};

void makeScene(const Setting& s, const std::string& path, Scene& scene, const Zone& zone = kZone) {
  TerrainOptions terrain;
  if (s.ridge) {
    terrain.dems = {std::string(LIAISON_TERRAIN_FIXTURES) + "/ridge"};
    terrain.origin = GeoPoint{45.5, 5.45};
  }
  ASSERT_NO_FATAL_FAILURE(readScene(path, terrain, s.model, s.terrain, scene));
  std::string reason;
  const std::optional<Grid> grid = makeGrid(zone, s.step, reason);
  ASSERT_TRUE(grid) << reason;
  MapRequest& request = scene.request;
  request.grid = *grid;
  request.mobile = {0.0015f, 2, 1};
  request.choices.model = s.model;
  request.threshold = -80;
  request.threads = s.threads;
  if (s.ridge) groundScene(terrain, s.terrain, s.visibility, kItm, scene);
}

struct Raster {
  std::vector<Cell> cells;
  MapResult result{PathLossModel::FreeSpace};
};

Raster whole(const MapRequest& request, LossCache* cache) {
  Raster made;
  std::string reason;
  const std::uint32_t width = mapGrid(request, reason)->width;
  const MapRowTaker take = [&](const MapRow& row) {
    made.cells.insert(made.cells.end(), row.cells, row.cells + width);
  };
  made.result = cache ? cache->run(request, take) : runMap(request, take);
  return made;
}

void expectSameCounts(const UndefinedPaths& a, const UndefinedPaths& b) {
  EXPECT_EQ(a.servedWithout(), b.servedWithout());
  EXPECT_EQ(a.all().total(), b.all().total());
  const std::size_t n = std::max(a.byAntenna().size(), b.byAntenna().size());
  for (std::size_t k = 0; k < n; ++k) {
    const UndefinedCounts none;
    const UndefinedCounts& x = k < a.byAntenna().size() ? a.byAntenna()[k] : none;
    const UndefinedCounts& y = k < b.byAntenna().size() ? b.byAntenna()[k] : none;
    EXPECT_EQ(x.voids, y.voids) << k;
    for (std::size_t r = 0; r < UndefinedCounts::kReasons; ++r) EXPECT_EQ(x.itmReasons[r], y.itmReasons[r]) << k;
  }
  std::ostringstream warnedA, warnedB;
  a.printWarnings(warnedA);
  b.printWarnings(warnedB);
  EXPECT_EQ(warnedA.str(), warnedB.str());
}

TEST(LossCache, ChangedAntennasRecombineToAWholeRunBitForBit) {
  for (const Setting& s : kSettings) {
    std::size_t others = 0;  // cells another antenna than the first serves
    for (const Change& change : kChanges) {
      SCOPED_TRACE(std::string(s.name) + ", " + change.name);
      ScratchFolder dir;
      Scene before, after;
      makeScene(s, writeSites(dir, "avant.txt", s.ridge ? kRidgeSites : kPlaneSites), before);
      makeScene(s, writeSites(dir, "apres.txt", s.ridge ? change.ridge : change.plane), after);
      LossCache cache;
      const Raster first = whole(before.request, &cache);
      ASSERT_TRUE(cache.servedLast());
      EXPECT_EQ(cache.reusedLast(), 0u);
      const Raster firstPlain = whole(before.request, nullptr);
      const Raster recombined = whole(after.request, &cache);
      EXPECT_EQ(cache.reusedLast(), change.reused);
      const Raster plain = whole(after.request, nullptr);
      ASSERT_EQ(first.cells.size(), firstPlain.cells.size());
      ASSERT_EQ(recombined.cells.size(), plain.cells.size());
      std::size_t differ = 0, defined = 0;
      for (std::size_t k = 0; k < plain.cells.size(); ++k) {
        differ += !sameCell(recombined.cells[k], plain.cells[k]);
        differ += !sameCell(first.cells[k], firstPlain.cells[k]);
        defined += plain.cells[k].antenna != 0;
        others += plain.cells[k].antenna > 1;
      }
      EXPECT_EQ(differ, 0u);
      EXPECT_GT(defined, 0u);
      const MapTally& a = recombined.result.tally;
      const MapTally& b = plain.result.tally;
      EXPECT_EQ(a.undefined, b.undefined);
      EXPECT_EQ(a.covered, b.covered);
      EXPECT_EQ(a.coveredBy, b.coveredBy);
      EXPECT_EQ(a.voidCells, b.voidCells);
      EXPECT_EQ(a.modelCells, b.modelCells);
      expectSameCounts(recombined.result.undefined, plain.result.undefined);
      // The empirical model's warnings, as the whole run gives them:
      // under Hata, the 20 m antenna's height and the paths under 1 km.
      std::ostringstream warnedRecombined, warnedPlain;
      recombined.result.warnings.print(warnedRecombined);
      plain.result.warnings.print(warnedPlain);
      EXPECT_EQ(warnedRecombined.str(), warnedPlain.str());
      EXPECT_EQ(warnedPlain.str().empty(), s.model == PathLossModel::FreeSpace) << warnedPlain.str();
    }
    // More than one antenna serves: the best server's choice is tested
    // (of line of sight, the first that sees a cell, here every one).
    if (!s.visibility) {
      EXPECT_GT(others, 0u) << s.name;
    }
  }
}

// What every figure depends on beyond its antenna: a change of the model
// alone, or of one ITM parameter alone, reuses no figure, and the map is
// a whole run's of the new model, bit for bit.
struct KeyChange {
  const char* name;
  bool ridge;
  PathLossModel before, after;
  void (*change)(itm::Parameters&);  // under ITM, on the ridge
};

const KeyChange kKeyChanges[] = {
    {"hata-urbain to hata-rural", false, PathLossModel::HataUrban, PathLossModel::HataRural, nullptr},
    {"hata-urbain to hata-grande-ville", false, PathLossModel::HataUrban, PathLossModel::HataLargeCity, nullptr},
    {"cost231 to cost231-metropole", false, PathLossModel::Cost231, PathLossModel::Cost231Metropolitan, nullptr},
    {"free space to deux-rayons", false, PathLossModel::FreeSpace, PathLossModel::TwoRay, nullptr},
    {"permittivity", true, {}, {}, [](itm::Parameters& p) { p.permittivity = 25; }},
    {"conductivity", true, {}, {}, [](itm::Parameters& p) { p.conductivity = 0.02; }},
    {"refractivity", true, {}, {}, [](itm::Parameters& p) { p.refractivity = 350; }},
    {"surface refractivity", true, {}, {}, [](itm::Parameters& p) { p.surfaceRefractivity = 301; }},
    {"climate", true, {}, {}, [](itm::Parameters& p) { p.climate = 6; }},
    {"polarization", true, {}, {}, [](itm::Parameters& p) { p.polarization = itm::Polarization::Horizontal; }},
    {"variability", true, {}, {}, [](itm::Parameters& p) { p.variability = 0; }},
    {"time", true, {}, {}, [](itm::Parameters& p) { p.time = 95; }},
    {"location", true, {}, {}, [](itm::Parameters& p) { p.location = 90; }},
    {"situation", true, {}, {}, [](itm::Parameters& p) { p.situation = 90; }},
    {"reliability and confidence", true, {}, {},
     [](itm::Parameters& p) { p.reliabilityConfidence = {{90, 70}}; }},
};

TEST(LossCache, AChangeOfModelOrOfOneItmParameterReusesNoFigure) {
  for (const KeyChange& k : kKeyChanges) {
    SCOPED_TRACE(k.name);
    const Setting& base = k.ridge ? kSettings[2] : kSettings[0];
    Setting before = base, after = base;
    before.model = k.before;
    after.model = k.after;
    ScratchFolder dir;
    Scene first, changed;
    const char* sites = k.ridge ? kRidgeSites : kPlaneSites;
    // On the ridge, its far side: paths beyond the horizon, where every
    // parameter weighs; broadcast at 90 % of the time, a mode that reads
    // every percentage, away from the median where every mode agrees.
    const Zone zone = k.ridge ? Zone{2.5, 6.5, -1, 1} : kZone;
    itm::Parameters was, now;
    was.time = now.time = 90;
    was.variability = now.variability = 3;
    if (k.change) k.change(now);
    const auto ground = [&](Scene& scene, const itm::Parameters& parameters, const char* name) {
      // The ground map of the parameters, as carte prepares it.
      TerrainOptions terrain;
      terrain.dems = {std::string(LIAISON_TERRAIN_FIXTURES) + "/ridge"};
      terrain.origin = GeoPoint{45.5, 5.45};
      ASSERT_NO_FATAL_FAILURE(readScene(writeSites(dir, name, sites), terrain, base.model, base.terrain, scene));
      std::string reason;
      scene.request.grid = *makeGrid(zone, base.step, reason);
      scene.request.mobile = {0.0015f, 2, 1};
      scene.request.threshold = -80;
      scene.request.threads = base.threads;
      ASSERT_NO_FATAL_FAILURE(groundScene(terrain, base.terrain, false, parameters, scene));
    };
    if (k.ridge) {
      ground(first, was, "avant.txt");
      ground(changed, now, "apres.txt");
    } else {
      makeScene(before, writeSites(dir, "avant.txt", sites), first);
      makeScene(after, writeSites(dir, "apres.txt", sites), changed);
    }
    LossCache cache;
    whole(first.request, &cache);
    const Raster cached = whole(changed.request, &cache);
    EXPECT_TRUE(cache.servedLast());
    EXPECT_EQ(cache.reusedLast(), 0u);
    const Raster plain = whole(changed.request, nullptr);
    const Raster old = whole(first.request, nullptr);
    ASSERT_EQ(cached.cells.size(), plain.cells.size());
    std::size_t differ = 0, moved = 0;
    for (std::size_t c = 0; c < plain.cells.size(); ++c) {
      differ += !sameCell(cached.cells[c], plain.cells[c]);
      moved += !sameCell(old.cells[c], plain.cells[c]);
    }
    EXPECT_EQ(differ, 0u);
    // The change changes the map: kept figures would have shown.
    EXPECT_GT(moved, 0u);
  }
}

// The mobile's gain and loss and the back half's rule change no kept
// figure: every antenna's is reused, and the cells are a whole run's.
TEST(LossCache, MobileGainLossAndBackHalfReuseEveryFigure) {
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(s.name);
    ScratchFolder dir;
    Scene before, after;
    const char* sites = s.ridge ? kRidgeSites : kPlaneSites;
    makeScene(s, writeSites(dir, "avant.txt", sites), before);
    makeScene(s, writeSites(dir, "apres.txt", sites), after);
    after.request.mobile.gain = 4.5f;
    after.request.mobile.loss = 0.25f;
    after.request.choices.backHalf = BackHalf::Azimuth;
    after.groundMap.request.choices.backHalf = BackHalf::Azimuth;
    LossCache cache;
    whole(before.request, &cache);
    const Raster recombined = whole(after.request, &cache);
    EXPECT_EQ(cache.reusedLast(), 3u);
    const Raster plain = whole(after.request, nullptr);
    ASSERT_EQ(recombined.cells.size(), plain.cells.size());
    std::size_t differ = 0;
    for (std::size_t k = 0; k < plain.cells.size(); ++k) differ += !sameCell(recombined.cells[k], plain.cells[k]);
    EXPECT_EQ(differ, 0u);
  }
}

// A bound too small for the figures: the map computed in full, the same
// cells, nothing kept for the next one.
TEST(LossCache, BeyondItsBoundTheMapIsComputedInFull) {
  const Setting& s = kSettings[0];
  ScratchFolder dir;
  Scene scene;
  makeScene(s, writeSites(dir, "sites.txt", kPlaneSites), scene);
  LossCache cache(1024);
  const Raster cached = whole(scene.request, &cache);
  EXPECT_FALSE(cache.servedLast());
  const Raster again = whole(scene.request, &cache);
  EXPECT_EQ(cache.reusedLast(), 0u);
  const Raster plain = whole(scene.request, nullptr);
  ASSERT_EQ(cached.cells.size(), plain.cells.size());
  for (std::size_t k = 0; k < plain.cells.size(); ++k) {
    EXPECT_TRUE(sameCell(cached.cells[k], plain.cells[k])) << k;
    EXPECT_TRUE(sameCell(again.cells[k], plain.cells[k])) << k;
  }
}

// A cancelled run keeps nothing of its own: the next one works every
// antenna's figures again, and gives a whole run's cells.
TEST(LossCache, CancelledRunKeepsNoFigures) {
  const Setting& s = kSettings[2];
  ScratchFolder dir;
  Scene scene;
  makeScene(s, writeSites(dir, "sites.txt", kRidgeSites), scene);
  LossCache cache;
  std::atomic<bool> cancel{false};
  MapControl control;
  control.cancel = &cancel;
  control.progress = [&](std::uint32_t rows) {
    if (rows == 2) cancel = true;
  };
  const MapResult cancelled = cache.run(scene.request, [](const MapRow&) {}, control);
  EXPECT_TRUE(cancelled.cancelled);
  const Raster next = whole(scene.request, &cache);
  EXPECT_EQ(cache.reusedLast(), 0u);
  const Raster plain = whole(scene.request, nullptr);
  ASSERT_EQ(next.cells.size(), plain.cells.size());
  for (std::size_t k = 0; k < plain.cells.size(); ++k)
    EXPECT_TRUE(sameCell(next.cells[k], plain.cells[k])) << k;
}

// The figures of a map and of its preview are both kept: after the
// preview, the map with a turned antenna reuses every antenna's.
TEST(LossCache, MapAndItsPreviewAreBothKept) {
  const Setting& s = kSettings[2];
  ScratchFolder dir;
  Scene before, turned;
  makeScene(s, writeSites(dir, "avant.txt", kRidgeSites), before);
  makeScene(s, writeSites(dir, "apres.txt", kChanges[0].ridge), turned);
  LossCache cache;
  whole(before.request, &cache);
  before.request.coarser = 4;
  whole(before.request, &cache);
  EXPECT_EQ(cache.reusedLast(), 0u);
  const Raster recombined = whole(turned.request, &cache);
  EXPECT_EQ(cache.reusedLast(), 3u);
  turned.request.coarser = 4;
  const Raster preview = whole(turned.request, &cache);
  EXPECT_EQ(cache.reusedLast(), 3u);
  for (const auto& [raster, coarser] : {std::pair{&recombined, 1u}, std::pair{&preview, 4u}}) {
    turned.request.coarser = coarser;
    const Raster plain = whole(turned.request, nullptr);
    ASSERT_EQ(raster->cells.size(), plain.cells.size());
    std::size_t differ = 0;
    for (std::size_t k = 0; k < plain.cells.size(); ++k) differ += !sameCell(raster->cells[k], plain.cells[k]);
    EXPECT_EQ(differ, 0u) << coarser;
  }
}

}  // namespace
}  // namespace liaison
