/*
 * Lists a path report's results as text, a name and its value on each line, in a fixed order. The
 * in-memory form runs the same writer over a string stream, so both give the same text.
 */
#include "outputs/profil_figures.h"

#include <cmath>
#include <ostream>
#include <sstream>

#include "console/format.h"

namespace liaison {

namespace {

constexpr double kMetresPerKm = 1000;

}  // namespace

// An infinite or NaN clearance has no figure to show and becomes a word; 0.604 becomes 0.60.
std::string clearanceText(double fresnel) {
  return std::isfinite(fresnel) ? format("%.2f", fresnel) : "indefini";
}

void writeProfileFigures(std::ostream& out, const PathReport& r) {
  const LinkBudget& budget = r.freeSpace;
  // The two distances have different sources: distance_km is the link budget's own,
  // distance_sol_km the path's length converted from metres.
  out << "sol_antenne_m " << shortest(static_cast<float>(r.antennaGroundM)) << '\n'
      << "sol_mobile_m " << shortest(static_cast<float>(r.mobileGroundM)) << '\n'
      << "decalage_vertical_km " << shortest(r.offsetKm) << '\n'
      << "visibilite " << (r.lineOfSight ? "oui" : "non") << '\n'
      << "fresnel " << clearanceText(r.fresnel) << '\n'
      << "affaiblissement_horizontal_dB " << figure(budget.horizontal) << '\n'
      << "affaiblissement_vertical_dB " << figure(budget.vertical) << '\n'
      << "distance_km " << figure(budget.distance) << '\n'
      << "distance_sol_km " << figure(static_cast<float>(r.lengthM / kMetresPerKm)) << '\n'
      << "espace_libre_dB " << figure(budget.propagation) << '\n'
      << "deygout_dB " << figure(static_cast<float>(r.edges.lossDb)) << '\n'
      << "puissance_dBm " << figure(budget.power) << '\n'
      << "puissance_deygout_dBm " << figure(r.deygoutPowerDbm) << '\n';
}

std::string profileFigures(const PathReport& report) {
  std::ostringstream text;
  writeProfileFigures(text, report);
  return text.str();
}

}  // namespace liaison
