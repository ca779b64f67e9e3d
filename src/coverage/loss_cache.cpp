#include "coverage/loss_cache.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <optional>

#include "coverage/row_pipeline.h"

namespace liaison {

namespace {

// What every antenna's figures of a run depend on besides the antenna:
// compared bit for bit, since a figure is only reused when it would be
// worked again from the very same inputs.
struct RunKey {
  bool ground = false;
  FrameBox box;  // the region of terrain the run reads
  double k = 0, stepM = 0;
  Zone zone;
  double step = 0;
  std::uint32_t width = 0, height = 0;
  float mobileZ = 0;
  PathLossModel model = PathLossModel::FreeSpace;
  TerrainModel terrain = TerrainModel::None;
  bool visibility = false, profile = false, sightOnly = false;
  std::optional<itm::Parameters> itm;
};

template <typename T>
bool sameBits(T a, T b) {
  if constexpr (sizeof(T) == 8)
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  else
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool sameOptional(const std::optional<double>& a, const std::optional<double>& b) {
  return a.has_value() == b.has_value() && (!a || sameBits(*a, *b));
}

bool sameItm(const itm::Parameters& a, const itm::Parameters& b) {
  const bool pairs = a.reliabilityConfidence.has_value() == b.reliabilityConfidence.has_value() &&
                     (!a.reliabilityConfidence ||
                      (sameBits(a.reliabilityConfidence->first, b.reliabilityConfidence->first) &&
                       sameBits(a.reliabilityConfidence->second, b.reliabilityConfidence->second)));
  return pairs && sameBits(a.permittivity, b.permittivity) &&
         sameBits(a.conductivity, b.conductivity) && sameBits(a.refractivity, b.refractivity) &&
         sameOptional(a.surfaceRefractivity, b.surfaceRefractivity) && a.climate == b.climate &&
         a.polarization == b.polarization && a.variability == b.variability &&
         sameBits(a.time, b.time) && sameBits(a.location, b.location) &&
         sameBits(a.situation, b.situation);
}

bool sameRun(const RunKey& a, const RunKey& b) {
  const bool itms = a.itm.has_value() == b.itm.has_value() && (!a.itm || sameItm(*a.itm, *b.itm));
  return itms && a.ground == b.ground && sameBits(a.box.xMin, b.box.xMin) &&
         sameBits(a.box.xMax, b.box.xMax) && sameBits(a.box.yMin, b.box.yMin) &&
         sameBits(a.box.yMax, b.box.yMax) && sameBits(a.k, b.k) && sameBits(a.stepM, b.stepM) &&
         sameBits(a.zone.xMin, b.zone.xMin) && sameBits(a.zone.xMax, b.zone.xMax) &&
         sameBits(a.zone.yMin, b.zone.yMin) && sameBits(a.zone.yMax, b.zone.yMax) &&
         sameBits(a.step, b.step) && a.width == b.width && a.height == b.height &&
         sameBits(a.mobileZ, b.mobileZ) && a.model == b.model && a.terrain == b.terrain &&
         a.visibility == b.visibility && a.profile == b.profile && a.sightOnly == b.sightOnly;
}

RunKey keyOf(const MapRequest& request, const Grid& grid) {
  RunKey key;
  key.zone = grid.zone;
  key.step = grid.step;
  key.width = grid.width;
  key.height = grid.height;
  key.mobileZ = request.mobile.z;
  key.model = request.choices.model;
  if (const GroundMap* map = request.ground) {
    key.ground = true;
    key.box = map->ground->region.box();
    key.k = map->ground->k;
    key.stepM = map->ground->stepM;
    key.terrain = map->request.model;
    key.visibility = map->visibility;
    key.profile = map->request.profile;
    key.sightOnly = map->request.sightOnly;
    if (map->request.model == TerrainModel::Itm && map->itm) key.itm = *map->itm;
  }
  return key;
}

// A cell's figures of one antenna that neither its pointing, its power,
// its loss nor its pattern change: the propagation figure (under line of
// sight, the own cell's 1, 0 or NaN), the angles of the offset to the
// mobile (over the ground, to the mobile at the budget's offset), why the
// path is undefined and, under line of sight, whether a profile was read.
// The angles' arc tangent and sine were most of a recomputed cell.
struct Figures {
  float figure = 0;
  float horizontal = 0;  // OffsetAngles'
  float elevation = 0;
  std::uint8_t negativeY = 0;
  std::uint8_t undefined = 0;
  std::uint8_t profiled = 0;
};

void keepAngles(Figures& figures, const OffsetAngles& angles) {
  figures.horizontal = angles.horizontal;
  figures.elevation = angles.elevation;
  figures.negativeY = angles.negativeY ? 1 : 0;
}

OffsetAngles keptAngles(const Figures& figures) {
  return {figures.horizontal, figures.elevation, figures.negativeY != 0};
}

// What an antenna's figures depend on of its own.
struct AntennaKey {
  float x = 0, y = 0, z = 0, frequency = 0;
  bool operator==(const AntennaKey& other) const {
    return sameBits(x, other.x) && sameBits(y, other.y) && sameBits(z, other.z) &&
           sameBits(frequency, other.frequency);
  }
};

AntennaKey antennaKey(const SiteAntenna& site) {
  const Antenna& a = site.antenna;
  return {a.position.x, a.position.y, a.position.z, a.frequency};
}

struct KeptFigures {
  explicit KeptFigures(PathLossModel model) : warnings(model) {}
  AntennaKey key;
  std::vector<Figures> cells;  // row after row
  UndefinedCounts counts;       // its undefined paths, over the ground
  unsigned itmWarnings = 0;
  // An empirical model's, its pairs ordered by cell.
  ValidityWarnings warnings;
};

// Each antenna's figures for a run: the kept ones of its position,
// height and frequency, or fresh ones shared by the antennas that have
// the same (a site's sectors); the fresh ones with the first antenna of
// each, every distinct one, and how many antennas took kept ones.
struct Assigned {
  std::vector<std::shared_ptr<KeptFigures>> used, fresh, distinct;
  std::vector<std::size_t> freshSource;
  std::size_t reused = 0;
};
Assigned assignFigures(const MapRequest& request, const std::vector<std::shared_ptr<KeptFigures>>* kept) {
  const std::size_t count = request.antennas->size();
  Assigned f;
  f.used.resize(count);
  for (std::size_t a = 0; a < count; ++a) {
    const AntennaKey mine = antennaKey((*request.antennas)[a]);
    const auto match = [&](const std::shared_ptr<KeptFigures>& figures) { return figures->key == mine; };
    if (kept) {
      const auto found = std::find_if(kept->begin(), kept->end(), match);
      if (found != kept->end()) {
        f.used[a] = *found;
        ++f.reused;
      }
    }
    if (!f.used[a]) {
      const auto found = std::find_if(f.fresh.begin(), f.fresh.end(), match);
      if (found != f.fresh.end()) {
        f.used[a] = *found;
      } else {
        f.used[a] = std::make_shared<KeptFigures>(request.choices.model);
        f.used[a]->key = mine;
        f.fresh.push_back(f.used[a]);
        f.freshSource.push_back(a);
      }
    }
    if (std::find(f.distinct.begin(), f.distinct.end(), f.used[a]) == f.distinct.end())
      f.distinct.push_back(f.used[a]);
  }
  return f;
}

// The empirical model's warnings of every antenna's pairs, each ordered
// as the run orders them: cell by cell, antenna by antenna; figures
// shared by antennas are warned of at the first.
void mergeWarnings(const std::vector<std::shared_ptr<KeptFigures>>& used, MapResult& result) {
  const std::size_t count = used.size();
  std::vector<const KeptFigures*> warned;
  for (std::size_t a = 0; a < count; ++a) {
    if (std::find(warned.begin(), warned.end(), used[a].get()) != warned.end()) continue;
    warned.push_back(used[a].get());
    result.warnings.merge(used[a]->warnings, count, a);
  }
}

}  // namespace

struct LossCache::Run {
  RunKey key;
  std::vector<std::shared_ptr<KeptFigures>> kept;
  std::size_t bytes() const {
    std::size_t n = 0;
    for (const auto& figures : kept) n += figures->cells.size() * sizeof(Figures);
    return n;
  }
};

namespace {

// The rows of a run from every antenna's figures, the fresh ones worked
// as computeRow and computeGroundRows work each pair.
class CachedRows {
 public:
  CachedRows(const MapRequest& request, const Grid& grid,
             const std::vector<std::shared_ptr<KeptFigures>>& used,
             const std::vector<std::shared_ptr<KeptFigures>>& fresh,
             const std::vector<std::size_t>& freshSource)
      : request_(request), grid_(grid), used_(used), fresh_(fresh), freshSource_(freshSource),
        workers_(std::max(1u, request.threads)), count_(used.size()),
        checking_(request.choices.model != PathLossModel::FreeSpace) {
    const std::size_t buffer = request.ground ? request.ground->longestProfile : 0;
    for (unsigned w = 0; w < workers_; ++w)
      own_.push_back({std::vector<Cell>(count_), std::vector<double>(buffer),
                      std::vector<double>(fresh.size()),
                      std::vector<UndefinedCounts>(fresh.size()),
                      std::vector<unsigned>(fresh.size(), 0),
                      std::vector<ValidityWarnings>(fresh.size(), ValidityWarnings(request.choices.model)),
                      0});
  }

