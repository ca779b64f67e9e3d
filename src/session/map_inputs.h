// What a map session holds between its reading and its run: the sites,
// the antennas it computes, the grid and the ground; the map session's
// files share it, nothing else does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "coverage/grid.h"
#include "coverage/ground_link.h"
#include "coverage/ground_rows.h"
#include "session/map_session.h"
#include "sites/site_frame.h"

namespace liaison {

// What a map reads before its work; held in place, the ground's map
// pointing into it.
struct MapInputs {
  std::optional<SiteFrame> sites;  // in the earth's coordinates
  const SiteFrame* givenSites = nullptr;  // of sites already read, in their place
  std::vector<SiteAntenna> antennas;  // every one, switched off or not
  // With some switched off, those switched on, which the run computes,
  // and the number of each from 1; without, the run computes antennas.
  bool someOff = false;
  std::vector<SiteAntenna> working;
  std::vector<std::uint16_t> numbers;
  std::optional<Grid> grid;
  std::optional<Ground> loaded;   // read for this map
  std::uint32_t coarser = 1;      // the preview's
  std::optional<CutZone> cut;     // the default zone cut to the ground
  Ground* ground = nullptr;       // loaded, or the given ground
  GroundMap groundMap;
  // The ground's region under the antennas computed only (a window's),
  // rather than every one in ANTENNES.
  bool regionOfComputed = false;
  const Frame* earth() const {
    return sites ? sites->frame() : givenSites ? givenSites->frame() : nullptr;
  }
  const std::vector<SiteAntenna>& computed() const { return someOff ? working : antennas; }
  // Those switched on set apart when some are off.
  void setWorking() {
    working.clear();
    numbers.clear();
    someOff = std::any_of(antennas.begin(), antennas.end(),
                          [](const SiteAntenna& site) { return site.off; });
    if (!someOff) return;
    for (std::size_t a = 0; a < antennas.size(); ++a)
      if (!antennas[a].off) {
        working.push_back(antennas[a]);
        numbers.push_back(static_cast<std::uint16_t>(a + 1));
      }
  }
};

// The box of the cells' centres.
Zone cellCentres(const Grid& grid);

// The grid of a zone and step, or a preview inputs.coarser times its
// step; a status other than 0, its reason on err, when it gives none.
int gridOf(const Zone& zone, double step, MapInputs& inputs, std::ostream& err);

}  // namespace liaison
