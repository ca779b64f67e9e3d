/*
 * Works the radio link budget between an antenna and a mobile over sampled terrain. Sites are
 * first checked against the frame's range and the elevation model's extent, then the samples of
 * their box are loaded into a Ground. groundAntenna works once what depends on the antenna alone,
 * and groundPair uses it for each mobile: a budget along the vertical offset first, then a terrain
 * profile if the request needs one. sharedPair derives the pair of another antenna on the same
 * path from a finished one. Undefined results carry a reason in the pair, which UndefinedCounts
 * and UndefinedPaths tally for the final warnings.
 */
#include "coverage/ground_link.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "console/format.h"
#include "console/guillemets.h"
#include "sites/message_text.h"

namespace liaison {

namespace {

constexpr double kMetresPerKm = 1000;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The region read passes the box by a metre on each side: a site on the
// box's edge, its position in the DEM's grid interpolated, may land a
// rounding past the window's last sample.
constexpr double kRegionMarginKm = 0.001;

// Drops z, since ground lookups and profile layouts need only the place; heights travel apart, in
// metres.
FramePoint at(const Vector3& position) { return {double{position.x}, double{position.y}}; }

// The test of withinRange, for the swapped pair's point.
bool inFrameRange(FramePoint point) {
  // The swapped point is only a trial, so the text of its failure is thrown away.
  std::string unused;
  return withinFrameRange(point, "", unused);
}

// Only propagation and power become NaN. The distance stays as worked, and sharedPair relies on
// that to tell a pair whose budget was begun from one that never had any.
void undefine(GroundPair& pair, PairUndefined why) {
  pair.budget.propagation = kNaN;
  pair.budget.power = kNaN;
  pair.undefined = why;
}

}  // namespace

std::string sitePlace(const NamedPoint& site) {
  if (!site.source) return "";
  // rfind from position 0 can match only at the start, so the test below is for a prefix:
  // "--mobile" gives "--mobile : " and "sites.txt:3" gives "sites.txt:3: ".
  const std::string& where = site.source->where;
  // An option as the command line's messages name it, a line as a file's.
  return where + (where.rfind("--", 0) == 0 ? " : " : ": ");
}

std::string siteText(const NamedPoint& site) {
  return site.source ? site.name + " (" + guillemets(site.source->typed) + ")" : site.name;
}

bool withinRange(const std::vector<NamedPoint>& sites, std::ostream& err) {
  std::string problem;
  for (const NamedPoint& site : sites)
    if (!withinFrameRange(site.point, siteText(site), problem)) {
      err << "couverture: " << sitePlace(site) << problem;
      // A corner of a map's zone has no source, hence no typed coordinates that could have been
      // swapped.
      if (site.source) err << swappedHint(site.source->swapped, inFrameRange);
      err << '\n';
      return false;
    }
  return true;
}

FrameBox boxOf(const std::vector<NamedPoint>& sites) {
  // Starts inside out so that the first site sets all four bounds. Sites (1, 5) and (3, 2) give x
  // from 1 to 3 and y from 2 to 5.
  FrameBox box{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
               std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const NamedPoint& site : sites) {
    box.xMin = std::min(box.xMin, site.point.x);
    box.xMax = std::max(box.xMax, site.point.x);
    box.yMin = std::min(box.yMin, site.point.y);
    box.yMax = std::max(box.yMax, site.point.y);
  }
  return box;
}

std::optional<Ground> loadGround(const TerrainOptions& options, const Frame& frame, FrameBox box,
                                 const std::vector<NamedPoint>& sites, std::ostream& err,
                                 std::vector<bool>* left) {
  std::string problem;
  std::optional<Dem> dem = Dem::open(options.dems, problem);
  if (!dem) {
    err << "couverture: " << problem << '\n';
    return std::nullopt;
  }
  std::optional<TerrainRegion> region = loadRegion(*dem, frame, box, sites, err, left);
  if (!region) return std::nullopt;
  // Without a step among the options, the profile is spaced as the region's samples are from north
  // to south. This is read before the next line moves the region away.
  const double step = options.profileStepM.value_or(region->northSouthSpacingM());
  return Ground{std::move(*dem), std::move(*region), options.k, step};
}

std::optional<TerrainRegion> loadRegion(const Dem& dem, const Frame& frame, FrameBox box,
                                        const std::vector<NamedPoint>& sites, std::ostream& err,
                                        std::vector<bool>* left, const TerrainRegion* samplesFrom,
                                        const std::shared_ptr<const CrsTransform>& toDem) {
  std::string problem;
  std::vector<FramePoint> points;
  for (const NamedPoint& site : sites) points.push_back(site.point);
  const std::vector<bool> outside = dem.outsideEach(frame, points, toDem.get());
  // One flag per site, all cleared here, so results that a reused vector held from an earlier call
  // do not survive.
  if (left) left->assign(sites.size(), false);
  std::vector<NamedPoint> kept;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const NamedPoint& site = sites[i];
    if (!outside[i]) {
      kept.push_back(site);
    } else if (left && site.mayLeave) {
      (*left)[i] = true;
    } else {
      err << "couverture: " << sitePlace(site) << "MNT " << guillemets(dem.name()) << " : "
          << site.name << " ("
          << (site.source ? guillemets(site.source->typed) + " : " : std::string())
          << format("%g", site.point.x) << ", " << format("%g", site.point.y)
          << " km) est hors de son etendue";
      if (site.source)
        err << swappedHint(site.source->swapped, [&](FramePoint point) {
          // Tries the swapped point against the same extent, through the same transformation, as
          // the site itself.
          return !dem.outsideEach(frame, {point}, toDem.get()).front();
        });
      err << '\n';
      return std::nullopt;
    }
  }
  // The box shrinks to the remaining sites only when one has left. Otherwise the caller's box
  // stands, as it may be wider than the sites.
  if (left && kept.size() < sites.size()) box = boxOf(kept);
  box.xMin -= kRegionMarginKm;
  box.xMax += kRegionMarginKm;
  box.yMin -= kRegionMarginKm;
  box.yMax += kRegionMarginKm;
  std::optional<TerrainRegion> region =
      TerrainRegion::load(dem, frame, box, problem, samplesFrom, toDem);
  if (!region) err << "couverture: " << problem << '\n';
  return region;
}

