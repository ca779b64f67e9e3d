// couverture's input lines as users type them: the three separator rules,
// numbers that do not fit a float, heights where a model has no value,
// pattern blocks cut short and pattern files named with their extension;
// a file's bytes as messages show them, counts of one, and lists of
// numbers typed as separate words.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "antenna/pattern_file.h"
#include "console/format.h"
#include "console/guillemets.h"
#include "console/arguments.h"
#include "sites/inputs.h"
#include "sites/message_text.h"
#include "sites/site_frame.h"
#include "sites/validity.h"
#include "link/link_budget.h"
#include "pattern_generator.h"
#include "platform/raw_file.h"
#include "scratch_folder.h"

namespace liaison {
namespace {

class InputLines : public testing::Test {
 protected:
  void SetUp() override {
    std::ostringstream patterns;
    writePatternFile(patterns, 3, false);
    generated_ = patterns.str();
    write("motifs.txt", generated_);
  }
  std::string write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return dir_ / name;
  }
  // The first `lines` lines of the generated file, each with its LF.
  std::string firstLines(std::size_t lines) const {
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines; ++i) at = generated_.find('\n', at) + 1;
    return generated_.substr(0, at);
  }
  // The message of a refused ANTENNES line, or "" when it is taken.
  std::string antennaLine(const std::string& line, PathLossModel model = PathLossModel::FreeSpace) {
    const std::string path = write("site.txt", line + "\n");
    std::ostringstream err;
    const auto antennas = readAntennas(path, err, model);
    if (antennas) return "";
    std::string message = err.str();
    const std::string where = "couverture: " + path + ":1: ";
    if (message.rfind(where, 0) == 0) message.erase(0, where.size());
    for (std::size_t at; (at = message.find(dir_.path().string())) != std::string::npos;)
      message.replace(at, dir_.path().string().size(), "DIR");
    return message;
  }
  std::string generated_;
  ScratchFolder dir_;
};

