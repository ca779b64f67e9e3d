/*
 * One constant table answers lookups of a terrain model by value and by name, gives its height
 * bounds, and feeds the help and the listing. Compile-time checks tie each row's index to its enum
 * value, so a lookup by value is plain indexing. Row 0, None, is skipped wherever models are
 * searched by name or listed. The plane's models come from their own table and precede these in
 * both texts.
 */
#include "coverage/terrain_models.h"

#include <cstddef>

#include "itm/itm.h"
#include "link/plane_models.h"

namespace liaison {

namespace {

constexpr TerrainModelRow kModels[] = {
    {"", TerrainModel::None, false, {"", 0, 0}, "", ""},
    {"deygout", TerrainModel::Deygout, false, {"", 0, 0},
     "(espace libre et diffraction de Deygout sur le profil)",
     "espace libre et diffraction de Deygout sur le profil du terrain"},
    {"itm", TerrainModel::Itm, true,
     {"itm", itm::kLowestTerminalHeight, itm::kHighestTerminalHeight},
     "(le modele ITM sur le profil, ses parametres ci-dessous)",
     "modele ITM (Longley-Rice) sur le profil du terrain"},
};

// The row count alone would not catch a swap: with deygout and itm exchanged there are still three
// rows, but row 1 would hold the value 2 and the build stops here.
constexpr bool eachInItsPlace() {
  for (std::size_t i = 0; i < std::size(kModels); ++i) {
    const TerrainModelRow& row = kModels[i];
    if (row.model != static_cast<TerrainModel>(i)) return false;
    // A refusal names the model as the command line does.
    if (row.boundsHeights && std::string_view(row.heights.model) != row.name) return false;
  }
  return true;
}
static_assert(std::size(kModels) == static_cast<std::size_t>(TerrainModel::Count),
              "one row per terrain model");
static_assert(eachInItsPlace(), "row i holds the model of value i, its heights under its name");

// The help's lines: the first after the option's name, the others as far
// in, filled up to the entry's width: 81 columns, that of its first line
// since the entry was written.
constexpr std::string_view kOptionName = "  --modele NOM       ";
constexpr std::size_t kHelpWidth = 81;

// Fills lines greedily, the current column being help.size() - lineStart. A word is never split:
// one too long for the width stands alone on its line. Widths are counted in bytes.
std::string wrapped(std::string_view text) {
  const std::string indent(kOptionName.size(), ' ');
  std::string help(kOptionName);
  std::size_t lineStart = 0;
  bool firstWord = true;
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    // npos + 1 wraps to 0, so without this test the last word would leave the text whole and the
    // loop would never end.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // The 1 is the space before the word: at column 75 a word of five letters reaches 81 and
    // stays, one of six goes to the next line.
    if (!firstWord && help.size() - lineStart + 1 + word.size() > kHelpWidth) {
      help += "\n";
      lineStart = help.size();
      help += indent;
      firstWord = true;
    }
    if (!firstWord) help += ' ';
    help += word;
    firstWord = false;
  }
  return help + "\n";
}

// "deygout (...) et itm (...)": the terrain models, the last after "et".
std::string terrainModelsHelp() {
  std::string list;
  const std::span<const TerrainModelRow> rows = terrainModels().subspan(1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) list += i + 1 == rows.size() ? " et " : ", ";
    list += std::string(rows[i].name) + " " + std::string(rows[i].helpNote);
  }
  return list;
}

}  // namespace

std::span<const TerrainModelRow> terrainModels() { return kModels; }

// The model must be a real one: Count would index one past the last row.
const TerrainModelRow& terrainModel(TerrainModel model) {
  return kModels[static_cast<std::size_t>(model)];
}

// Each name is a string literal, so its view ends where a C string does.
const char* terrainModelName(TerrainModel model) { return terrainModel(model).name.data(); }

// The match is exact, case included.
std::optional<TerrainModel> terrainModelNamed(std::string_view name) {
  for (const TerrainModelRow& row : terrainModels().subspan(1))
    if (row.name == name) return row.model;
  return std::nullopt;
}

// The pointer is into the constant table, so it stays valid for the whole run and the caller frees
// nothing.
const HeightDomain* terrainHeights(TerrainModel model) {
  const TerrainModelRow& row = terrainModel(model);
  return row.boundsHeights ? &row.heights : nullptr;
}

std::string modelOptionHelp() {
  return wrapped("l'affaiblissement de propagation : " + planeModelsHelp() +
                 " ; hauteurs au-dessus du sol z = 0, distance horizontale ; avec --terrain aussi " +
                 terrainModelsHelp());
}

std::string modelListing() {
  std::string listing;
  for (const PlaneModel& row : planeModels()) {
    listing += std::string(row.name) + "\tplan";
    for (const std::string& range : publishedRanges(row)) listing += "\t" + range;
    listing += "\n";
  }
  for (const TerrainModelRow& row : terrainModels().subspan(1)) {
    listing += std::string(row.name) + "\tterrain";
    // Without bounds the line ends after its second field, as deygout's does; itm's has a third.
    if (row.boundsHeights)
      listing += "\thauteurs: " + rangeText({row.heights.low, row.heights.high}, "m");
    listing += "\n";
  }
  return listing;
}

}  // namespace liaison