GroundAntenna groundAntenna(const SiteAntenna& site, const Ground& ground,
                            const itm::Parameters* itm) {
  GroundAntenna antenna;
  if (itm) antenna.itm = itm::prepareRun(site.antenna.frequency, *itm);
  antenna.site = site;
  // The offset's z in groundPair already holds the whole difference between the two tops; a height
  // left here would be counted twice.
  antenna.site.antenna.position.z = 0;
  // Read from the argument, not from the copy whose z was just zeroed. A z of 0.03 km gives about
  // 30 m.
  antenna.heightM = double{site.antenna.position.z} * kMetresPerKm;
  antenna.groundM = ground.region.groundAt(at(site.antenna.position));
  return antenna;
}

// longestProfile sizes the threads' buffers from this same layout and step, so its counts of
// points agree with those groundPair needs.
std::optional<ProfileLayout> pairLayout(const Ground& ground, const Antenna& antenna,
                                        FramePoint mobile, std::string& problem) {
  return profileLayout(at(antenna.position), mobile, ground.stepM, problem);
}

namespace {

// Where a pair's parts meet: its ends, the mobile's height above its
// ground, the mobile at the budget's offset.
struct PairEnds {
  FramePoint from, to;
  double mobileHeightM = 0;
  Mobile offset;
  bool sightOnly = false;
};

// The budget on the offset: liaison's free space (not asked for the line
// of sight alone), or an empirical model at the sites' own heights.
void offsetBudget(const GroundAntenna& antenna, const PairRequest& request,
                  ValidityWarnings* warnings, std::uint64_t order, const PairEnds& ends,
                  GroundPair& pair) {
  const Antenna& source = antenna.site.antenna;
  BudgetChoices freeSpace = request.choices;
  // Free space is forced whatever model was chosen, to get the distance and pattern figures along
  // the offset; an empirical or terrain model then corrects the propagation.
  freeSpace.model = PathLossModel::FreeSpace;
  // The all-NaN budget also marks that none was worked: sharedPair tests its distance.
  pair.budget = ends.sightOnly ? LinkBudget{kNaN, kNaN, kNaN, kNaN, kNaN}
                               : linkBudget(source, antenna.site.terms, ends.offset, freeSpace);
  // An empirical model needs heights over both grounds. On a void groundPair overwrites this
  // budget with NaN.
  if (std::isnan(antenna.groundM) || std::isnan(pair.groundMobileM)) return;
  if (request.choices.model != PathLossModel::FreeSpace) {
    // The model's own heights: each above its own site's ground.
    PathLossInputs inputs = pathLossInputs(source, ends.offset);
    // The antenna's copy has z = 0 and the offset's z is a difference of tops, so neither is a
    // height above ground. Both are replaced, in metres, before the model reads them.
    inputs.antennaHeight = antenna.heightM;
    inputs.mobileHeight = ends.mobileHeightM;
    pair.budget.propagation = static_cast<float>(pathLoss(request.choices.model, inputs));
    // Power is worked from the budget's other figures, so it must follow the new propagation.
    pair.budget.power = budgetPower(source, antenna.site.terms, ends.offset, pair.budget);
    if (warnings) warnings->check(inputs, order);
  }
}

// A map of line of sight: most of its paths are blocked well before their
// end, and seen or hidden is all it shows.
void readSight(const Ground& ground, const ProfileLayout& layout, const PathProfile& path,
               std::vector<double>& buffer, double probeM, const PairEnds& ends, GroundPair& pair) {
  // Set up before any height is read; clearAlong is then handed the heights run by run as they
  // arrive.
  const RayMargin ray(path);
  // The lambda captures nothing, so the ray comes back to it through the context pointer. A false
  // result ends the read and means the path is blocked.
  const ProfileRunCheck clearSoFar = [](const void* context, const double* heights,
                                        std::int64_t first, std::int64_t end) {
    // The inner points only: the runs start at the antenna's point 0.
    return clearAlong(*static_cast<const RayMargin*>(context), heights,
                      std::max<std::int64_t>(first, 1), end);
  };
  // Negated so that NaN gives no probe; the point below the count of
  // intervals (a path's length is far below 2^53 spacings).
  const std::int64_t probe =
      !(probeM >= 0) ? -1
                     : static_cast<std::int64_t>(std::min(probeM / layout.spacingM,
                                                          static_cast<double>(layout.intervals)));
  // With a spacing of 30 m, a neighbour blocked at 950 m gives probe 31, cut down from 31.67.
  const ProfileRead read = fillProfileWhile(ground.region, ends.from, ends.to, layout,
                                            buffer.data(), clearSoFar, &ray, probe);
  // A void is tested before the stop, and the pair then stays unprofiled: neither seen nor hidden.
  if (read.firstVoid >= 0) {
    pair.undefined = PairUndefined::Void;
    return;
  }
  pair.profiled = true;
  pair.lineOfSight = !read.stopped;
  // Point 12 at a spacing of 30 m gives 360 m. A clear path keeps -1, so when computeRow hands the
  // value on, the next cell has no probe.
  if (read.stopped) pair.blockedAtM = static_cast<double>(read.stoppedAt) * layout.spacingM;
  // The read may have stopped before the end, so no clearance is drawn from it.
  pair.fresnel = std::numeric_limits<double>::quiet_NaN();
}

// What the read profile adds: the clearance when asked, the terrain
// model's loss.
void profiledBudget(const GroundAntenna& antenna, const PairRequest& request,
                    const ProfileLayout& layout, const PathProfile& path,
                    const std::vector<double>& buffer, const PairEnds& ends, GroundPair& pair) {
  const Antenna& source = antenna.site.antenna;
  // Set before the model runs: a pair for which ITM has no value still counts as profiled, and its
  // line of sight stands.
  pair.profiled = true;
  // A map of the model's power asks for neither.
  if (request.profile) {
    const Clearance clear = clearance(path, source.frequency);
    pair.lineOfSight = clear.lineOfSight;
    pair.fresnel = clear.fresnel;
  }
  if (request.model == TerrainModel::Itm) {
    // From the antenna to the mobile (the model is not reciprocal), over
    // the bare ground: the model works its own refraction.
    const itm::Result result =
        itm::pointToPoint(buffer.data(), static_cast<std::size_t>(layout.intervals),
                          layout.spacingM, antenna.heightM, ends.mobileHeightM, antenna.itm);
    // Copied before the test below, so that warnings are kept even from a run without a value.
    pair.itmWarnings = result.warnings;
    if (!result.defined) {
      pair.itmReason = result.reason;
      undefine(pair, PairUndefined::Model);
      return;
    }
    // The ITM loss replaces the free-space propagation, whereas Deygout's diffraction below is
    // added to it.
    pair.budget.propagation = static_cast<float>(result.loss);
    pair.budget.power = budgetPower(source, antenna.site.terms, ends.offset, pair.budget);
  } else if (request.model == TerrainModel::Deygout) {
    pair.edges = deygout(path, source.frequency);
    const auto diffraction = static_cast<float>(pair.edges.lossDb);
    // A propagation of 110 dB and a diffraction of 12.5 dB give 122.5 dB. The sum is made in
    // double and rounded to float once.
    pair.budget.propagation =
        static_cast<float>(double{pair.budget.propagation} + double{diffraction});
    pair.budget.power = budgetPower(source, antenna.site.terms, ends.offset, pair.budget);
  }
}

}  // namespace

