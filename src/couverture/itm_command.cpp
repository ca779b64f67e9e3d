#include "couverture/itm_command.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>
#include <string_view>

#include "console/command_line.h"
#include "console/decimal.h"
#include "console/format.h"
#include "console/guillemets.h"
#include "console/arguments.h"
#include "session/itm_options.h"
#include "itm/itm.h"
#include "sites/pfl_file.h"

namespace liaison {

namespace {

const char* const kItmCommandHelp =
    "usage : couverture itm --pfl PROFIL --htx M --hrx M --frequence MHZ [options]\n"
    "L'affaiblissement de transmission de base du modele ITM (Longley-Rice, point a\n"
    "point) sur un profil de terrain, de l'emetteur au recepteur, une ligne \"nom\n"
    "valeur\" par resultat, en \"%.2f\". Le mode est la region de l'affaiblissement\n"
    "de reference du modele : visibilite en deca de la somme des distances\n"
    "d'horizon d'une terre lisse aux hauteurs effectives (un trajet coupe par le\n"
    "relief peut y etre), diffraction au-dela, diffusion apres la distance ou la\n"
    "diffusion l'emporte.\n"
    "\n"
    "  --pfl PROFIL       le profil : np, xi, z0 ... z_np (nombre d'intervalles, au\n"
    "                     moins 2, leur longueur en m, les np + 1 hauteurs en m),\n"
    "                     separes par des virgules, des espaces ou des fins de ligne\n"
    "  --htx M            hauteur de l'emetteur au-dessus du sol, 0.5 a 3000 m\n"
    "  --hrx M            hauteur du recepteur au-dessus du sol, 0.5 a 3000 m\n"
    "  --frequence MHZ    20 a 20000 MHz\n"
    "  --exact            chaque nombre au plus court texte qui se relit en le meme double\n";

int usage(const std::string& message) {
  return usageError("couverture", message, kItmCommandHelp);
}

bool heightOption(const Arguments& a, const char* name, double low, double high, const char* unit, double& value,
                  std::string& problem) {
  if (!a.values.count(name)) {
    problem = std::string(name) + " attendu";
    return false;
  }
  const std::optional<double> parsed = wholeDouble(a.values.at(name));
  if (!parsed || !(*parsed >= low && *parsed <= high)) {
    problem = std::string(name) + " : " + shortestDouble(low) + " a " + shortestDouble(high) + " " + unit +
              " attendu, " + guillemets(a.values.at(name)) + " lu";
    return false;
  }
  value = *parsed;
  return true;
}

const char* modeName(itm::Mode mode) {
  switch (mode) {
    case itm::Mode::LineOfSight: return "visibilite";
    case itm::Mode::Diffraction: return "diffraction";
    case itm::Mode::Troposcatter: return "diffusion";
  }
  return "";
}

}  // namespace

int itmCommand(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return std::cout << kItmCommandHelp << '\n' << kItmHelp, 0;
  std::vector<std::string> withValue = {"--pfl", "--htx", "--hrx", "--frequence"};
  withValue.insert(withValue.end(), itmOptionNames().begin(), itmOptionNames().end());
  std::string problem;
  const std::optional<Arguments> a = parse(args, withValue, {"--exact"}, problem);
  if (!a) return usage(problem);
  if (!a->positional.empty()) return usage("argument inattendu : " + a->positional[0]);
  if (!a->values.count("--pfl")) return usage("--pfl PROFIL attendu");
  double tx = 0, rx = 0, frequency = 0;
  itm::Parameters parameters;
  if (!heightOption(*a, "--htx", 0.5, 3000, "m", tx, problem) || !heightOption(*a, "--hrx", 0.5, 3000, "m", rx, problem) ||
      !heightOption(*a, "--frequence", 20, 20000, "MHz", frequency, problem) ||
      !itmOptions(*a, parameters, problem))
    return usage(problem);
  for (const std::string& warning : unreadPercentages(*a, parameters))
    std::cerr << "couverture: avertissement : " << warning << '\n';
  const std::string& path = a->values.at("--pfl");
  const std::optional<PflProfile> profile = readProfile(path, std::cerr);
  if (!profile) return 1;
  const itm::Result r =
      itm::pointToPoint(profile->heights.data(), profile->intervals, profile->spacing, tx, rx, frequency, parameters);
  if (!r.defined) {
    std::cerr << "couverture: " << path << ": le modele ne donne pas de valeur : " << itm::undefinedText(r.reason)
              << '\n';
    return 1;
  }
  unsigned kinds = 0;
  for (unsigned k = 0; k < itm::kWarningKinds; ++k) {
    const unsigned bit = 1u << k;
    if (r.warnings & bit) {
      std::cerr << "couverture: avertissement : " << itm::warningText(bit) << '\n';
      ++kinds;
    }
  }
  const bool exact = a->flags.count("--exact") > 0;
  const auto figure = [&](double value) { return exact ? shortestDouble(value) : format("%.2f", value); };
  std::cout << "affaiblissement_dB " << figure(r.loss) << '\n'
            << "mode " << modeName(r.mode) << '\n'
            << "espace_libre_dB " << figure(r.freeSpace) << '\n'
            << "distance_sol_km " << figure(r.distanceKm) << '\n'
            << "delta_h_m " << figure(r.deltaH) << '\n'
            << "ns " << figure(r.ns) << '\n'
            << "angle_horizon_emetteur_mrad " << figure(r.horizonAngle[0]) << '\n'
            << "angle_horizon_recepteur_mrad " << figure(r.horizonAngle[1]) << '\n'
            << "distance_horizon_emetteur_km " << figure(r.horizonDistance[0]) << '\n'
            << "distance_horizon_recepteur_km " << figure(r.horizonDistance[1]) << '\n'
            << "hauteur_effective_emetteur_m " << figure(r.effectiveHeight[0]) << '\n'
            << "hauteur_effective_recepteur_m " << figure(r.effectiveHeight[1]) << '\n'
            << "avertissements " << kinds << '\n';
  return 0;
}

}  // namespace liaison
