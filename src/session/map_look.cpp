/*
 * Gathers the words and pointers the map writers draw from: title, subtitle, threshold, CSV
 * columns, and the antennas, frame and relief held by a session's inputs. mapLook fills the whole
 * structure, taking its text from mapText, which in turn takes the title from mapTitle. Nothing is
 * computed or written here.
 */
#include "session/map_look.h"

#include "console/format.h"
#include "outputs/aeqd_corners.h"
#include "session/itm_options.h"
#include "session/points.h"

namespace liaison {

namespace {

// Every ITM parameter on one line, for the summary; on two, split at the
// comma nearest the middle, for the subtitle.
std::string itmSubtitle(const std::string& line) {
  // The search starts at half the length, so the first part is never the shorter: "a=1, b=2, c=3"
  // has 13 characters, the search from 6 finds the comma at 8, and the lines are "a=1, b=2" and
  // "c=3". Without a comma there, the text stays on one line.
  std::size_t split = line.find(", ", line.size() / 2);
  if (split == std::string::npos) split = line.size();
  std::string text = "\n" + line.substr(0, split);
  if (split < line.size()) text += "\n" + line.substr(split + 2);
  return text;
}

MapText mapText(const std::string& antennasPath, const MapOptions& options,
                const MapInputs& inputs) {
  MapText text;
  const Frame* const earth = inputs.earth();
  const Grid& grid = *inputs.grid;
  if (earth) text.earth = MapOnEarth{earth->origin(), lonLatCorners(*earth, overlayCorners(grid))};
  text.title = mapTitle(antennasPath, options);
  const std::string step = format("%g", grid.step);
  text.subtitle = format("seuil %g dBm, mobile a z = %s km, gain %s dB, perte %s dB, pas %s km",
                         options.threshold, shortest(options.mobile.z).c_str(),
                         shortest(options.mobile.gain).c_str(),
                         shortest(options.mobile.loss).c_str(), step.c_str());
  // Replaces the subtitle above rather than adding to it: threshold, gain and loss mean nothing
  // for line of sight.
  if (options.visibility)
    text.subtitle = format("mobile a %s km du sol, pas %s km", shortest(options.mobile.z).c_str(),
                           step.c_str());
  if (inputs.ground) {
    text.subtitle += format(", terrain, k = %s",
                            options.terrain.k == kStandardK ? "4/3" : format("%g", options.terrain.k).c_str());
    if (options.terrainModel == TerrainModel::Itm) text.subtitle += itmSubtitle(itmSummary(options.itm));
  }
  return text;
}

}  // namespace

MapLook mapLook(const std::string& antennasPath, const MapOptions& options,
                const MapInputs& inputs) {
  MapLook look;
  look.text = mapText(antennasPath, options, inputs);
  look.threshold = options.threshold;
  // Points into inputs, as earth and relief do, so inputs must outlive the look and stay unchanged
  // while it is used.
  look.antennas = &inputs.antennas;
  look.visibility = options.visibility;
  look.reach = options.reach > 0;
  look.earth = inputs.earth();
  look.relief = inputs.ground ? &inputs.ground->region : nullptr;
  look.csv = CsvFormat{options.separator};
  look.columns = {"x", "y", "antenne", options.visibility ? "visibilite" : "puissance_dBm"};
  look.choices = choiceColumns(options.choices, look.columns, options.terrainModel);
  return look;
}

std::string mapTitle(const std::string& antennasPath, const MapOptions& options) {
  std::string title = (options.visibility ? "Visibilite : " : "Couverture : ") + antennasPath;
  if (!defaultChoices(options.choices, options.terrainModel))
    title += " (" + choicesText(options.choices, options.terrainModel) + ")";
  return title;
}

}  // namespace liaison