// Goes from cheap to costly: the grounds at both ends, the offset, the budget, and the profile
// only when asked for. Each early return leaves a complete pair, with profiled false unless the
// path has no length.
GroundPair groundPair(const Ground& ground, const GroundAntenna& antenna, const Mobile& mobile,
                      const PairRequest& request, std::vector<double>& buffer,
                      ValidityWarnings* warnings, std::uint64_t order, double probeM) {
  GroundPair pair;
  const Antenna& source = antenna.site.antenna;
  // sightOnly counts only with a profile and no terrain model, since a model needs the budget and
  // the whole profile.
  PairEnds ends{at(source.position), at(mobile.position), double{mobile.position.z} * kMetresPerKm,
                mobile, request.sightOnly && request.profile && request.model == TerrainModel::None};
  pair.groundMobileM = ground.region.groundAt(ends.to);
  const double distanceM =
      std::hypot(ends.to.x - ends.from.x, ends.to.y - ends.from.y) * kMetresPerKm;
  // The offset's z: the tops' difference less the effective earth's drop.
  const double dz = verticalOffsetM(antenna.groundM, antenna.heightM, pair.groundMobileM,
                                    ends.mobileHeightM, distanceM, ground.k);
  // Rounded to float once and kept in the pair, so that sharedPair works its angles and power on
  // exactly the same offset.
  pair.offsetKm = static_cast<float>(dz / kMetresPerKm);
  ends.offset.position.z = pair.offsetKm;
  offsetBudget(antenna, request, warnings, order, ends, pair);
  if (std::isnan(antenna.groundM) || std::isnan(pair.groundMobileM)) {
    // Wipes the distance too, which tells sharedPair to return the pair as it is.
    pair.budget = {kNaN, kNaN, kNaN, kNaN, kNaN};
    pair.undefined = PairUndefined::Void;
    return pair;
  }
  // The budget alone was wanted; profiled stays false although nothing is undefined.
  if (!request.profile && request.model == TerrainModel::None) return pair;

  std::string problem;
  const std::optional<ProfileLayout> layout = pairLayout(ground, source, ends.to, problem);
  // The caller checked the layout of its longest path.
  if (!layout) {
    undefine(pair, PairUndefined::Void);
    return pair;
  }
  if (layout->lengthM == 0) {
    // The mobile right above or below the antenna: no ground between
    // them, in sight, at the free-space loss of the vertical offset,
    // whatever the model (none works a path of no length).
    pair.profiled = true;
    pair.lineOfSight = true;
    // With no inner points nothing can come near the ray, hence an infinite clearance; under
    // sightOnly it stays NaN, as for longer paths.
    pair.fresnel = std::numeric_limits<double>::infinity();
    if (ends.sightOnly) pair.fresnel = std::numeric_limits<double>::quiet_NaN();
    return pair;
  }
  // Ten intervals have eleven points, both ends included.
  const auto points = static_cast<std::size_t>(layout->intervals + 1);
  if (buffer.size() < points) buffer.resize(points);
  // Must follow the resize, which can move the storage that path points to. The ends are absolute
  // heights: a ground of 200 m and an antenna at 30 m give 230 m.
  const PathProfile path{buffer.data(), layout->intervals, layout->spacingM,
                         antenna.groundM + antenna.heightM, pair.groundMobileM + ends.mobileHeightM,
                         ground.k};
  if (ends.sightOnly) {
    readSight(ground, *layout, path, buffer, probeM, ends, pair);
  } else if (fillProfile(ground.region, ends.from, ends.to, *layout, buffer.data()) >= 0) {
    // Without a terrain model the budget does not depend on the profile, so a void on the way
    // leaves it defined; only the line of sight is missing, as profiled stays false.
    if (request.model != TerrainModel::None) undefine(pair, PairUndefined::Void);
  } else {
    profiledBudget(antenna, request, *layout, path, buffer, ends, pair);
  }
  return pair;
}

