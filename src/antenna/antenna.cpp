#include "antenna/antenna.h"

#include <climits>
#include <optional>
#include <string>

#include "antenna/pattern_file.h"
#include "console/console.h"
#include "console/format.h"

namespace liaison {

namespace {

constexpr std::uint64_t kLongestName = 20;  // characters, before ".txt"

// The message for a file that cannot serve, then the pause and a blank
// line before the name is asked again.
void refuseFile(Console& console, const std::string& message) {
  console.write(message);
  console.pause();
  console.write("\n");
}

// The user's antenna number, asked until it is one of the file's.
std::int64_t askAntennaNumber(Console& console, std::int64_t count) {
  for (;;) {
    console.write(format("\nNombre d'antennes presentes dans le fichier : %lld\n",
                         static_cast<long long>(count)));
    console.write(format("Numero d'antenne a utiliser (entrez un chiffre entre 1 et %lld)\n",
                         static_cast<long long>(count)));
    const std::int64_t n = console.requireWord().integer;
    if (n >= 1 && n <= count && n <= INT_MAX) return n;
    console.write(format("erreur:entrer un chiffre entre 1 et %lld\n", static_cast<long long>(count)));
  }
}

}  // namespace

void Antenna::set(Vector3 position_, float power_, float frequency_, float azimuth_,
                  float tilt_, float loss_) {
  position = position_;
  power = power_;
  frequency = frequency_;
  azimuth = azimuth_;
  tilt = tilt_;
  loss = loss_;
}

void Mobile::set(Vector3 position_, float gain_, float loss_) {
  position = position_;
  gain = gain_;
  loss = loss_;
}

std::int64_t Antenna::countAntennas(PatternFile& file) { return file.countAntennas(); }

void Antenna::loadPattern(Console& console) {
  for (;;) {
    console.write("\nEntrez le nom du fichier texte (sans extension) a ouvrir:\n");
    const Word word = console.requireWord();
    if (word.length > kLongestName) {
      console.write("Longueur de nom de fichier trop grande (>20)\n");
      continue;
    }
    const std::string name = word.text + ".txt";
    std::optional<PatternFile> file = PatternFile::open(name);
    if (!file) {
      refuseFile(console, "\nLe fichier " + name + " n'existe pas!\n\n");
      continue;
    }
    const std::int64_t count = countAntennas(*file);
    if (count == 0) {
      // No number could be accepted: ask for another file.
      refuseFile(console, "\nLe fichier " + name + " ne contient aucune antenne!\n\n");
      continue;
    }
    file->readBlock(askAntennaNumber(console, count), *this);
    return;
  }
}

}  // namespace liaison
