// Each antenna's own figures of the last maps, kept per cell, so that a
// map whose antennas only turned, tilted, changed power, loss or pattern,
// or were switched off, works again only their pattern attenuations and
// budgets: the propagation figure, and over the ground the offset's z, the
// reason of an undefined path and the line of sight, depend on none of
// these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "coverage/map_run.h"

namespace liaison {

// The most bytes of figures kept: beyond, a map is computed in full and
// nothing is kept.  256 MiB holds 16 million antenna-cells (16 bytes
// each): a map of 2048 x 2048 cells for 4 distinct antenna positions.
inline constexpr std::size_t kMostKeptFigureBytes = std::size_t{256} << 20;

class LossCache {
 public:
  explicit LossCache(std::size_t mostBytes = kMostKeptFigureBytes);
  ~LossCache();
  LossCache(const LossCache&) = delete;
  LossCache& operator=(const LossCache&) = delete;

  // runMap of the request, its cells the same bits: an antenna whose
  // position, height and frequency match one kept for the same grid,
  // mobile height, model and its parameters and ground takes its figures;
  // the others' are worked (once for antennas that share them) and kept
  // once the run ends uncancelled; the empirical model's warnings those
  // runMap gives.  The figures of the last two such runs
  // (a map and its preview) are kept.  Not for concurrent use.
  MapResult run(const MapRequest& request, const MapRowTaker& take, const MapControl& control = {});

  // Of the last run: the antennas whose figures were kept ones, and
  // whether the cache served it at all (not beyond its bound).
  std::size_t reusedLast() const { return reused_; }
  bool servedLast() const { return served_; }

 private:
  struct Run;
  std::size_t mostBytes_;
  std::vector<std::unique_ptr<Run>> runs_;  // the newest first
  std::size_t reused_ = 0;
  bool served_ = false;
};

}  // namespace liaison