  void compute(const RowTaker& take, UndefinedPaths& undefined) {
    pipeRows(grid_.height, grid_.width, request_.threads,
             [this](unsigned worker, std::uint32_t row, Cell* cells) { computeRow(worker, row, cells); },
             take);
    // Done and not cancelled: the fresh figures' counts are whole.
    std::uint64_t servedWithout = 0;
    for (const Worker& w : own_) {
      servedWithout += w.servedWithout;
      for (std::size_t f = 0; f < fresh_.size(); ++f) {
        fresh_[f]->counts.add(w.counts[f]);
        fresh_[f]->itmWarnings |= w.warnings[f];
        fresh_[f]->warnings.merge(w.validity[f]);
      }
    }
    if (!request_.ground) return;
    for (std::size_t a = 0; a < count_; ++a)
      undefined.addAntenna(a, used_[a]->counts, used_[a]->itmWarnings);
    undefined.noteServedWithout(servedWithout);
  }

 private:
  struct Worker {
    std::vector<Cell> mine;         // a cell's own cells, antenna after antenna
    std::vector<double> buffer;     // the profile
    std::vector<double> blockedAtM; // by fresh figures, along the row
    std::vector<UndefinedCounts> counts;  // by fresh figures
    std::vector<unsigned> warnings;       // likewise
    std::vector<ValidityWarnings> validity;  // likewise, by cell
    std::uint64_t servedWithout = 0;
  };