TEST_F(InputLines, TheLineShowsItsSeparator) {
  struct Case {
    const char* line;
    float x, y, z;        // when read
    const char* message;  // when refused, after "FILE:1: "
  } const cases[] = {
      // A ';': fields between them, blanks around ignored, decimal commas.
      {"1,5;-0,8;0", 1.5f, -0.8f, 0, nullptr},
      {" 1,5 ; -0.8 ;0 ", 1.5f, -0.8f, 0, nullptr},
      // A comma followed by a blank, or no blank at all: commas separate.
      {"1.5, -0.8, 0", 1.5f, -0.8f, 0, nullptr},
      {"1.5,-0.8,0", 1.5f, -0.8f, 0, nullptr},
      {"1.5 , -0.8 , 0", 1.5f, -0.8f, 0, nullptr},
      // Blanks separate; a comma between two digits is a decimal comma.
      {"1,5 -0,8 0", 1.5f, -0.8f, 0, nullptr},
      {"1.5\t-0.8  0\r", 1.5f, -0.8f, 0, nullptr},
      // What is not one whole number is refused, never read in pieces.
      {"1,5,2 0 0", 0, 0, 0, "x : nombre attendu, « 1,5,2 » lu"},
      {",5 0 0", 0, 0, 0, "x : nombre attendu, « ,5 » lu"},
      {"1.5, -0.8 0", 0, 0, 0, "3 champs (x y z) ou 5 champs (x y z gain perte) attendus, 2 lus"},
      {"1,5;-0,8 0", 0, 0, 0, "3 champs (x y z) ou 5 champs (x y z gain perte) attendus, 2 lus"},
      {"1;;0", 0, 0, 0, "y : nombre attendu, «  » lu"},
      {"1.5,-0.8,0,", 0, 0, 0, "3 champs (x y z) ou 5 champs (x y z gain perte) attendus, 4 lus"},
      // Numbers beyond a float, even when a double holds them.
      {"1e39 0 0", 0, 0, 0, "x : nombre trop grand pour un float (3.4e38 au plus), « 1e39 » lu"},
      {"0 -1e309 0", 0, 0, 0, "y : nombre trop grand pour un float (3.4e38 au plus), « -1e309 » lu"},
      {"0 0 inf", 0, 0, 0, "z : nombre attendu, « inf » lu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string path = write("mobiles.txt", std::string(c.line) + "\n");
    std::optional<RawFile> none = RawFile::openRegular(path);
    ASSERT_TRUE(none);
    std::ostringstream err;
    const auto mobiles = readMobiles(path, {}, *none, err);
    if (c.message) {
      EXPECT_FALSE(mobiles);
      EXPECT_EQ(err.str(), "couverture: " + path + ":1: " + c.message + "\n");
      continue;
    }
    ASSERT_TRUE(mobiles) << err.str();
    ASSERT_EQ(mobiles->size(), 1u);
    EXPECT_EQ((*mobiles)[0].position.x, c.x);
    EXPECT_EQ((*mobiles)[0].position.y, c.y);
    EXPECT_EQ((*mobiles)[0].position.z, c.z);
  }
}

TEST_F(InputLines, AntennaLinesByTheSameRules) {
  // A French spreadsheet's line: decimal commas, and a file name with a
  // comma and a blank between semicolons.
  write("mes motifs, v2.txt", generated_);
  const std::string path =
      write("site.txt", "0;0;0,03;120;-2;900;20;3,5;mes motifs, v2;2\n1,5 0 0,02 0 0 1800 5 1 motifs 3\n");
  std::ostringstream err;
  const auto antennas = readAntennas(path, err);
  ASSERT_TRUE(antennas) << err.str();
  ASSERT_EQ(antennas->size(), 2u);
  EXPECT_EQ((*antennas)[0].antenna.position.z, 0.03f);
  EXPECT_EQ((*antennas)[0].antenna.loss, 3.5f);
  EXPECT_EQ((*antennas)[0].antenna.gain, 15.5f);  // antenna 2 of the generated file
  EXPECT_EQ((*antennas)[1].antenna.position.x, 1.5f);
  EXPECT_EQ((*antennas)[1].antenna.position.z, 0.02f);
  EXPECT_EQ(antennaLine("0 0 0 0 0 1e39 20 3 motifs 1"),
            "frequence : nombre trop grand pour un float (3.4e38 au plus), « 1e39 » lu\n");
}

TEST_F(InputLines, AnAntennaHeightWithoutAModelValue) {
  struct Case {
    const char* line;
    PathLossModel model;
    const char* message;  // "" when taken
  } const cases[] = {
      {"0 0 0 0 0 900 20 3 motifs 1", PathLossModel::HataUrban,
       "hata-urbain n'a pas de valeur a une hauteur de l'antenne de 0 m (domaine de validite : "
       "30 a 200 m)\n"},
      {"0 0 -0.001 0 0 900 20 3 motifs 1", PathLossModel::TwoRay,
       "deux-rayons n'a pas de valeur a une hauteur de l'antenne de -1 m (hauteurs au-dessus de "
       "0 m attendues)\n"},
      {"0 0 -0 0 0 900 20 3 motifs 1", PathLossModel::Cost231,
       "cost231 n'a pas de valeur a une hauteur de l'antenne de 0 m (domaine de validite : 30 a "
       "200 m)\n"},
      // Merely outside the range: taken, warned about later.
      {"0 0 0.001 0 0 900 20 3 motifs 1", PathLossModel::HataUrban, ""},
      // Free space has a value at any height.
      {"0 0 0 0 0 900 20 3 motifs 1", PathLossModel::FreeSpace, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(antennaLine(c.line, c.model), c.message);
  }
}

TEST_F(InputLines, APatternBlockCutShortIsRefused) {
  // 1 + 742 lines of block 1, then 30 of block 2: its pairs 0 to 9.
  write("court.txt", firstLines(1 + 742 + 30));
  EXPECT_EQ(antennaLine("0 0 0.03 0 0 900 20 3 court 1"), "");
  EXPECT_EQ(antennaLine("0 0 0.03 0 0 900 20 3 court 2"),
            "le bloc de l'antenne 2 de « DIR/court.txt » s'arrete apres 30 lignes sur 742 : il y "
            "manque le tableau horizontal a partir de l'angle 10 et le tableau vertical\n");
  // The last line without its LF is still a line: the block is whole.
  const std::string whole = firstLines(1 + 742);
  write("sans_fin.txt", whole.substr(0, whole.size() - 1));
  EXPECT_EQ(antennaLine("0 0 0.03 0 0 900 20 3 sans_fin 1"), "");
}

TEST(PatternBlock, WhatACutShortBlockLacks) {
  // Lines of a block from 1: 3 GAIN, 21 to 380 the horizontal pairs 0 to
  // 359, 383 to 742 the vertical ones.
  struct Case {
    std::uint64_t lines;
    const char* lacks;
  } const cases[] = {
      {0, "la ligne GAIN et les deux tableaux"},
      {2, "la ligne GAIN et les deux tableaux"},
      {3, "les deux tableaux"},
      {20, "les deux tableaux"},
      {21, "le tableau horizontal a partir de l'angle 1 et le tableau vertical"},
      {379, "le tableau horizontal a partir de l'angle 359 et le tableau vertical"},
      {380, "le tableau vertical"},
      {382, "le tableau vertical"},
      {383, "le tableau vertical a partir de l'angle 1"},
      {741, "le tableau vertical a partir de l'angle 359"},
      {742, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(blockShortfall(c.lines), c.lacks) << c.lines;
}

TEST_F(InputLines, PatternFilesNamedWithTheirExtension) {
  // "double" exists beside "double.txt": the name as given wins.
  std::ostringstream one;
  writePatternFile(one, 1, false);
  write("double", one.str());
  write("double.txt", generated_);
  write("Motifs.TXT", generated_);
  write("motif.dat", generated_);
  struct Case {
    const char* line;
    const char* message;  // "" when taken
  } const cases[] = {
      {"0 0 0.03 0 0 900 20 3 motifs.txt 3", ""},
      {"0 0 0.03 0 0 900 20 3 Motifs.TXT 3", ""},
      {"0 0 0.03 0 0 900 20 3 motif.dat 3", ""},
      {"0 0 0.03 0 0 900 20 3 double 2", "numero 2 hors de 1 a 1 (« DIR/double »)\n"},
      {"0 0 0.03 0 0 900 20 3 absent.dat 1",
       "fichier de diagrammes « DIR/absent.dat » introuvable ou illisible (fichier ordinaire "
       "attendu)\n"},
      {"0 0 0.03 0 0 900 20 3 absent 1",
       "fichier de diagrammes « DIR/absent.txt » introuvable ou illisible (fichier ordinaire "
       "attendu)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(antennaLine(c.line), c.message);
  }
}

TEST(TwoRays, TheFloorIsTheFreeSpaceLossTheBudgetShows) {
  // 900 MHz, antenna at 30 m, mobile at 1.5 m, 100 m away: plane earth
  // 80 - 29.54 - 3.52 = 46.94 dB, below free space.  At the slant distance
  // sqrt(0.1^2 + 0.0285^2) = 0.103982 km free space is
  // 59.085 + 32.4 - 19.661 = 71.82 dB; at the horizontal 0.1 km, 71.48 dB.
  Antenna antenna;
  antenna.set(Vector3(0, 0, 0.03f), 20, 900, 0, 0, 0);
  Mobile mobile;
  mobile.set(Vector3(0.1f, 0, 0.0015f), 0, 0);
  const LinkBudget free = linkBudget(antenna, antennaTerms(antenna), mobile, {});
  const LinkBudget twoRay =
      linkBudget(antenna, antennaTerms(antenna), mobile, {PathLossModel::TwoRay, BackHalf::NegativeY});
  EXPECT_NEAR(twoRay.propagation, 71.82, 0.005);
  EXPECT_EQ(twoRay.propagation, free.propagation);
  EXPECT_NEAR(pathLoss(PathLossModel::TwoRay, {900, 30, 1.5, 0.1}), 71.82, 0.005);
}

TEST(LargeCity, BetweenItsTwoFormulasIsOutsideTheRange) {
  struct Case {
    double frequency;  // MHz
    const char* warning;
  } const cases[] = {
      {150, ""},
      {200, ""},
      {250, "frequence 250 MHz hors du domaine de validite (150 a 200 MHz)"},
      {350, "frequence 350 MHz hors du domaine de validite (400 a 1500 MHz)"},
      {400, ""},
      {1500, ""},
      {100, "frequence 100 MHz hors du domaine de validite (150 a 200 MHz)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    ValidityWarnings warnings(PathLossModel::HataLargeCity);
    warnings.check({c.frequency, 30, 1.5, 5}, 0);
    std::ostringstream err;
    warnings.print(err);
    EXPECT_EQ(err.str(), *c.warning ? std::string("couverture: avertissement : hata-grande-ville : ") +
                                          c.warning + " ; les valeurs sont calculees quand meme\n"
                                    : std::string());
  }
}

TEST(MessageText, AFilesBytesShownSafely) {
  const std::string forty(40, 'a');
  struct Case {
    std::string bytes, shown;
  };
  const Case cases[] = {
      {"12.5", "12.5"},
      {"", ""},
      // Control characters, DEL, and bytes of no UTF-8 character: one '?' each.
      {std::string("1\x1b[2J\x00x", 7), "1?[2J?x"},
      {"a\tb\x7f", "a?b?"},
      {"caf\xe9", "caf?"},          // Latin-1: no UTF-8 character
      {"caf\xc3\xa9", "caf\xc3\xa9"},  // U+00E9 in UTF-8, one character
      {"\xc2\x85", "??"},          // U+0085, a C1 control character
      {"\xc0\xaf", "??"},          // an overlong '/'
      {"\xed\xa0\x80", "???"},     // a surrogate
      {"\xe2\x82", "??"},          // a character cut short
      // 40 characters shown whole; 41 cut to 37 and "...".
      {forty, forty},
      {forty + "b", std::string(37, 'a') + "..."},
      // Counted in characters, not bytes: 41 two-byte characters.
      {[] {
         std::string e;
         for (int i = 0; i < 41; ++i) e += "\xc3\xa9";
         return e;
       }(),
       [] {
         std::string e;
         for (int i = 0; i < 37; ++i) e += "\xc3\xa9";
         return e + "...";
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(shownText(c.bytes), c.shown);
  }
}

TEST(MessageText, OneInTheSingular) {
  EXPECT_EQ(counted(0, "ligne indefinie", "lignes indefinies"), "0 lignes indefinies");
  EXPECT_EQ(counted(1, "ligne indefinie", "lignes indefinies"), "1 ligne indefinie");
  EXPECT_EQ(counted(2, "ligne indefinie", "lignes indefinies"), "2 lignes indefinies");
}

TEST(MessageText, FrenchQuotesAroundTheTextAsItIs) {
  struct Case {
    std::string text, quoted;
  };
  const Case cases[] = {
      {"", "\xc2\xab  \xc2\xbb"},
      {"sites.txt", "\xc2\xab sites.txt \xc2\xbb"},
      // Not shownText's: a name given on the command line is shown whole.
      {"a\tb" + std::string(50, 'z'), "\xc2\xab a\tb" + std::string(50, 'z') + " \xc2\xbb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(guillemets(c.text), c.quoted);
    EXPECT_EQ("lu " + guillemets(c.text), "lu " + c.quoted);
  }
}

TEST(SwappedHint, AskedWhereTheOtherOrderWouldHaveAPlace) {
  const std::string hint = " ; latitude et longitude inversees ?";
  const PlaceTest inRange = [](FramePoint point) {
    std::string unused;
    return withinFrameRange(point, "", unused);
  };
  const PlaceTest never = [](FramePoint) { return false; };
  struct Case {
    SiteCoordinates coordinates;
    bool origin;  // at 45.5 N 5.5 E; without one, no frame before a first site
    double x, y;
    const PlaceTest* failed;  // none: the pair did not convert
    bool asked;
  };
  const Case cases[] = {
      // Not converted: asked of a longitude typed first, y a latitude.
      {SiteCoordinates::Geographic, true, 100, 45, nullptr, true},
      {SiteCoordinates::Geographic, false, -120, -30, nullptr, true},
      {SiteCoordinates::Geographic, true, 180, 90, nullptr, true},
      {SiteCoordinates::Geographic, true, 90, 45, nullptr, false},    // x a latitude
      {SiteCoordinates::Geographic, true, 181, 45, nullptr, false},   // x no longitude
      {SiteCoordinates::Geographic, true, 100, 95, nullptr, false},   // y no latitude
      {SiteCoordinates::Frame, true, 100, 45, nullptr, false},        // frame km
      // Out of range: asked where (y, x) lies within it (45.5 N 5.45 E,
      // 4 km from the origin), not where it does not (5.45 N 45.5 E).
      {SiteCoordinates::Geographic, true, 5.45, 45.5, &inRange, true},
      {SiteCoordinates::Geographic, true, 45.5, 5.45, &inRange, false},
      {SiteCoordinates::Geographic, true, 5.45, 45.5, &never, false},
      {SiteCoordinates::Geographic, false, 5.45, 45.5, &inRange, false},  // no frame yet
      {SiteCoordinates::Frame, true, 5.45, 45.5, &inRange, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
    std::string problem;
    const std::optional<SiteFrame> sites = SiteFrame::create(
        c.coordinates, "", c.origin ? std::optional<GeoPoint>(GeoPoint{45.5, 5.5}) : std::nullopt,
        problem);
    ASSERT_TRUE(sites) << problem;
    const SwappedPair pair = sites->swapped(c.x, c.y);
    EXPECT_EQ(std::string(c.failed ? swappedHint(pair, *c.failed) : swappedHint(pair)),
              c.asked ? hint : "");
  }
}

TEST_F(InputLines, AFieldOfGarbageIsShownSafely) {
  // 50 bytes of a binary file in the x field: 37 shown, control bytes as '?'.
  const std::string garbage = "\x01\x02" + std::string(48, 'z');
  EXPECT_EQ(antennaLine(garbage + " 0 0.03 0 0 900 20 3 motifs 1"),
            "x : nombre attendu, « ??" + std::string(35, 'z') + "... » lu\n");
  EXPECT_EQ(antennaLine("0 0 0.03 0 0 900 20 3 mot\x1b[31mifs 1"),
            "fichier de diagrammes « DIR/mot?[31mifs.txt » introuvable ou illisible (fichier "
            "ordinaire attendu)\n");
  // One field: "1 lu", as liaison's French counts.
  EXPECT_EQ(antennaLine("0"),
            "10 champs attendus (x y z azimut tilt frequence puissance perte fichier numero), 1 "
            "lu\n");
}

TEST(CommandLine, AListTypedAsSeparateWordsNamesItsForm) {
  const std::vector<std::string> withValue{"--zone", "--mobile", "--origine", "-o"};
  struct Case {
    std::vector<std::string> args;
    const char* problem;  // "" when parsed
  };
  const Case cases[] = {
      {{"s.txt", "--zone", "-6", "18", "-24", "10"},
       "--zone : XMIN,XMAX,YMIN,YMAX attendu en un seul argument, sans blanc, « -6 18 -24 10 » lu"},
      {{"s.txt", "--zone", "-6,", "18,", "-24,", "10"},
       "--zone : XMIN,XMAX,YMIN,YMAX attendu en un seul argument, sans blanc, « -6, 18, -24, 10 » "
       "lu"},
      {{"s.txt", "--zone=-6,18", "-24,10"},
       "--zone : XMIN,XMAX,YMIN,YMAX attendu en un seul argument, sans blanc, « -6,18 -24,10 » lu"},
      {{"s.txt", "--mobile", "45.5", "5.5", "0.002"},
       "--mobile : X,Y,Z attendu en un seul argument, sans blanc, « 45.5 5.5 0.002 » lu"},
      {{"s.txt", "--origine", "45.5", "5.5", "-o", "c.svg"},
       "--origine : LAT,LON attendu en un seul argument, sans blanc, « 45.5 5.5 » lu"},
      // A whole list, then an operand that is a number: no list split.
      {{"--zone", "-6,18,-24,10", "12"}, ""},
      // A value without commas and no number after it: the option's own
      // reader says what it lacks.
      {{"--zone", "1", "s.txt"}, ""},
      // -o takes no list.
      {{"-o", "1", "2"}, ""},
      {{"s.txt", "-24"}, "option inconnue : -24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    std::string problem;
    const std::optional<Arguments> parsed = parse(c.args, withValue, {}, problem);
    EXPECT_EQ(parsed.has_value(), *c.problem == 0);
    EXPECT_EQ(problem, c.problem);
  }
}

}  // namespace
}  // namespace liaison
