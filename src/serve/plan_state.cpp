#include "serve/plan_state.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>
#include <filesystem>

#include "console/format.h"
#include "coverage/terrain_models.h"
#include "link/plane_models.h"
#include "session/points.h"
#include "serve/answer_json.h"
#include "sites/message_text.h"

namespace liaison {

namespace {

using Json = nlohmann::json;

// The sites as the page sends them back: x and y as ANTENNES gave them
// (doubles on the earth, floats on the plane), with their place in the
// frame.
Json siteFields(const SiteAntenna& site, bool doubleCoordinates) {
  const Antenna& a = site.antenna;
  const auto given = [&](double value) {
    return doubleCoordinates ? Json(value) : shownFloat(static_cast<float>(value));
  };
  return {{"x", given(site.source.givenX)},
          {"y", given(site.source.givenY)},
          {"z", shownFloat(a.position.z)},
          {"azimut", shownFloat(a.azimuth)},
          {"tilt", shownFloat(a.tilt)},
          {"frequence", shownFloat(a.frequency)},
          {"puissance", shownFloat(a.power)},
          {"perte", shownFloat(a.loss)},
          {"fichier", site.patternTyped},
          {"numero", site.patternNumber},
          {"actif", !site.off},
          {"km", {shownFloat(a.position.x), shownFloat(a.position.y)}}};
}

const char* coordinatesName(SiteCoordinates coordinates) {
  switch (coordinates) {
    case SiteCoordinates::Geographic:
      return "geo";
    case SiteCoordinates::Crs:
      return "crs";
    case SiteCoordinates::Frame:
      break;
  }
  return "km";
}

// ITM's parameters by their options' names, as the command line gives
// them; those that exclude others null when not given.
Json itmFields(const itm::Parameters& p) {
  const auto& both = p.reliabilityConfidence;
  return {{"climat", p.climate},
          {"polarisation",
           p.polarization == itm::Polarization::Vertical ? "verticale" : "horizontale"},
          {"permittivite", p.permittivity},
          {"conductivite", p.conductivity},
          {"refractivite", p.refractivity},
          {"ns", p.surfaceRefractivity ? Json(*p.surfaceRefractivity) : Json(nullptr)},
          {"variabilite", p.variability},
          {"temps", p.time},
          {"lieux", p.location},
          {"situations", p.situation},
          {"fiabilite", both ? Json(both->first) : Json(nullptr)},
          {"confiance", both ? Json(both->second) : Json(nullptr)}};
}

// Every model --modele takes, in carte's help's order: the plane's, then
// those that read the profile of a terrain (None, the first row, aside).
Json modelList() {
  Json models = Json::array();
  for (const PlaneModel& row : planeModels())
    models.push_back({{"nom", row.name}, {"terrain", false}, {"description", row.description}});
  for (const TerrainModelRow& row : terrainModels().subspan(1))
    models.push_back({{"nom", row.name}, {"terrain", true}, {"description", row.description}});
  return models;
}

Json range(double low, double high) { return {{"min", low}, {"max", high}}; }

// The bounds of each number the page types beyond which the server
// refuses it, under the start's model: a float's for a site's figures
// and the mobile's (as ANTENNES stores them), the azimuth's and tilt's
// (the last float below 360), a height's within the terrain model's
// domain (km) or above 0 under an empirical model (which takes its
// logarithm), a step above 0.
Json fieldBounds(const MapOptions& options) {
  constexpr double kFloat = std::numeric_limits<float>::max();
  constexpr double kDouble = std::numeric_limits<double>::max();
  const Json floats = range(-kFloat, kFloat);
  Json heights = floats;
  if (const HeightDomain* domain = terrainHeights(options.terrainModel))
    heights = range(domain->low / 1000, domain->high / 1000);
  else if (options.choices.model != PathLossModel::FreeSpace)
    heights = range(std::numeric_limits<float>::denorm_min(), kFloat);
  return {{"seuil", range(-kDouble, kDouble)},
          {"z", heights},
          {"gain", floats},
          {"perte", floats},
          {"pas", range(std::numeric_limits<double>::denorm_min(), kDouble)},
          {"azimut", range(0, std::nextafter(360.0f, 0.0f))},
          {"tilt", range(-90, 90)},
          {"z_site", heights},
          {"frequence", floats},
          {"puissance", floats},
          {"perte_site", floats}};
}

}  // namespace

Json patternList(const std::vector<SiteAntenna>& antennas, PatternShelf& shelf) {
  Json files = Json::object();
  for (const SiteAntenna& site : antennas) {
    if (files.contains(site.patternTyped)) continue;
    Json read = Json::array();
    Antenna antenna;
    std::string reason;
    for (std::int64_t n = 1; shelf.read(site.patternTyped, n, antenna, reason); ++n)
      read.push_back({{"numero", n},
                      {"nom", shownText(shelf.title(site.patternTyped, n))},
                      {"gain", shownFloat(antenna.gain)}});
    files[site.patternTyped] = read;
  }
  return files;
}

std::string stateJson(const StateFacts& facts, const MapOptions& options) {
  Json sites = Json::array();
  for (const SiteAntenna& site : facts.antennas)
    sites.push_back(siteFields(site, facts.doubleCoordinates));
  const Frame* frame = facts.sites ? facts.sites->frame() : nullptr;
  const TerrainOptions& terrain = options.terrain;
  const Zone zone = mapZone(options, facts.antennas);
  const std::optional<FrameBox>& ground = facts.groundZone;
  return jsonText(Json{
      {"antennes", facts.antennasPath},
      {"nom", std::filesystem::path(facts.antennasPath).filename().string()},
      {"repere",
       {{"coordonnees", coordinatesName(terrain.coordinates)},
        {"crs", terrain.coordinates == SiteCoordinates::Crs ? Json(terrain.crs) : Json(nullptr)},
        {"origine",
         frame ? Json{frame->origin().latitude, frame->origin().longitude} : Json(nullptr)}}},
      {"terrain", ground ? Json{{"zone", {ground->xMin, ground->xMax, ground->yMin, ground->yMax}}}
                         : Json(nullptr)},
      {"sites", sites},
      {"options",
       {{"seuil", options.threshold},
        {"z", shownFloat(options.mobile.z)},
        {"gain", shownFloat(options.mobile.gain)},
        {"perte", shownFloat(options.mobile.loss)},
        {"zone", {zone.xMin, zone.xMax, zone.yMin, zone.yMax}},
        {"pas", mapStep(options, zone)},
        {"modele", options.terrainModel != TerrainModel::None
                       ? std::string(terrainModelName(options.terrainModel))
                       : std::string(modelName(options.choices.model))},
        {"arriere", std::string(backHalfName(options.choices.backHalf))},
        {"itm", itmFields(options.itm)}}},
      {"diagrammes", facts.patterns},
      {"modeles", modelList()},
      {"bornes", fieldBounds(options)},
      // The power map's key: each map's answer gives the key it draws.
      {"classes", keyJson(options.threshold, false)}});
}

}  // namespace liaison
