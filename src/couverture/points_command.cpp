#include "couverture/points_command.h"

#include <iostream>
#include <optional>

#include "console/arguments.h"
#include "console/guillemets.h"
#include "couverture/command_options.h"
#include "session/itm_options.h"
#include "session/points_run.h"
#include "session/terrain_options.h"

namespace liaison {

namespace {

const char* const kPointsHelp =
    "usage : couverture points ANTENNES [MOBILES] [options]\n"
    "Pour chaque mobile (une ligne \"x y z gain perte\" ou \"x y z\" de MOBILES, champs\n"
    "separes comme dans ANTENNES ; l'entree standard sans MOBILES) et chaque\n"
    "antenne, une ligne CSV : numeros du mobile et de l'antenne, x, y, z du mobile,\n"
    "affaiblissements horizontal et vertical (dB), distance (km), affaiblissement\n"
    "de propagation (dB), puissance recue (dBm), en \"%.2f\" comme liaison les\n"
    "affiche, \"indefini\" pour une valeur non finie.\n"
    "\n"
    "  --exact            chaque nombre au plus court texte qui se relit en le meme float\n"
    "  --meilleure        pour chaque mobile, la seule antenne de plus forte puissance\n"
    "  --separateur C     ',' (par defaut) ou ';', qui ecrit les decimales avec une\n"
    "                     virgule, comme un tableur en francais les lit\n"
    "  --gain DB          gain des mobiles donnes par x y z seulement (0 par defaut)\n"
    "  --perte DB         perte de ces mobiles (0 par defaut)\n"
    "  --mobile X,Y,Z     un seul mobile, a la place de MOBILES (km du repere, ou dans\n"
    "                     les coordonnees des sites avec --geo ou --crs)\n"
    "  --portee KM        distance horizontale au-dela de laquelle une antenne ne\n"
    "                     calcule rien : sa ligne y est indefinie\n"
    "Avec --terrain, quatre colonnes suivent la puissance : sol_antenne_m,\n"
    "sol_mobile_m (le sol du MNT sous chaque site), visibilite (oui ou non : le rayon\n"
    "direct passe au-dessus du sol releve de la courbure) et fresnel (le plus petit\n"
    "degagement du rayon rapporte au rayon du premier ellipsoide, negatif s'il est\n"
    "masque) ; x et y du mobile sont ceux du repere, en km.\n";

// The options of points; the status it stops with, if it stops there.
std::optional<int> readPointsOptions(const std::vector<std::string>& arguments, PointsCall& call) {
  std::string problem;
  std::vector<std::string> args = arguments;
  std::vector<std::string> dems;
  if (!takeTerrain(args, dems)) return usage("--terrain attend une valeur", kPointsHelp);
  std::vector<std::string> flags{"--exact", "--meilleure"};
  for (const std::string& flag : terrainFlags()) flags.push_back(flag);
  const std::optional<Arguments> read = parse(
      args, withGroundOptions({"--separateur", "--gain", "--perte", "--modele", "--arriere", "--mobile",
                         "--portee"}),
      flags, problem);
  if (!read) return usage(problem, kPointsHelp);
  const Arguments& a = *read;
  if (a.positional.empty() || a.positional.size() > 2)
    return usage("ANTENNES et au plus un fichier MOBILES attendus", kPointsHelp);
  if (a.positional.size() == 2 && a.values.count("--mobile"))
    return usage("MOBILES ou --mobile, pas les deux", kPointsHelp);
  call.antennasPath = a.positional[0];
  if (a.positional.size() == 2) call.mobilesPath = a.positional[1];
  PointsOptions& options = call.options;
  options.exact = a.flags.count("--exact") > 0;
  options.bestOnly = a.flags.count("--meilleure") > 0;
  if (!readTerrainOptions(a, dems, call.terrain, problem) ||
      !separatorOption(a, options.separator, problem) ||
      !choicesOption(a, options.choices, problem, &options.terrainModel, call.terrain.terrain()) ||
      !itmOption(a, options.terrainModel, call.itm, problem) ||
      !floatOption(a, "--gain", call.defaults.gain, problem) ||
      !floatOption(a, "--perte", call.defaults.loss, problem) ||
      !reachOption(a, options.reach, problem))
    return usage(problem, kPointsHelp);
  if (a.values.count("--mobile")) {
    call.mobileText = a.values.at("--mobile");
    call.typedMobile = readMobileOption(call.mobileText);
    if (!call.typedMobile)
      return usage("--mobile : X,Y,Z attendu, " + guillemets(call.mobileText) + " lu", kPointsHelp);
  }
  return std::nullopt;
}

}  // namespace

void writePointsHelp() { std::cout << kPointsHelp << choicesHelp() << kTerrainOptionsHelp << kItmHelp; }

int pointsCommand(const std::vector<std::string>& arguments) {
  PointsCall call;
  if (const std::optional<int> stop = readPointsOptions(arguments, call)) return *stop;
  std::string callFault;
  const int status = runPoints(call, std::cout, std::cerr, callFault);
  return callFault.empty() ? status : usage(callFault, kPointsHelp);
}

}  // namespace liaison
