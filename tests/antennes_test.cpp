#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "antenna/pattern_file.h"
#include "antennes/layout_check.h"
#include "antennes/listing.h"
#include "antennes/maker_import.h"
#include "antennes/svg_plot.h"
#include "pattern_generator.h"
#include "scratch_folder.h"

namespace liaison {
namespace {

namespace fs = std::filesystem;

const std::string kSource = LIAISON_SOURCE_DIR;

class AntennesTest : public testing::Test {
 protected:
  std::string path(const std::string& name) { return dir_ / name; }
  ScratchFolder dir_;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(AntennesTest, ListShowsWhatLiaisonLoads) {
  std::ostringstream out, err;
  EXPECT_EQ(listPatternFile(kSource + "/data/exemple", out, err), 0);
  const std::string text = out.str();
  EXPECT_EQ(text.rfind(kSource + "/data/exemple.txt : 4 antennes\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nAntenne 2 : ANTENNE 2 : secteur\n  | Nom : SECT-90-15\n"),
            std::string::npos);
  EXPECT_NE(text.find("  Gain : 15.5 dB\n  Horizontal : entree 0 = 0 dB, entree 359 = 0 dB\n"
                      "  Vertical : entree 0 = 0 dB, entree 359 = 0.12 dB\n"),
            std::string::npos);
  EXPECT_NE(text.find("\nAntenne 4 : ANTENNE 4 : omnidirectionnelle\n"), std::string::npos);
  EXPECT_TRUE(err.str().empty());

  std::ostringstream none;
  EXPECT_EQ(listPatternFile(path("absent"), out, none), 1);
  EXPECT_NE(none.str().find("absent.txt"), std::string::npos);
}

TEST_F(AntennesTest, ShippedFilesFollowTheLayout) {
  for (const char* file : {"/data/exemple.txt", "/tests/fixtures/exemple_crlf.txt"}) {
    std::ostringstream out, err;
    EXPECT_EQ(checkPatternFile(kSource + file, out, err), 0) << out.str();
    EXPECT_EQ(out.str(), kSource + file + " : aucune anomalie\n");
  }
}

TEST_F(AntennesTest, EachDepartureIsOneFindingAtItsLine) {
  std::ostringstream generated;
  writePatternFile(generated, 2, false);
  const std::vector<std::string> sample = linesOf(generated.str());
  // Line n of the file is sample[n - 1]; block 2 starts at line 744.
  struct Case {
    const char* name;
    int line;             // the line changed, 0 for none
    const char* becomes;  // its new text
    const char* append;   // bytes added at the end
    int dropLast;         // lines removed at the end
    const char* finding;  // after "FILE:"
  } const cases[] = {
      {"marker", 744, "ANTENN 2 : secteur", "", 0,
       "744: 1 marqueur ANTENNE pour 2 blocs de 742 lignes : un par bloc attendu "
       "(le bloc 2 en a 0)"},
      {"first line", 1, "ANTENNE en trop", "", 0,
       "1: 3 marqueurs ANTENNE pour 2 blocs de 742 lignes : un par bloc attendu "
       "(la premiere ligne en a 1)"},
      {"long line", 6, "Ouverture horizontale : 65 deg, soit 12 dBd.", "", 0,
       "6: 44 caracteres : 43 au plus attendus (une ligne plus longue est lue en plusieurs "
       "fois et decale tous les blocs suivants)"},
      {"gain", 4, "GAIN : 17.00", "", 0, "4: ligne « GAIN = nombre » attendue, « GAIN : 17.00 » lu"},
      {"heading", 21, "HORIZONTAL 360 degres : ", "", 0,
       "21: en-tete horizontal de 25 octets fin de ligne comprise : 24 attendus "
       "(le saut de 24 octets le passe)"},
      {"vertical heading", 383, "VERTICAL 360 degres:", "", 0,
       "383: en-tete vertical de 21 octets fin de ligne comprise : 22 attendus "
       "(le saut de 22 octets le passe)"},
      {"angle", 31, "10 0.28", "", 0, "31: angle 9 attendu en tete de paire, 10 lu"},
      {"pair", 500, "116", "", 0, "500: paire « 116 attenuation » attendue, « 116 » lu"},
      {"missing pairs", 0, "", "", 2,
       "1483: le bloc 2 s'arrete apres 740 lignes : 742 attendues (ses paires manquantes "
       "ne sont pas lues)"},
      {"Ctrl-Z", 0, "", "\x1a" "suite\n", 0,
       "1486: Ctrl-Z avant la fin du fichier : ce qui le suit n'est jamais lu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = sample;
    if (c.line) lines[static_cast<std::size_t>(c.line - 1)] = c.becomes;
    lines.resize(lines.size() - static_cast<std::size_t>(c.dropLast));
    std::string content;
    for (const std::string& line : lines) content += line + "\n";
    content += c.append;
    const std::string file = path("casse.txt");
    std::ofstream(file, std::ios::binary) << content;
    std::ostringstream out, err;
    EXPECT_EQ(checkPatternFile(file, out, err), 1);
    EXPECT_EQ(out.str(), file + ":" + c.finding + "\n" + file + " : 1 anomalie\n");
  }
}

// The attenuations of a maker file's tables, read on their own.
std::vector<float> makerTables(const std::string& file) {
  std::ifstream in(file);
  std::vector<float> values;
  bool inTable = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("HORIZONTAL", 0) == 0 || line.rfind("VERTICAL", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    std::istringstream pair(line);
    float angle, attenuation;
    if (pair >> angle >> attenuation) values.push_back(std::strtof(
        line.substr(line.find(' ') + 1).c_str(), nullptr));
  }
  return values;
}

TEST_F(AntennesTest, ImportedFilesFollowTheLayoutAndKeepTheValues) {
  const std::string maker = kSource + "/tests/fixtures/maker/";
  const std::string output = path("importe.txt");
  std::ostringstream out, err;
  ASSERT_EQ(importMakerFiles({maker + "secteur.msi", maker + "omni.msi"}, output, out, err), 0)
      << err.str();
  std::ostringstream check, checkErr;
  EXPECT_EQ(checkPatternFile(output, check, checkErr), 0) << check.str();

  std::optional<PatternFile> file = PatternFile::open(output);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->countAntennas(), 2);
  const float gains[] = {static_cast<float>(15.0 + 2.15), 10.0f};  // 15 dBd, 10 dBi
  const char* inputs[] = {"secteur.msi", "omni.msi"};
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(inputs[n - 1]);
    Antenna antenna;
    file->readBlock(n, antenna);
    EXPECT_EQ(antenna.gain, gains[n - 1]);
    const std::vector<float> expected = makerTables(maker + inputs[n - 1]);
    ASSERT_EQ(expected.size(), 720u);
    for (std::size_t i = 0; i < 360; ++i) {
      EXPECT_EQ(antenna.horizontalPattern[i].angle, static_cast<float>(i));
      EXPECT_EQ(antenna.horizontalPattern[i].attenuation, expected[i]);
      EXPECT_EQ(antenna.verticalPattern[i].attenuation, expected[360 + i]);
    }
  }
  const std::vector<std::string> head = file->blockHead(1, 19);
  EXPECT_EQ(head[0], "ANTENNE 1 : SECT-65-15dBd exemple");
  EXPECT_NE(std::find(head.begin(), head.end(), "Converti en dBi : +2.15 dB"), head.end());
  EXPECT_NE(std::find(head.begin(), head.end(), "Source : secteur.msi"), head.end());
}

TEST_F(AntennesTest, ImportedFieldsNeverCountAsMarkers) {
  // Its tilt and comment put "ANTENNE" where a counting chunk starts
  // ("Tilt : " and "Commentaire : " are 7 and 14 characters long).
  const std::string output = path("marqueurs.txt");
  std::ostringstream out, err;
  ASSERT_EQ(importMakerFiles({kSource + "/tests/fixtures/maker/marqueurs.msi"}, output, out, err),
            0)
      << err.str();
  std::optional<PatternFile> file = PatternFile::open(output);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->countAntennas(), 1);
  const std::vector<std::string> head = file->blockHead(1, 19);
  EXPECT_EQ(head[0], "ANTENNE 1 : Antenne PANNEAU");
  EXPECT_EQ(head[1], "Constructeur : AntenneS Antenne");
  EXPECT_EQ(head[8], "Tilt : Antenne");
  EXPECT_EQ(head[13], "Commentaire : Antenne de toit, AntenneAnten");
  std::ostringstream check, checkErr;
  EXPECT_EQ(checkPatternFile(output, check, checkErr), 0) << check.str();
}

TEST_F(AntennesTest, ImportRefusesBadMakerFilesWithFileAndLine) {
  const std::string maker = kSource + "/tests/fixtures/maker/";
  struct Case {
    const char* file;
    const char* message;
  } const cases[] = {
      {"angle_hors_ordre.msi", "angle_hors_ordre.msi:44: angle 40 attendu, « 41 » lu"},
      {"valeur_invalide.msi", "valeur_invalide.msi:465: attenuation en dB (nombre positif) "
                              "attendue, « beaucoup » lu"},
  };
  {
    SCOPED_TRACE("missing file");
    std::ostringstream out, err;
    EXPECT_EQ(importMakerFiles({maker + "absent.msi"}, path("refuse.txt"), out, err), 1);
    EXPECT_EQ(err.str(), "antennes: " + maker +
                             "absent.msi: fichier introuvable ou illisible (fichier ordinaire "
                             "attendu)\n");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ostringstream out, err;
    const std::string output = path("refuse.txt");
    EXPECT_EQ(importMakerFiles({maker + "secteur.msi", maker + c.file}, output, out, err), 1);
    EXPECT_EQ(err.str(), maker + c.message + "\n");
    EXPECT_FALSE(fs::exists(output));  // nothing is written unless every input reads
  }
}

TEST(Plot, PolarGeometry) {
  const PlotPoint centre{0, 0};
  struct Case {
    PlotTable table;
    double angle, attenuation;
    double x, y;
  } const cases[] = {
      {PlotTable::Horizontal, 0, 0, 0, -100},     // the azimuth at the top, at the rim
      {PlotTable::Horizontal, 90, 10, 75, 0},     // clockwise: 90 to the right
      {PlotTable::Horizontal, 180, 20, 0, 50},
      {PlotTable::Horizontal, 270, 50, 0, 0},     // beyond the scale: the centre
      {PlotTable::Vertical, 0, 10, 75, 0},        // the horizon in front, to the right
      {PlotTable::Vertical, 90, 0, 0, -100},      // upwards
      {PlotTable::Vertical, 180, -5, -100, 0},    // above the peak: the rim
  };
  for (const Case& c : cases) {
    const PlotPoint p = polarPoint(c.table, c.angle, c.attenuation, 40, centre, 100);
    EXPECT_NEAR(p.x, c.x, 1e-9) << c.angle;
    EXPECT_NEAR(p.y, c.y, 1e-9) << c.angle;
  }
}

TEST(Plot, KnownPatternLandsWhereExpected) {
  Antenna antenna;
  for (PatternEntry& entry : antenna.horizontalPattern) entry.attenuation = 40;
  antenna.horizontalPattern[90].attenuation = 10;
  for (PatternEntry& entry : antenna.verticalPattern) entry.attenuation = 25;
  antenna.verticalPattern[90].attenuation = 55;  // the vertical scale grows to 60 dB
  std::ostringstream svg;
  writePlot(svg, "A & <B>", antenna);
  const std::string text = svg.str();
  std::string polygons[2];
  std::size_t from = 0;
  for (std::string& polygon : polygons) {
    const std::string key = "points=\"";
    const std::size_t start = text.find(key, from);
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = text.find('"', start + key.size());
    ASSERT_NE(end, std::string::npos);
    polygon = text.substr(start + key.size(), end - start - key.size());
    from = end;
  }
  auto point = [](const std::string& polygon, int i) {
    std::istringstream in(polygon);
    std::string item;
    for (int k = 0; k <= i; ++k) in >> item;
    return item;
  };
  // Centres (250, 340) and (750, 340), radius 200.
  EXPECT_EQ(point(polygons[0], 90), "400.00,340.00");  // 10 of 40 dB, to the right
  EXPECT_EQ(point(polygons[0], 0), "250.00,340.00");   // 40 of 40 dB: the centre
  EXPECT_EQ(point(polygons[1], 90), "750.00,323.33");  // 55 of 60 dB, upwards
  EXPECT_NE(text.find("A &amp; &lt;B&gt; - gain 0 dB"), std::string::npos);
  EXPECT_NE(text.find(">-60 dB<"), std::string::npos);
}

}  // namespace
}  // namespace liaison
