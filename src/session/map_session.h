// A coverage map's session: ANTENNES' sites and their frame, the ground
// under them, the options, the grid and the run's request, then the run
// into the outputs and the summary.  carte reads, runs and writes its
// files; the server keeps the sites and the ground read at its start and
// asks a session of them for each map, cell and download.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "coverage/grid.h"
#include "coverage/ground_link.h"
#include "coverage/loss_cache.h"
#include "coverage/map_run.h"
#include "outputs/map_writers.h"
#include "session/map_options.h"
#include "sites/site_frame.h"

namespace liaison {

// What a server keeps between maps: the ground read once (its region
// replaced by each map's, cut from samples, so that the cells are those
// of carte, which reads that region) and each antenna's figures.
struct KeptMap {
  Ground* ground = nullptr;               // none on the plane
  const TerrainRegion* samples = nullptr;  // of ground's DEM
  // ground's DEM from the frame, made once: PROJ takes milliseconds to
  // make one; for the one thread that draws the maps.
  std::shared_ptr<const CrsTransform> toDem;
  LossCache* figures = nullptr;
  MapRowTaker rows;          // given each row too, when set
  std::optional<Grid> grid;  // the last map's, once drawn
  std::optional<FrameBox> regionBox;  // the box ground's region was last cut for
};

// Without --zone over the ground, the default zone as cut to the DEM's
// extent, and the step of the zone it was cut from.
struct CutZone {
  Zone zone;
  double step = 0;  // km
};

class MapDestination;
struct MapInputs;

// A window of the grid of a map (its rows [r0, r1) and columns [c0, c1))
// and the antennas that reach it, by index in ANTENNES from 0, ascending,
// those switched on only: the others compute nothing there.
struct MapWindow {
  std::uint32_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
  std::vector<std::size_t> antennas;
};

class MapSession {
 public:
  MapSession();
  ~MapSession();
  // The ground's map points into the session.
  MapSession(const MapSession&) = delete;
  MapSession& operator=(const MapSession&) = delete;

  // carte's reading: ANTENNES, its pattern files, the frame, the grid
  // and the ground; 0, or carte's status with its reason on err.  A
  // server, whose page may switch antennas on, takes ANTENNES with every
  // one switched off (refuseNoneOn false).
  int read(const std::string& antennasPath, const MapOptions& options, std::ostream& err,
           bool refuseNoneOn = true);

  // carte's reading of the grid alone, without the ground's region (the
  // default zone cut to the DEM read from its extent); 0, or carte's
  // status with its reason on err.
  int readGrid(const std::string& antennasPath, const MapOptions& options, std::ostream& err);

  // carte's reading for a window of whole, the grid the options give: the
  // window's antennas computed, the ground's region under them and the
  // window's cells only; its cells, once drawn, are those of whole there.
  int readWindow(const std::string& antennasPath, const MapOptions& options, const Grid& whole,
                 const MapWindow& window, std::ostream& err);

  // The same of antennas already read (ANTENNES still named in the
  // title), in the frame of sites, at coarser times the options' step,
  // the ground and the figures kept in kept when given.
  int reuse(const std::string& antennasPath, const std::vector<SiteAntenna>& antennas,
            const SiteFrame* sites, const MapOptions& options, std::uint32_t coarser,
            KeptMap* kept, std::ostream& err);

  // The run into onto, its outputs checked apart from the inputs when
  // they are files, the summary on out; nothing once cancel is set.
  // 0, or carte's status with its reason on err.
  int draw(MapDestination& onto, bool files, const std::atomic<bool>* cancel, std::ostream& out,
           std::ostream& err);

  // What read read, every antenna (switched off or not), the frame and
  // the ground taken out for a server to keep; the default zone cut to
  // the ground, when it was.
  const std::vector<SiteAntenna>& antennas() const;
  std::optional<SiteFrame> takeSites();
  std::optional<Ground> takeGround();
  const std::optional<CutZone>& cut() const;
  // The frame on the earth, when the options tie it to the earth.
  const Frame* earth() const;
  // The grid read (by read, readGrid or readWindow); none before.
  const std::optional<Grid>& grid() const;
  // The last run's counts; its paths without a value by antenna, in the
  // order of the antennas it computed.
  const MapTally& tally() const { return tally_; }
  const UndefinedPaths& undefined() const { return undefined_; }

 private:
  // Every reading's first steps: the session emptied for ANTENNES and the
  // options (kept's figures kept), the mobile's height checked; then, for
  // those that read ANTENNES, its antennas, frame and grid.
  int start(const std::string& antennasPath, const MapOptions& options, KeptMap* kept,
            std::ostream& err);
  int readAntennas(const std::string& antennasPath, const MapOptions& options, std::ostream& err);

  std::string path_;
  MapOptions options_;
  std::unique_ptr<MapInputs> inputs_;
  KeptMap* kept_ = nullptr;
  MapTally tally_;
  UndefinedPaths undefined_;
};

// A map's title, as its SVG and KML show it.
std::string mapTitle(const std::string& antennasPath, const MapOptions& options);

// carte's summary of a map put together from parts: the tally and the
// paths without a value by each antenna's index in ANTENNES; of antennas
// only whether each is switched off is read; overGround, a map over a DEM.
void writeSummaryOf(std::ostream& out, const MapOptions& options, const Grid& grid,
                    bool overGround, const std::vector<SiteAntenna>& antennas,
                    const MapTally& tally, const UndefinedPaths& paths);

// carte: read, run, write.  Status 0; 1 for an input that cannot be read
// or an output that cannot be written (nothing is then written), a site
// or a zone's corner outside the DEM; 2 for a zone or step that gives no
// grid, a mobile height where the model has no value, a site or the zone
// beyond the frame's range, with its reason on err.
int drawMap(const std::string& antennasPath, const MapOptions& options, std::ostream& out,
            std::ostream& err);

// The map of antennas already read, as MapSession::reuse, with each
// output the options name written to memory, the bytes its file would
// hold (the KML's name only naming its pictures), with the summary's
// counts in tally; nothing, once cancel is set, or where drawMap fails.
std::optional<MapBytes> drawSitesInMemory(const std::string& antennasPath,
                                          const std::vector<SiteAntenna>& antennas,
                                          const SiteFrame* sites, const MapOptions& options,
                                          std::uint32_t coarser,
                                          const std::atomic<bool>* cancel, MapTally& tally,
                                          std::ostream& out, std::ostream& err,
                                          KeptMap* kept = nullptr);

}  // namespace liaison
