// A lot's plan, DOSSIER/lot.json: the request (ANTENNES and carte's
// options as words), the one grid of the map, its tiles in whole cells
// with the antennas in reach of each, and the digests of the inputs, so
// that a tile of another plan is known.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "coverage/grid.h"
#include "session/map_session.h"

namespace liaison {

// A file's path and its SHA-256.
using FileDigest = std::pair<std::string, std::string>;

struct LotDigests {
  std::string antennas;              // of ANTENNES
  std::vector<FileDigest> patterns;  // each pattern file, by path
  std::vector<FileDigest> dems;      // each of the DEM's files, by path
  std::string options;               // of the options' words
};

struct LotPlan {
  std::string antennasPath;         // absolute
  std::vector<std::string> words;   // carte's options, as carte reads them
  Zone zone;                        // the grid's, to the bit
  double step = 0;                  // km
  std::uint32_t width = 0, height = 0;
  std::uint32_t tileCells = 0;      // a tile's side, in cells
  std::vector<MapWindow> tiles;
  std::size_t antennaCount = 0;     // in ANTENNES
  std::vector<std::size_t> off;     // switched off in ANTENNES, from 0
  // Each antenna's x and y in the frame, as stored (km): with a reach,
  // the assembly tells an undefined cell from one beyond reach by them.
  std::vector<std::pair<float, float>> positions;
  bool overGround = false;          // over a DEM
  double latitude = 0, longitude = 0;  // the frame's origin, degrees
  LotDigests digests;
};

// The plan's file and a tile's files in folder.
std::string planPath(const std::string& folder);
std::string tilesFolder(const std::string& folder);
std::string tilePath(const std::string& folder, std::size_t tile, const char* ending);

// The tiles of grid, side cells square (the last of a row or column what
// is left), each with the antennas switched on whose reach meets its
// cells (all of them when reach is 0); a tile none reaches keeps the
// nearest, which then computes nothing there.
std::vector<MapWindow> lotTiles(const Grid& grid, std::uint32_t side,
                                const std::vector<SiteAntenna>& antennas, double reach);

// The digests of ANTENNES, the pattern files, the DEM's files (a folder's
// files, in the order of their paths) and the words; nothing, with the
// reason, for a file that cannot be read.
std::optional<LotDigests> inputDigests(const std::string& antennasPath,
                                       const std::vector<std::string>& patternFiles,
                                       const std::vector<std::string>& dems,
                                       const std::vector<std::string>& words, std::string& problem);

// What changed between the plan's digests and those of now: "ANTENNES",
// "le fichier de diagrammes F", "le fichier du MNT F", "les options";
// nothing when none.
std::optional<std::string> changedInput(const LotDigests& plan, const LotDigests& now);

// The plan as its file holds it, and its digest (which its tiles carry).
std::string planText(const LotPlan& plan);
std::string planDigest(const LotPlan& plan);

// The plan of folder's lot.json; nothing, with the reason, when there is
// none or it cannot be read as a plan.
std::optional<LotPlan> readPlan(const std::string& folder, std::string& problem);

}  // namespace liaison
