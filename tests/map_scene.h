// A map's request built from the library's parts, as carte builds it from
// a site file: for the tests that run maps without the command line.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coverage/map_run.h"
#include "scratch_folder.h"
#include "sites/site_frame.h"

namespace liaison {

// Whether two cells are the same, their powers to the bit (NaN included).
inline bool sameCell(const Cell& a, const Cell& b) {
  return std::memcmp(&a.power, &b.power, sizeof a.power) == 0 && a.antenna == b.antenna &&
         a.undefined == b.undefined;
}

// A text's lines, each with its line feed.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end + 1 - at));
  return lines;
}

// The site file beside its pattern file, in the test's folder.
inline std::string writeSites(const ScratchFolder& dir, const std::string& name,
                              const char* lines) {
  std::filesystem::copy_file(std::string(LIAISON_SOURCE_DIR) + "/data/exemple.txt",
                             dir / "exemple.txt", std::filesystem::copy_options::skip_existing);
  std::ofstream(dir / name, std::ios::binary) << lines;
  return dir / name;
}

// A map's request held in place, the request pointing into it.
struct Scene {
  std::optional<SiteFrame> sites;
  std::vector<SiteAntenna> antennas;
  std::optional<Ground> ground;
  GroundMap groundMap;
  MapRequest request;
};

// The sites of path read as carte reads them, in terrain's frame when it
// has a DEM, their heights checked for model and heights; the request's
// antennas those.
inline void readScene(const std::string& path, const TerrainOptions& terrain,
                      PathLossModel model, TerrainModel heights, Scene& scene) {
  std::string reason;
  if (terrain.terrain()) {
    scene.sites = siteFrame(terrain, reason);
    ASSERT_TRUE(scene.sites) << reason;
  }
  std::ostringstream err;
  std::optional<std::vector<SiteAntenna>> antennas = readAntennas(
      path, err, model, scene.sites ? &*scene.sites : nullptr, terrainHeights(heights));
  ASSERT_TRUE(antennas) << err.str();
  scene.antennas = std::move(*antennas);
  scene.request.antennas = &scene.antennas;
}

// The ground of the sites and of the centres of the cells the request's
// grid computes, as carte reads it from terrain's DEM, under model (with
// itm's parameters under ITM) or line of sight; the request's choices
// those of the ground's pairs.
inline void groundScene(const TerrainOptions& terrain, TerrainModel model, bool visibility,
                        const itm::Parameters& itm, Scene& scene) {
  std::string reason;
  const std::optional<Grid> grid = mapGrid(scene.request, reason);
  ASSERT_TRUE(grid) << reason;
  std::vector<NamedPoint> named;
  for (const SiteAntenna& site : scene.antennas)
    named.push_back({"site", {site.antenna.position.x, site.antenna.position.y}, &site.source});
  std::vector<NamedPoint> box = named;
  box.push_back({"", {grid->x.front(), grid->y(grid->height - 1)}});
  box.push_back({"", {grid->x.back(), grid->y(0)}});
  std::ostringstream err;
  scene.ground = loadGround(terrain, *scene.sites->frame(), boxOf(box), named, err);
  ASSERT_TRUE(scene.ground) << err.str();
  GroundMap& map = scene.groundMap;
  map.ground = &*scene.ground;
  map.itm = model == TerrainModel::Itm ? &itm : nullptr;
  for (const SiteAntenna& site : scene.antennas)
    map.antennas.push_back(groundAntenna(site, *scene.ground, map.itm));
  map.request.choices = scene.request.choices;
  map.request.model = model;
  map.request.profile = map.request.sightOnly = map.visibility = visibility;
  const Zone centres{grid->x.front(), grid->x.back(), grid->y(grid->height - 1), grid->y(0)};
  const std::optional<std::size_t> longest =
      longestProfile(*scene.ground, scene.antennas, centres, reason);
  ASSERT_TRUE(longest) << reason;
  map.longestProfile = *longest;
  scene.request.ground = &map;
}

}  // namespace liaison
