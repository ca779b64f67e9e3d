#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "antenna/antenna.h"
#include "console/console.h"
#include "pattern_generator.h"
#include "scratch_folder.h"

namespace liaison {
namespace {

namespace fs = std::filesystem;

// Runs the pattern-file dialogue in a scratch folder holding "trois.txt"
// (three antennas), "vide.txt" (no marker) and a folder "dossier.txt".
class PatternDialogueTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::create_directories(dir_.path() / "dossier.txt");
    fs::current_path(dir_.path());
    std::ofstream three("trois.txt", std::ios::binary);
    writePatternFile(three, 3, false);
    std::ofstream("vide.txt") << "antenne\nANTENN\n";
  }
  void TearDown() override { fs::current_path(previous_); }

  // The dialogue's output for the answers; the antenna as it left it.
  std::string run(const std::string& answers) {
    std::istringstream in(answers);
    std::ostringstream out;
    Console console(in, out, false, false);
    antenna.loadPattern(console);
    return out.str();
  }

  Antenna antenna;
  fs::path previous_;
  ScratchFolder dir_;
};

constexpr const char* kAskName = "\nEntrez le nom du fichier texte (sans extension) a ouvrir:\n";
constexpr const char* kAskThree =
    "\nNombre d'antennes presentes dans le fichier : 3\n"
    "Numero d'antenne a utiliser (entrez un chiffre entre 1 et 3)\n";
constexpr const char* kPause = "Appuyez sur une touche pour continuer...\n";

TEST_F(PatternDialogueTest, NamesAreAtMost20Characters) {
  const std::string twenty(20, 'n');
  EXPECT_EQ(run(twenty + " " + twenty + "x trois 2"),
            std::string(kAskName) + "\nLe fichier " + twenty + ".txt n'existe pas!\n\n" +
                kPause + "\n" + kAskName + "Longueur de nom de fichier trop grande (>20)\n" +
                kAskName + kAskThree);
  EXPECT_EQ(antenna.gain, 15.5f);
}

TEST_F(PatternDialogueTest, FilesThatCannotServeAskForAnotherName) {
  antenna.gain = 42;
  EXPECT_EQ(run("ant dossier vide trois 1"),
            std::string(kAskName) + "\nLe fichier ant.txt n'existe pas!\n\n" + kPause + "\n" +
                kAskName + "\nLe fichier dossier.txt n'existe pas!\n\n" + kPause + "\n" +
                kAskName + "\nLe fichier vide.txt ne contient aucune antenne!\n\n" + kPause +
                "\n" + kAskName + kAskThree);
  EXPECT_EQ(antenna.gain, 17.0f);
}

TEST_F(PatternDialogueTest, AntennaNumbersOutsideTheFileAreRefused) {
  const std::string refused = "erreur:entrer un chiffre entre 1 et 3\n";
  EXPECT_EQ(run("trois 0 4 abc 99999999999 -1 3x"),
            std::string(kAskName) + kAskThree + refused + kAskThree + refused + kAskThree +
                refused + kAskThree + refused + kAskThree + refused + kAskThree);
  EXPECT_EQ(antenna.gain, 20.5f);  // "3x" is 3
}

TEST_F(PatternDialogueTest, TouchesOnlyTheFileBorneFields) {
  antenna.set(Vector3(1, 2, 3), 20, 900, 120, -2, 3);
  run("trois 3");
  EXPECT_EQ(antenna.position.x, 1.0f);
  EXPECT_EQ(antenna.power, 20.0f);
  EXPECT_EQ(antenna.frequency, 900.0f);
  EXPECT_EQ(antenna.azimuth, 120.0f);
  EXPECT_EQ(antenna.tilt, -2.0f);
  EXPECT_EQ(antenna.loss, 3.0f);
  EXPECT_EQ(antenna.horizontalPattern[180].attenuation, 30.0f);
}

TEST_F(PatternDialogueTest, EndOfInputEndsTheDialogue) {
  for (const char* answers : {"", "trois", "ant", "trois 9"}) {
    SCOPED_TRACE(answers);
    EXPECT_THROW(run(answers), InputEnded);
  }
}

}  // namespace
}  // namespace liaison
