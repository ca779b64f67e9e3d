#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coverage/classes.h"
#include "outputs/contour.h"
#include "coverage/grid.h"
#include "sites/inputs.h"
#include "session/points.h"
#include "pattern_generator.h"
#include "platform/raw_file.h"
#include "scratch_folder.h"

namespace liaison {
namespace {

class CouvertureInputs : public testing::Test {
 protected:
  void SetUp() override {
    std::ofstream patterns(dir_ / "motifs.txt", std::ios::binary);
    writePatternFile(patterns, 3, false);
    std::ofstream(dir_ / "vide.txt") << "aucune\n";
  }
  std::string write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return dir_ / name;
  }
  ScratchFolder dir_;
};

TEST_F(CouvertureInputs, AntennaLinesAreTheAnswersOfLiaison) {
  const std::string path = write("site.txt",
                                 "# x y z azimut tilt frequence puissance perte fichier numero\n"
                                 "\n"
                                 "0 0 0.03 120 -2 900 20 3 motifs 2\r\n"
                                 "  1.5\t-0.8 0.1e-1 359.99997 90 1800 1e1 0 motifs.txt 3\n");
  std::ostringstream err;
  const auto antennas = readAntennas(path, err);
  ASSERT_TRUE(antennas) << err.str();
  ASSERT_EQ(antennas->size(), 2u);
  const Antenna& first = (*antennas)[0].antenna;
  EXPECT_EQ(first.position.z, static_cast<float>(0.03));
  EXPECT_EQ(first.azimuth, 120.0f);
  EXPECT_EQ(first.tilt, -2.0f);
  EXPECT_EQ(first.frequency, 900.0f);
  EXPECT_EQ(first.power, 20.0f);
  EXPECT_EQ(first.loss, 3.0f);
  EXPECT_EQ(first.gain, 15.5f);  // antenna 2 of the generated file
  const Antenna& second = (*antennas)[1].antenna;
  EXPECT_EQ(second.position.z, static_cast<float>(0.01));
  EXPECT_EQ(second.azimuth, 359.99997f);
  EXPECT_EQ(second.gain, 20.5f);
  EXPECT_EQ(second.power, 10.0f);
}

TEST_F(CouvertureInputs, EachBadAntennaLineIsNamed) {
  struct Case {
    const char* line;
    const char* message;  // after "FILE:2: "
  } const cases[] = {
      {"0 0 0 0 0 900 20 3 motifs", "10 champs attendus (x y z azimut tilt frequence puissance "
                                    "perte fichier numero), 9 lus"},
      {"0 0 0 0 0 900 20 3 motifs 1 1", "10 champs attendus (x y z azimut tilt frequence "
                                        "puissance perte fichier numero), 11 lus"},
      {"0 0 0 0 0 1.5e 20 3 motifs 1", "frequence : nombre attendu, « 1.5e » lu"},
      {"0 0 0 0 0 900 20 3,,5 motifs 1", "perte : nombre attendu, « 3,,5 » lu"},
      {"0 0 0 0 0 inf 20 3 motifs 1", "frequence : nombre attendu, « inf » lu"},
      {"0 0 0 360 0 900 20 3 motifs 1", "azimut 360 hors de [0, 360)"},
      // Stores as 360: refused as liaison refuses it.
      {"0 0 0 359.999999 0 900 20 3 motifs 1", "azimut 360 hors de [0, 360)"},
      {"0 0 0 -1 0 900 20 3 motifs 1", "azimut -1 hors de [0, 360)"},
      {"0 0 0 0 90.5 900 20 3 motifs 1", "tilt 90.5 hors de [-90, 90]"},
      {"0 0 0 0 0 900 20 3 motifs 2.7", "numero : nombre entier attendu, « 2.7 » lu"},
      {"0 0 0 0 0 900 20 3 motifs 4", "numero 4 hors de 1 a 3 (« DIR/motifs.txt »)"},
      {"0 0 0 0 0 900 20 3 motifs 0", "numero 0 hors de 1 a 3 (« DIR/motifs.txt »)"},
      {"0 0 0 0 0 900 20 3 absent 1", "fichier de diagrammes « DIR/absent.txt » introuvable ou "
                                      "illisible (fichier ordinaire attendu)"},
      {"0 0 0 0 0 900 20 3 vide 1", "le fichier « DIR/vide.txt » ne contient aucune antenne"},
  };
  const std::string dir = dir_.path().string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string path = write("site.txt", std::string("0 0 0 0 0 900 20 3 motifs 1\n") +
                                                   c.line + "\n");
    std::ostringstream err;
    EXPECT_FALSE(readAntennas(path, err));
    std::string message = c.message;
    if (const auto at = message.find("DIR"); at != std::string::npos) message.replace(at, 3, dir);
    EXPECT_EQ(err.str(), "couverture: " + path + ":2: " + message + "\n");
  }
  std::ostringstream err;
  EXPECT_FALSE(readAntennas(write("vide_de_lignes.txt", "# rien\n\n"), err));
  EXPECT_EQ(err.str(), "couverture: " + dir_ / "vide_de_lignes.txt" + ": aucune antenne\n");
}

