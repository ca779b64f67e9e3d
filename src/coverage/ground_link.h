// The link budget of a pair over the ground of an elevation model: the
// heights above each site's ground, the offset over the earth's bulge in
// liaison's unchanged budget, and what the path's profile adds (line of
// sight, Fresnel clearance, Deygout's diffraction).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "coverage/terrain_models.h"
#include "sites/inputs.h"
#include "sites/ground_options.h"
#include "sites/validity.h"
#include "itm/itm.h"
#include "terrain/dem.h"
#include "terrain/deygout.h"
#include "terrain/geometry.h"
#include "terrain/profile.h"

namespace liaison {

// The DEM and the samples that a run needs, read once.
struct Ground {
  Dem dem;
  TerrainRegion region;
  double k = kStandardK;
  double stepM = 0;  // the profile's largest spacing
};

// A site named for the messages: "l'antenne 2", "le mobile 5", with the
// line (or option) that gave it and its coordinates as typed.
struct NamedPoint {
  std::string name;
  FramePoint point;
  const SiteSource* source = nullptr;  // none for a corner of a map's zone
  bool mayLeave = false;  // a mobile of points: off the ground, its rows are undefined
};

// Whether every site lies within kFrameRangeKm of the frame's origin;
// if not, a message on err names the first that does not, where it was
// given and its distance.
bool withinRange(const std::vector<NamedPoint>& sites, std::ostream& err);

// "sites.txt:3: " or "--mobile : " before a message on a site; nothing
// for a site of no input.
std::string sitePlace(const NamedPoint& site);
// "l'antenne 2 (« 45.2 5.1 »)": the site's name and its coordinates as typed.
std::string siteText(const NamedPoint& site);

// The box of the sites.
FrameBox boxOf(const std::vector<NamedPoint>& sites);

// Opens the DEM, checks that every site lies within its extent and reads
// the samples of box (which holds the sites); nothing, with a message on
// err naming the file, the site or the corner, otherwise.  With left, a
// site that mayLeave and lies outside is no error: left says which did,
// and the box read is that of the others.
std::optional<Ground> loadGround(const TerrainOptions& options, const Frame& frame, FrameBox box,
                                 const std::vector<NamedPoint>& sites, std::ostream& err,
                                 std::vector<bool>* left = nullptr);
// The same of a DEM already open, the region's samples copied from
// samplesFrom (a region of that DEM) when given, not read again; with
// toDem (dem.transformFrom(frame)), that transformation used and shared
// rather than one made for the call.
std::optional<TerrainRegion> loadRegion(const Dem& dem, const Frame& frame, FrameBox box,
                                        const std::vector<NamedPoint>& sites, std::ostream& err,
                                        std::vector<bool>* left = nullptr,
                                        const TerrainRegion* samplesFrom = nullptr,
                                        const std::shared_ptr<const CrsTransform>& toDem = nullptr);

// An antenna over the ground, worked once for every mobile: its copy at
// z = 0 (the offset of the budget carries the heights), its height above
// the ground and that ground; under ITM, the model's run prepared at its
// frequency.
struct GroundAntenna {
  SiteAntenna site;
  double heightM = 0;
  double groundM = 0;  // NaN on a void
  itm::PreparedRun itm;
};
GroundAntenna groundAntenna(const SiteAntenna& site, const Ground& ground,
                            const itm::Parameters* itm = nullptr);

// Why a pair's budget is undefined: a void of the DEM on its path, or
// the Irregular Terrain Model without a value.
enum class PairUndefined : std::uint8_t { None, Void, Model };

struct GroundPair {
  LinkBudget budget;          // NaN figures where undefined
  double groundMobileM = 0;   // NaN on a void
  float offsetKm = 0;         // the vertical offset the budget took
  bool profiled = false;      // the profile was read, without a void
  bool lineOfSight = false;   // when profiled with request.profile
  double fresnel = 0;         // likewise; infinity without inner points, NaN for sightOnly
  DeygoutEdges edges;         // under Deygout
  unsigned itmWarnings = 0;   // under ITM: its warning bits
  itm::Undefined itmReason = itm::Undefined::None;  // under ITM, when undefined
  PairUndefined undefined = PairUndefined::None;  // why the budget is undefined
  double blockedAtM = -1;     // sightOnly, when hidden: about where, m from the antenna
};

// What a pair asks for.
struct PairRequest {
  BudgetChoices choices;
  TerrainModel model = TerrainModel::None;
  bool profile = false;  // line of sight and clearance, even when the model needs no profile
  // With profile and no model: the line of sight alone, the profile read
  // until its first part that blocks (the free-space budget and fresnel
  // then NaN).
  bool sightOnly = false;
};

// The profile's layout of a path at the ground's step.
std::optional<ProfileLayout> pairLayout(const Ground& ground, const Antenna& antenna,
                                        FramePoint mobile, std::string& problem);

// The pair's figures; the mobile's z is its height above the ground (km).
// buffer holds the profile, grown when too short (a caller that sizes it
// for its longest path never allocates); the layout must be one that
// pairLayout gives.  The inputs of an empirical model go to warnings,
// when given, at order.  Under sightOnly, the ground about probeM from
// the antenna (where a neighbouring path was blocked; negative for none)
// is checked first: the answer is the same, found sooner.
GroundPair groundPair(const Ground& ground, const GroundAntenna& antenna, const Mobile& mobile,
                      const PairRequest& request, std::vector<double>& buffer,
                      ValidityWarnings* warnings = nullptr, std::uint64_t order = 0,
                      double probeM = -1);

// The pair of an antenna that shares first's path (at first's antenna's
// place, height above the ground and frequency: coverage/shared_paths.h),
// as groundPair gives it, bit for bit: first's figures, the antenna's own
// pattern attenuations and power worked on them.  The model's warnings
// are first's, which come before at the same inputs.
GroundPair sharedPair(const GroundPair& first, const GroundAntenna& antenna, const Mobile& mobile,
                      const PairRequest& request);

// The undefined paths of one antenna (or of all), by reason.
struct UndefinedCounts {
  static constexpr std::size_t kReasons = 16;  // room for every itm::Undefined
  std::uint64_t voids = 0;
  std::uint64_t itmReasons[kReasons] = {};  // by itm::Undefined
  std::uint64_t total() const;
  void add(const UndefinedCounts& other);
  // One more of the pair's reason, if it has one.
  void note(const GroundPair& pair);
};

// The undefined paths of a run and the model's warnings, gathered by each
// thread and merged: said once per kind, whatever the threads.
class UndefinedPaths {
 public:
  // antenna: the index of the pair's antenna, for the counts by antenna.
  void note(const GroundPair& pair, std::size_t antenna = 0);
  // A cell that has a value though a path of its own had none.
  void noteServedWithout(std::uint64_t cells = 1) { servedWithout_ += cells; }
  // An antenna's counts and warning bits gathered apart, as note would
  // have gathered them pair by pair.
  void addAntenna(std::size_t antenna, const UndefinedCounts& counts, unsigned itmWarnings);
  void merge(const UndefinedPaths& other);
  const UndefinedCounts& all() const { return all_; }
  // By antenna index; an antenna past the end has none.
  const std::vector<UndefinedCounts>& byAntenna() const { return byAntenna_; }
  std::uint64_t servedWithout() const { return servedWithout_; }
  // "couverture: avertissement : itm : ..." once per kind of warning,
  // then "couverture: avertissement : N WHAT : reason" per reason (WHAT
  // one "ligne indefinie" or many "lignes indefinies", say).
  void print(std::ostream& err, const char* one, const char* many) const;
  // The warnings alone.
  void printWarnings(std::ostream& err) const;

 private:
  UndefinedCounts all_;
  std::vector<UndefinedCounts> byAntenna_;  // grown by the first undefined path of each
  std::uint64_t servedWithout_ = 0;
  unsigned itmWarnings_ = 0;
};

// "vide du modele de terrain sur le trajet", "itm ne donne pas de valeur
// : REASON": why the paths counted under index (0 a void, 1 + an
// itm::Undefined) have no value.
std::string undefinedReason(std::size_t index);

}  // namespace liaison
