// What a coverage map is asked: its zone and step, the mobile, the model,
// the threshold, the ground and the outputs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "coverage/grid.h"
#include "coverage/ground_link.h"
#include "itm/itm.h"
#include "session/terrain_options.h"

namespace liaison {

struct MapOptions {
  std::optional<Zone> zone;    // by default the antennas' box, widened
  std::optional<double> step;  // km; by default the zone's width over 1000
  CellMobile mobile;
  BudgetChoices choices;       // the model and the back-half rule
  double threshold = -100;     // dBm, "covered" at or above it
  double reach = 0;            // km, --portee when above 0 (see MapRequest)
  std::string svg;             // the map
  std::string png;             // the raster alone, when named
  std::string grid;            // the cells as CSV, when named
  char separator = ',';        // of the CSV; ';' writes decimal commas
  unsigned threads = 1;
  bool progressOnTerminal = false;  // standard error is a terminal
  // The frame tied to the earth, and the ground: heights above it.
  TerrainOptions terrain;
  TerrainModel terrainModel = TerrainModel::None;  // deygout, itm
  itm::Parameters itm;                             // under itm
  bool visibility = false;     // line of sight mapped instead of power
  std::string geotiff;         // the power as a GeoTIFF, when named
  std::string kml;             // the map for a globe, when named, its two PNGs beside it
};

// The zone the options give, by default the antennas' box widened.
inline Zone mapZone(const MapOptions& options, const std::vector<SiteAntenna>& antennas) {
  return options.zone.value_or(defaultZone(antennas));
}

// The step the options give, by default the zone's width over 1000.
inline double mapStep(const MapOptions& options, const Zone& zone) {
  return options.step.value_or((zone.xMax - zone.xMin) / 1000);
}

}  // namespace liaison