  // The fresh figures of a cell, as groundPair or linkBudget gives them.
  void workFresh(Worker& w, const Mobile& at, std::size_t cell) {
    const GroundMap* map = request_.ground;
    for (std::size_t f = 0; f < fresh_.size(); ++f) {
      Figures& figures = fresh_[f]->cells[cell];
      const std::size_t a = freshSource_[f];
      ValidityWarnings* const checked = checking_ ? &w.validity[f] : nullptr;
      if (!map) {
        const SiteAntenna& site = (*request_.antennas)[a];
        figures.figure = linkBudget(site.antenna, site.terms, at, request_.choices).propagation;
        if (checked) checked->check(pathLossInputs(site.antenna, at), cell);
        keepAngles(figures, offsetAngles(site.antenna, at));
        continue;
      }
      const GroundPair pair = groundPair(*map->ground, map->antennas[a], at, map->request, w.buffer,
                                         checked, cell, map->visibility ? w.blockedAtM[f] : -1);
      if (map->visibility) w.blockedAtM[f] = pair.blockedAtM;
      w.counts[f].note(pair);
      w.warnings[f] |= pair.itmWarnings;
      figures.undefined = static_cast<std::uint8_t>(pair.undefined);
      if (map->visibility) {
        figures.figure = !pair.profiled ? std::numeric_limits<float>::quiet_NaN()
                                        : pair.lineOfSight ? 1.0f : 0.0f;
        figures.profiled = pair.profiled ? 1 : 0;
      } else {
        figures.figure = pair.budget.propagation;
        // Over the ground, the budget's mobile is the offset.
        Mobile offset = at;
        offset.position.z = pair.offsetKm;
        if (pair.undefined == PairUndefined::None)
          keepAngles(figures, offsetAngles(map->antennas[a].site.antenna, offset));
      }
    }
  }

  // An antenna's own cell from its figures: its pattern attenuations and
  // budget worked as linkBudget and groundPair work them.
  Cell ownCell(std::size_t a, const Figures& figures, const Mobile& at) const {
    const auto number = static_cast<std::uint16_t>(a + 1);
    const GroundMap* map = request_.ground;
    if (map && map->visibility) return {figures.figure, figures.profiled ? number : std::uint16_t{0}, figures.undefined};
    if (map && figures.undefined != 0)
      return {std::numeric_limits<float>::quiet_NaN(), 0, figures.undefined};
    const SiteAntenna& site = map ? map->antennas[a].site : (*request_.antennas)[a];
    LinkBudget budget =
        pointingFigures(site.antenna, site.terms, keptAngles(figures), request_.choices.backHalf);
    budget.propagation = figures.figure;
    // The mobile's gain and loss alone count here.
    const float power = budgetPower(site.antenna, site.terms, at, budget);
    return {power, std::isfinite(power) ? number : std::uint16_t{0}, 0};
  }

