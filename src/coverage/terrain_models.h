// The table of the models that read the terrain's profile: a row per
// model, from which their names, the heights they take, help and
// descriptions are all taken; and what the command line and the planner
// say of every model, the plane's and these.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sites/inputs.h"

namespace liaison {

// What the profile of each path adds to the budget: nothing (free space
// or an empirical model, at the sites' heights); Deygout's diffraction
// over the bulged profile, added to the free-space loss; or the Irregular
// Terrain Model's basic transmission loss over the bare profile, in place
// of the free-space loss.
enum class TerrainModel {
  None,
  Deygout,
  Itm,
  Count,  // not a model: the number of those above, kept last
};

struct TerrainModelRow {
  std::string_view name;  // on the command line; nothing for None
  TerrainModel model;
  // The terminal heights the model has values for, when it bounds them
  // (ITM's 0.5 to 3000 m): a site outside is refused before any path.
  bool boundsHeights;
  HeightDomain heights;
  std::string_view helpNote;     // after the name in --help's list
  std::string_view description;  // one line, as the planner shows it
};

// Every row, in the enum's order (None first).
std::span<const TerrainModelRow> terrainModels();
const TerrainModelRow& terrainModel(TerrainModel model);

// "deygout", "itm"; nothing for None.
const char* terrainModelName(TerrainModel model);
// The model of that name, never None.
std::optional<TerrainModel> terrainModelNamed(std::string_view name);
// The heights a terrain model has values for, to refuse a site before
// any path; nothing for a model without a bound.
const HeightDomain* terrainHeights(TerrainModel model);

// The help's entry of --modele, every model named, as points, carte and
// serve give it.
std::string modelOptionHelp();
// A line per model: its name, "plan" or "terrain", then each published
// range ("frequence: 150 a 1500 MHz"), separated by tabs; the models and
// ranges the documentation has to name.
std::string modelListing();

}  // namespace liaison