TEST_F(CouvertureInputs, MobileLines) {
  const std::string path =
      write("mobiles.txt", "# x y z [gain perte]\n1.5 -0.8 0\n1;2;0,5; 3 ; 1\n\n-1;-2;0\x1a" "9 9 9\n");
  std::ostringstream err;
  std::optional<RawFile> none = RawFile::openRegular(write("aucune.txt", ""));
  ASSERT_TRUE(none);
  const auto mobiles = readMobiles(path, {2.5f, 0.5f}, *none, err);
  ASSERT_TRUE(mobiles) << err.str();
  ASSERT_EQ(mobiles->size(), 3u);  // the line after Ctrl-Z is never read
  EXPECT_EQ((*mobiles)[0].position.y, -0.8f);
  EXPECT_EQ((*mobiles)[0].gain, 2.5f);
  EXPECT_EQ((*mobiles)[0].loss, 0.5f);
  EXPECT_EQ((*mobiles)[1].position.z, 0.5f);
  EXPECT_EQ((*mobiles)[1].gain, 3.0f);
  EXPECT_EQ((*mobiles)[1].loss, 1.0f);
  EXPECT_EQ((*mobiles)[2].position.x, -1.0f);

  // Standard input through the same reader; a regular file stands for it.
  std::optional<RawFile> input = RawFile::openRegular(write("entree.txt", "0 0 0\n1 2\n"));
  ASSERT_TRUE(input);
  std::ostringstream errors;
  EXPECT_FALSE(readMobiles("-", {}, *input, errors));
  EXPECT_EQ(errors.str(),
            "couverture: entree standard:2: 3 champs (x y z) ou 5 champs (x y z gain perte) attendus, 2 lus\n");
}

TEST(CouvertureGrid, CellsAndCentres) {
  struct Case {
    Zone zone;
    double step;
    std::uint32_t width, height;
    float firstX, lastX, topY, bottomY;
  } const cases[] = {
      // 6 / 0.5 columns, 4 / 0.5 rows; centres half a step in.
      {{-3, 3, -2, 2}, 0.5, 12, 8, -2.75f, 2.75f, 1.75f, -1.75f},
      // A zone that is not a whole number of steps: the last cell passes it.
      {{0, 1, 0, 1}, 0.3, 4, 4, 0.15f, 1.05f, 0.85f, -0.05f},
      // The width over 1000 gives 1000 columns, though 2.6 / 0.0026
      // rounds to 1000.0000000000001.
      {{-1.3, 1.3, -1, 1}, 2.6 / 1000, 1000, 770, static_cast<float>(-1.3 + 0.5 * 0.0026),
       static_cast<float>(-1.3 + 999.5 * 0.0026), static_cast<float>(1 - 0.5 * 0.0026),
       static_cast<float>(1 - 769.5 * 0.0026)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    std::string reason;
    const std::optional<Grid> grid = makeGrid(c.zone, c.step, reason);
    ASSERT_TRUE(grid) << reason;
    EXPECT_EQ(grid->width, c.width);
    EXPECT_EQ(grid->height, c.height);
    EXPECT_EQ(grid->x.front(), c.firstX);
    EXPECT_EQ(grid->x.back(), c.lastX);
    EXPECT_EQ(grid->y(0), c.topY);
    EXPECT_EQ(grid->y(grid->height - 1), c.bottomY);
  }
  EXPECT_EQ(2.6 / (2.6 / 1000), 1000.0000000000001);  // the rounding guarded against
}

TEST(CouvertureGrid, RefusedZonesAndSteps) {
  struct Case {
    Zone zone;
    double step;
    const char* reason;
  } const cases[] = {
      {{1, 1, 0, 1}, 0.1, "zone vide : XMIN < XMAX et YMIN < YMAX attendus"},
      {{0, 1, 2, 1}, 0.1, "zone vide : XMIN < XMAX et YMIN < YMAX attendus"},
      {{0, 1, 0, 1}, 0, "le pas doit etre un nombre positif"},
      {{0, 1, 0, 1}, -0.1, "le pas doit etre un nombre positif"},
      {{0, 1, 0, 1}, NAN, "le pas doit etre un nombre positif"},
      {{0, 1, 0, 1}, 1e-300, "grille de plus de 1000000000 cellules"},
      {{0, 31623, 0, 31623}, 1, "grille de plus de 1000000000 cellules"},
      {{0, 100001, 0, 1}, 1, "grille de plus de 100000 colonnes"},
  };
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_FALSE(makeGrid(c.zone, c.step, reason));
    EXPECT_EQ(reason, c.reason);
  }
  std::string reason;
  EXPECT_TRUE(makeGrid({0, 31622, 0, 31622}, 1, reason));  // 999,950,884 cells
  // A span over a step so large that the quotient underflows: one cell.
  const std::optional<Grid> one = makeGrid({0, 1e-300, 0, 1e-300}, 1e300, reason);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->width, 1u);
  EXPECT_EQ(one->height, 1u);
}