  void computeRow(unsigned worker, std::uint32_t row, Cell* cells) {
    Worker& w = own_[worker];
    Mobile at;
    at.set(Vector3(0, grid_.y(row), request_.mobile.z), request_.mobile.gain, request_.mobile.loss);
    std::fill(w.blockedAtM.begin(), w.blockedAtM.end(), -1.0);
    const bool visibility = mapVisibility(request_);
    for (std::uint32_t i = 0; i < grid_.width; ++i) {
      at.position.x = grid_.x[i];
      const std::size_t cell = std::size_t{row} * grid_.width + i;
      workFresh(w, at, cell);
      for (std::size_t a = 0; a < count_; ++a) w.mine[a] = ownCell(a, used_[a]->cells[cell], at);
      bool servedWithout = false;
      cells[i] = bestServer(w.mine.data(), count_, visibility, servedWithout);
      if (servedWithout) ++w.servedWithout;
    }
  }

  const MapRequest& request_;
  const Grid& grid_;
  const std::vector<std::shared_ptr<KeptFigures>>& used_;
  const std::vector<std::shared_ptr<KeptFigures>>& fresh_;
  const std::vector<std::size_t>& freshSource_;
  unsigned workers_;
  std::size_t count_;
  bool checking_;  // an empirical model's inputs, as runMap checks them
  std::vector<Worker> own_;
};

// Cells zeroed a step at a time: a map's fresh figures are hundreds of
// megabytes, which take a noticeable part of a second to clear, and a map
// whose client left stops between two steps.
constexpr std::size_t kSizingStep = std::size_t{1} << 20;

// Each fresh figure sized to the grid's cells; false once cancel is set.
bool sizeFigures(const std::vector<std::shared_ptr<KeptFigures>>& fresh, std::size_t cells,
                 const std::atomic<bool>* cancel) {
  for (const auto& figures : fresh) figures->cells.reserve(cells);
  for (const auto& figures : fresh)
    for (std::size_t n = 0; n < cells;) {
      if (cancel && cancel->load()) return false;
      n = std::min(cells, n + kSizingStep);
      figures->cells.resize(n);
    }
  return true;
}

}  // namespace

LossCache::LossCache(std::size_t mostBytes) : mostBytes_(mostBytes) {}

LossCache::~LossCache() = default;

MapResult LossCache::run(const MapRequest& request, const MapRowTaker& take,
                         const MapControl& control) {
  reused_ = 0;
  served_ = false;
  std::string unused;
  const std::optional<Grid> grid = mapGrid(request, unused);
  // A map with reach is computed in full: its antennas' figures are kept
  // for every cell, and those beyond reach have none.
  if (!grid || request.keepOwn || request.antennas->empty() || request.reach > 0)
    return runMap(request, take, control);
  const RunKey key = keyOf(request, *grid);
  const Run* kept = nullptr;
  for (const auto& run : runs_)
    if (sameRun(run->key, key)) kept = run.get();
  Assigned figures = assignFigures(request, kept ? &kept->kept : nullptr);
  const std::size_t cells = std::size_t{grid->width} * grid->height;
  // Tested in double, before the product can overflow.
  if (static_cast<double>(figures.distinct.size()) * static_cast<double>(cells) * sizeof(Figures) >
      static_cast<double>(mostBytes_))
    return runMap(request, take, control);
  try {
    if (!sizeFigures(figures.fresh, cells, control.cancel)) {
      MapResult cancelled(request.choices.model);
      cancelled.cancelled = true;
      return cancelled;
    }
  } catch (const std::bad_alloc&) {
    return runMap(request, take, control);
  }
  served_ = true;
  reused_ = figures.reused;
  CachedRows rows(request, *grid, figures.used, figures.fresh, figures.freshSource);
  MapResult result = runMap(request, take, control,
                            [&](const Grid&, const RowTaker& taker, UndefinedPaths& undefined) {
                              rows.compute(taker, undefined);
                            });
  if (result.cancelled || !result.threadFailure.empty()) return result;
  if (request.choices.model != PathLossModel::FreeSpace) mergeWarnings(figures.used, result);
  // This run's figures, and those of the last run of another grid or
  // model (the preview beside the map) while both fit the bound.
  auto newest = std::make_unique<Run>();
  newest->key = key;
  newest->kept = std::move(figures.distinct);
  std::unique_ptr<Run> other;
  for (auto& run : runs_)
    if (!sameRun(run->key, key) && !other) other = std::move(run);
  runs_.clear();
  const std::size_t bytes = newest->bytes();
  runs_.push_back(std::move(newest));
  if (other && bytes + other->bytes() <= mostBytes_) runs_.push_back(std::move(other));
  return result;
}

}  // namespace liaison
