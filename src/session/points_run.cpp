#include "session/points_run.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

#include "console/command_line.h"
#include "console/format.h"
#include "console/guillemets.h"
#include "coverage/ground_link.h"
#include "ground/ground_library.h"
#include "platform/standard_input.h"
#include "sites/message_text.h"
#include "terrain/frame.h"

namespace liaison {

namespace {

// What points reads, after its options, in the order it reads it.
struct PointsRun {
  explicit PointsRun(PointsCall& asked) : call(asked) {}
  PointsCall& call;
  std::string problem;
  std::optional<SiteFrame> sites;
  SiteFrame* converting = nullptr;
  std::optional<std::vector<SiteAntenna>> antennas;
  std::vector<Mobile> mobiles;
  std::vector<SiteSource> sources;
  std::optional<Ground> ground;
  std::vector<bool> unplaced;
};

// The run stops on a fault of its call, its reason in run.problem.
constexpr int kCallFault = -1;

// One warning for the mobiles whose rows are undefined since they lie
// beyond the frame's range or off the ground, naming the first.
void warnUnplaced(const std::vector<bool>& unplaced, const std::vector<SiteSource>& sources,
                  const Dem* dem, const Frame* frame, std::ostream& err) {
  const auto first = std::find(unplaced.begin(), unplaced.end(), true);
  if (first == unplaced.end()) return;
  const auto n = static_cast<std::uint64_t>(std::count(unplaced.begin(), unplaced.end(), true));
  const SiteSource& source = sources[static_cast<std::size_t>(first - unplaced.begin())];
  err << "couverture: avertissement : " << counted(n, "mobile", "mobiles") << ' '
            << (dem ? "hors du MNT " + guillemets(dem->name()) + " ou " : std::string())
            << "a plus de "
            << format("%g", kFrameRangeKm) << " km de l'origine du repere ("
            << (n == 1 ? "" : "le premier : ") << source.where << ", " << guillemets(source.typed)
            << ") : " << (n == 1 ? "ses lignes sont indefinies" : "leurs lignes sont indefinies");
  // Swapped, the first would have had a place.
  err << swappedHint(source.swapped, [&](FramePoint point) {
    std::string unused;
    return withinFrameRange(point, "", unused) && (!dem || !dem->outsideEach(*frame, {point}).front());
  }) << '\n';
}

// The frame of the sites and the antennas; the status points stops
// with, if it stops there.
std::optional<int> readPointsAntennas(PointsRun& run, std::ostream& err) {
  if (!groundReady(run.call.terrain, err)) return 1;
  // Sites in the earth's coordinates are converted line by line.
  if (run.call.terrain.earth()) {
    run.sites = siteFrame(run.call.terrain, run.problem);
    if (!run.sites) return kCallFault;
  }
  run.converting = run.sites ? &*run.sites : nullptr;
  run.antennas = readAntennas(run.call.antennasPath, err, run.call.options.choices.model,
                              run.converting, terrainHeights(run.call.options.terrainModel));
  if (!run.antennas) return 1;
  // Rows of no antenna would be none.
  if (std::all_of(run.antennas->begin(), run.antennas->end(),
                  [](const SiteAntenna& site) { return site.off; })) {
    err << "couverture: " << run.call.antennasPath << ": toutes les antennes sont eteintes\n";
    return 1;
  }
  return std::nullopt;
}

// The mobile of --mobile, or those of MOBILES or the standard input; the
// status points stops with, if it stops there.
std::optional<int> readPointsMobiles(PointsRun& run, std::ostream& err) {
  SiteFrame* const converting = run.converting;
  if (run.call.typedMobile) {
    const TypedMobile& typedMobile = *run.call.typedMobile;
    const std::string& text = run.call.mobileText;
    const std::optional<FramePoint> at =
        converting ? (*converting)(typedMobile.x, typedMobile.y, run.problem)
                   : FramePoint{typedMobile.x, typedMobile.y};
    if (!at) {
      run.problem = "--mobile : " + run.problem + ", " + guillemets(shownText(text)) + " lu" +
                    swappedHint(converting->swapped(typedMobile.x, typedMobile.y));
      return kCallFault;
    }
    Mobile mobile;
    mobile.set(Vector3(static_cast<float>(at->x), static_cast<float>(at->y),
                       static_cast<float>(typedMobile.z)),
               run.call.defaults.gain, run.call.defaults.loss);
    run.mobiles.push_back(mobile);
    run.sources.push_back({"--mobile", shownText(text),
                           converting ? converting->swapped(typedMobile.x, typedMobile.y) : SwappedPair{}});
  } else {
    const std::string& mobilesPath = run.call.mobilesPath;
    StandardInput standardInput;
    std::optional<std::vector<Mobile>> read = readMobiles(
        mobilesPath, run.call.defaults, standardInput, err, converting, &run.sources);
    if (!read) return 1;
    run.mobiles = std::move(*read);
  }
  return std::nullopt;
}

// On the earth, the antennas in range, the mobiles placed and, with
// terrain, the ground under them all; the status points stops with, if
// it stops there.
std::optional<int> placePoints(PointsRun& run, std::ostream& err) {
  const std::vector<SiteAntenna>& antennas = *run.antennas;
  const std::vector<Mobile>& mobiles = run.mobiles;
  // Mobiles beyond the frame's range or off the ground: their rows undefined.
  std::vector<bool>& unplaced = run.unplaced;
  unplaced.assign(mobiles.size(), false);
  if (!run.call.terrain.earth()) return std::nullopt;
  std::vector<NamedPoint> named;
  for (std::size_t i = 0; i < antennas.size(); ++i)
    named.push_back({"l'antenne " + std::to_string(i + 1),
                     {antennas[i].antenna.position.x, antennas[i].antenna.position.y},
                     &antennas[i].source});
  if (!withinRange(named, err)) return kUsageStatus;
  std::vector<std::size_t> placed;  // the mobiles in range, as named after the antennas
  for (std::size_t i = 0; i < mobiles.size(); ++i) {
    const FramePoint point{mobiles[i].position.x, mobiles[i].position.y};
    if (!withinFrameRange(point, "", run.problem)) {
      unplaced[i] = true;
      continue;
    }
    placed.push_back(i);
    named.push_back({"le mobile " + std::to_string(i + 1), point, &run.sources[i], true});
  }
  if (run.call.terrain.terrain()) {
    std::vector<bool> left;
    run.ground = loadGround(run.call.terrain, *run.sites->frame(), boxOf(named), named, err, &left);
    if (!run.ground) return 1;
    for (std::size_t k = 0; k < placed.size(); ++k)
      if (left[antennas.size() + k]) unplaced[placed[k]] = true;
    // Every pair's profile laid out before any row is written.
    for (const SiteAntenna& site : antennas)
      for (std::size_t m = 0; m < mobiles.size(); ++m)
        if (!unplaced[m] &&
            !pairLayout(*run.ground, site.antenna,
                        {mobiles[m].position.x, mobiles[m].position.y}, run.problem)) {
          err << "couverture: --pas-profil : " << run.problem << '\n';
          return 1;
        }
    run.call.options.ground = &*run.ground;
    run.call.options.itm = &run.call.itm;
  }
  run.call.options.unplaced = &unplaced;
  return std::nullopt;
}

}  // namespace

int runPoints(PointsCall& call, std::ostream& out, std::ostream& err, std::string& callFault) {
  PointsRun run(call);
  std::optional<int> stop = readPointsAntennas(run, err);
  if (!stop) stop = readPointsMobiles(run, err);
  if (!stop) stop = placePoints(run, err);
  if (stop) {
    if (*stop != kCallFault) return *stop;
    callFault = run.problem;
    return kUsageStatus;
  }
  writePoints(out, err, *run.antennas, run.mobiles, call.options);
  warnUnplaced(run.unplaced, run.sources, run.ground ? &run.ground->dem : nullptr,
               run.sites ? run.sites->frame() : nullptr, err);
  return 0;
}

}  // namespace liaison