GroundPair sharedPair(const GroundPair& first, const GroundAntenna& antenna, const Mobile& mobile,
                      const PairRequest& request) {
  GroundPair pair = first;
  // Every figure undefined (a void at an end, the line of sight alone):
  // no budget was worked.
  if (std::isnan(first.budget.distance)) return pair;
  const Antenna& source = antenna.site.antenna;
  Mobile offset = mobile;
  offset.position.z = first.offsetKm;
  LinkBudget& budget = pair.budget;
  // Only the pattern figures are worked again, with this antenna's own pointing; distance and
  // propagation remain those of first.
  const LinkBudget pointing = pointingFigures(source, antenna.site.terms,
                                              offsetAngles(source, offset), request.choices.backHalf);
  budget.horizontal = pointing.horizontal;
  budget.vertical = pointing.vertical;
  // An undefined pair's power was set undefined, not summed.
  budget.power = first.undefined != PairUndefined::None
                     ? kNaN
                     : budgetPower(source, antenna.site.terms, offset, budget);
  return pair;
}

std::uint64_t UndefinedCounts::total() const {
  std::uint64_t n = voids;
  for (const std::uint64_t count : itmReasons) n += count;
  return n;
}

void UndefinedCounts::add(const UndefinedCounts& other) {
  voids += other.voids;
  for (std::size_t i = 0; i < kReasons; ++i) itmReasons[i] += other.itmReasons[i];
}