TEST(CouvertureClasses, TenDecibelsFromTheThreshold) {
  struct Case {
    float power;
    int index;
  } const cases[] = {
      {NAN, 0},      {-150, 1},   {-120.01f, 1}, {-120, 2},  {-110.5f, 2}, {-110, 3},
      {-100.01f, 3}, {-100, 4},   {-90.01f, 4},  {-90, 5},   {-60.01f, 7}, {-60, 8},
      {-50.01f, 8},  {-50, 9},
      {20, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(powerClass(c.power, -100), c.index) << c.power;
}

TEST(CouvertureContour, SquaresBetweenCentres) {
  // Each square of four neighbouring centres whose corners differ gives a
  // segment between the midpoints of its edges, cutting off the corners
  // that differ from the others; row r of squares lies between the
  // centres of rows r - 1 and r, at y = r - 0.5 and r + 0.5, its edges'
  // midpoints at y = r.  At a saddle the two uncovered corners are cut
  // off, so that the covered diagonal stays joined.
  using Segments = std::vector<std::vector<double>>;
  struct Case {
    const char* name;
    std::uint32_t width;
    std::vector<std::vector<std::uint8_t>> rows;
    Segments segments;
  } const cases[] = {
      // A lone covered cell, centre (1.5, 1.5): a diamond through the
      // midpoints between its centre and its four neighbours'.
      {"lone cell", 3, {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
       {{1, 1.5, 1.5, 1},    // above, left: from the left midpoint to the upper one
        {1.5, 1, 2, 1.5},    // above, right
        {1, 1.5, 1.5, 2},    // below, left
        {1.5, 2, 2, 1.5}}},  // below, right
      // Saddle: top-right and bottom-left covered; the square's midpoints
      // are upper (1, 0.5), right (1.5, 1), lower (1, 1.5), left (0.5, 1).
      // The top-left corner is cut off by left-upper, the bottom-right by
      // lower-right.
      {"saddle, rising diagonal", 2, {{0, 1}, {1, 0}},
       {{0.5, 1, 1, 0.5}, {1, 1.5, 1.5, 1}}},
      // Saddle: top-left and bottom-right covered; the top-right corner is
      // cut off by upper-right, the bottom-left by left-lower.
      {"saddle, falling diagonal", 2, {{1, 0}, {0, 1}},
       {{1, 0.5, 1.5, 1}, {0.5, 1, 1, 1.5}}},
      // Two cells side by side, centres (1.5, 1.5) and (2.5, 1.5): a corner
      // cut at each end and a straight edge along them, above and below.
      {"two cells in a row", 4, {{0, 0, 0, 0}, {0, 1, 1, 0}, {0, 0, 0, 0}},
       {{1, 1.5, 1.5, 1}, {1.5, 1, 2.5, 1}, {2.5, 1, 3, 1.5},
        {1, 1.5, 1.5, 2}, {1.5, 2, 2.5, 2}, {2.5, 2, 3, 1.5}}},
      // Two cells one above the other, centres (1.5, 1.5) and (1.5, 2.5):
      // the middle row of squares gives the two vertical edges x = 1 and 2.
      {"two cells in a column", 3, {{0, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}},
       {{1, 1.5, 1.5, 1}, {1.5, 1, 2, 1.5},
        {1, 1.5, 1, 2.5}, {2, 1.5, 2, 2.5},
        {1, 2.5, 1.5, 3}, {1.5, 3, 2, 2.5}}},
      // A lone uncovered cell among covered ones: the same diamond as the
      // lone covered cell, each square now with three corners covered.
      {"hole", 3, {{1, 1, 1}, {1, 0, 1}, {1, 1, 1}},
       {{1, 1.5, 1.5, 1}, {1.5, 1, 2, 1.5}, {1, 1.5, 1.5, 2}, {1.5, 2, 2, 1.5}}},
      // Nothing to trace where every cell is alike.
      {"all covered", 2, {{1, 1}, {1, 1}}, {}},
      {"none covered", 2, {{0, 0}, {0, 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Segments segments;
    ContourTracer tracer(c.width, [&](ContourPoint a, ContourPoint b) {
      segments.push_back({a.x, a.y, b.x, b.y});
    });
    for (const auto& row : c.rows) tracer.addRow(row.data());
    EXPECT_EQ(segments, c.segments);
  }
}

TEST(CouverturePoints, BestAntennaTiesToTheFirstAndSkipsUndefined) {
  auto budgets = [](std::vector<float> powers) {
    std::vector<LinkBudget> list;
    for (float power : powers) list.push_back(LinkBudget{0, 0, 0, 0, power});
    return list;
  };
  EXPECT_EQ(bestAntenna(budgets({-80, -70, -70})), 1u);
  EXPECT_EQ(bestAntenna(budgets({NAN, -90, INFINITY})), 1u);
  EXPECT_EQ(bestAntenna(budgets({NAN, NAN})), 0u);
}

}  // namespace
}  // namespace liaison
