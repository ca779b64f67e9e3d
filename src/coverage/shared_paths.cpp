/*
 * Groups the antennas whose path to a mobile is the same, and splits the link budget in two so
 * that the common half is worked once. sharedPaths gives each antenna the index of its group's
 * first; planePath is worked there, and planeBudget finishes the budget of each member from it.
 * The first antenna's path must therefore exist before a later member's budget, which visiting
 * antennas in ascending order gives.
 */
#include "coverage/shared_paths.h"

#include <bit>
#include <map>
#include <tuple>

namespace liaison {

namespace {

// A place, height and frequency as their bits: -0 and 0 are two places,
// since an offset's zero keeps the sign that the angles read.
using PlaceKey = std::tuple<std::uint32_t, std::uint32_t, std::uint64_t, std::uint32_t>;

PlaceKey placeKey(const Antenna& antenna, double height) {
  // Bits also keep the map's ordering strict for a NaN, which comparing floats would not.
  return {std::bit_cast<std::uint32_t>(antenna.position.x),
          std::bit_cast<std::uint32_t>(antenna.position.y), std::bit_cast<std::uint64_t>(height),
          std::bit_cast<std::uint32_t>(antenna.frequency)};
}

template <typename Site, typename Key, typename Off>
SharedPaths sharedBy(const std::vector<Site>& sites, const Key& key, const Off& off) {
  SharedPaths paths;
  paths.first.resize(sites.size());
  paths.shared.assign(sites.size(), 0);
  std::map<PlaceKey, std::uint32_t> firsts;
  for (std::size_t a = 0; a < sites.size(); ++a) {
    const auto self = static_cast<std::uint32_t>(a);
    paths.first[a] = self;
    if (off(sites[a])) continue;
    // emplace leaves an existing entry alone, so the lowest index stays the first: antennas 0, 1
    // and 2 on one key, none off, give first 0, 0, 0 and shared 1, 0, 0.
    const auto [place, fresh] = firsts.emplace(key(sites[a]), self);
    if (fresh) continue;
    paths.first[a] = place->second;
    paths.shared[place->second] = 1;
  }
  return paths;
}

}  // namespace

SharedPaths sharedPaths(const std::vector<SiteAntenna>& antennas) {
  return sharedBy(
      antennas, [](const SiteAntenna& site) { return placeKey(site.antenna, site.antenna.position.z); },
      [](const SiteAntenna& site) { return site.off; });
}

SharedPaths sharedPaths(const std::vector<GroundAntenna>& antennas) {
  return sharedBy(
      antennas, [](const GroundAntenna& site) { return placeKey(site.site.antenna, site.heightM); },
      [](const GroundAntenna& site) { return site.site.off; });
}

PlanePath planePath(const Antenna& antenna, const AntennaTerms& terms, const Mobile& mobile,
                    const BudgetChoices& choices) {
  PlanePath path;
  path.angles = offsetAngles(antenna, mobile);
  path.distance = distance(antenna, mobile);
  // As linkBudget works the loss: the free space from the stored distance.
  path.propagation =
      choices.model == PathLossModel::FreeSpace
          ? static_cast<float>(freeSpaceLossFrom(terms.frequencyTerms, path.distance))
          : static_cast<float>(pathLoss(choices.model, pathLossInputs(antenna, mobile)));
  return path;
}

LinkBudget planeBudget(const Antenna& antenna, const AntennaTerms& terms, const PlanePath& path,
                       const Mobile& mobile, BackHalf backHalf) {
  LinkBudget budget = pointingFigures(antenna, terms, path.angles, backHalf);
  // Distance and propagation come from the path, and go in before budgetPower is handed the
  // budget.
  budget.distance = path.distance;
  budget.propagation = path.propagation;
  budget.power = budgetPower(antenna, terms, mobile, budget);
  return budget;
}

}  // namespace liaison