void UndefinedCounts::note(const GroundPair& pair) {
  if (pair.undefined == PairUndefined::Void) {
    ++voids;
  } else if (pair.undefined == PairUndefined::Model) {
    // The index is held to the last slot, so a reason numbered 16 or more would be counted in slot
    // 15 rather than written past the array.
    ++itmReasons[std::min(static_cast<std::size_t>(pair.itmReason), kReasons - 1)];
  }
}

// Keeps all_ equal to the sum of byAntenna_, as addAntenna and merge also do by updating both.
// Warnings are taken before the early return, because a pair with a value can carry them too.
void UndefinedPaths::note(const GroundPair& pair, std::size_t antenna) {
  itmWarnings_ |= pair.itmWarnings;
  if (pair.undefined == PairUndefined::None) return;
  // Antenna 3 grows the vector to four entries; those in between start at zero.
  if (byAntenna_.size() <= antenna) byAntenna_.resize(antenna + 1);
  all_.note(pair);
  byAntenna_[antenna].note(pair);
}

void UndefinedPaths::addAntenna(std::size_t antenna, const UndefinedCounts& counts,
                                unsigned itmWarnings) {
  itmWarnings_ |= itmWarnings;
  // An antenna without undefined paths does not grow the vector, just as note would not have grown
  // it.
  if (counts.total() == 0) return;
  if (byAntenna_.size() <= antenna) byAntenna_.resize(antenna + 1);
  all_.add(counts);
  byAntenna_[antenna].add(counts);
}

// Sums and a bitwise or, so the order in which the threads' tallies are merged does not change the
// result.
void UndefinedPaths::merge(const UndefinedPaths& other) {
  itmWarnings_ |= other.itmWarnings_;
  all_.add(other.all_);
  if (byAntenna_.size() < other.byAntenna_.size()) byAntenna_.resize(other.byAntenna_.size());
  for (std::size_t a = 0; a < other.byAntenna_.size(); ++a) byAntenna_[a].add(other.byAntenna_[a]);
  servedWithout_ += other.servedWithout_;
}

std::string undefinedReason(std::size_t index) {
  // Index 0 is taken by the void, so ITM reasons are shifted by one: index 3 stands for the
  // itm::Undefined of value 2.
  if (index == 0) return "vide du modele de terrain sur le trajet";
  return std::string("itm ne donne pas de valeur : ") +
         itm::undefinedText(static_cast<itm::Undefined>(index - 1));
}

void UndefinedPaths::printWarnings(std::ostream& err) const {
  // Each bit is one kind of warning: a mask of binary 101 prints kinds 0 and 2, once each however
  // many pairs raised them.
  for (unsigned k = 0; k < itm::kWarningKinds; ++k)
    if (itmWarnings_ & (1u << k))
      err << "couverture: avertissement : itm : " << itm::warningText(1u << k) << '\n';
}

// Reasons with a count of zero print nothing. servedWithout_ takes no part here and is read
// through its accessor.
void UndefinedPaths::print(std::ostream& err, const char* one, const char* many) const {
  printWarnings(err);
  if (all_.voids > 0)
    err << "couverture: avertissement : " << counted(all_.voids, one, many) << " : le trajet passe par un vide du modele de terrain\n";
  for (std::size_t i = 0; i < UndefinedCounts::kReasons; ++i)
    if (all_.itmReasons[i] > 0)
      err << "couverture: avertissement : " << counted(all_.itmReasons[i], one, many) << " : itm ne donne pas de valeur : "
          << itm::undefinedText(static_cast<itm::Undefined>(i)) << '\n';
}

}  // namespace liaison
