#include "couverture/profil.h"

#include <cstdint>
#include <optional>
#include <ostream>

#include "console/arguments.h"
#include "console/command_line.h"
#include "console/decimal.h"
#include "console/guillemets.h"
#include "session/itm_options.h"
#include "session/profile_run.h"
#include "session/terrain_options.h"

namespace liaison {

const char* const kProfileHelp =
    "usage : couverture profil ANTENNES --mobile X,Y,Z --terrain MNT -o PROFIL.svg [options]\n"
    "Le profil du trajet d'une antenne d'ANTENNES au mobile sur le sol d'un modele\n"
    "numerique de terrain : le dessin (sol releve de la courbure de la terre, rayon\n"
    "direct, premier ellipsoide de Fresnel, obstacles, aretes de Deygout), le bilan de\n"
    "liaison dans son titre et sur la sortie standard. Les hauteurs z sont au-dessus\n"
    "du sol, en km.\n"
    "\n"
    "  --mobile X,Y,Z     le mobile, dans les coordonnees des antennes (km du repere,\n"
    "                     ou LAT,LON,Z avec --geo, ou X,Y,Z du SRC avec --crs)\n"
    "  --antenne N        la ligne d'antenne N d'ANTENNES (1 par defaut)\n"
    "  --csv FICHIER      distance_km,sol_m,courbure_m,rayon_m,fresnel_m par point\n"
    "  --pfl FICHIER      le profil au format des outils ITM : np, xi, z0 ... z_np (m)\n"
    "  --modele NOM       un modele de carte (itm, hata-urbain...) : son affaiblissement\n"
    "                     et sa puissance, ceux de la ligne de points, dans le titre et\n"
    "                     en trois lignes de plus (modele, modele_dB,\n"
    "                     puissance_modele_dBm) ; --arriere et les parametres ITM comme\n"
    "                     carte\n";

const std::string& profileHelp() {
  static const std::string help = std::string(kProfileHelp) + kTerrainOptionsHelp + kItmHelp;
  return help;
}

namespace {

int usage(const std::string& message) { return usageError("couverture", message, kProfileHelp); }

// --modele, --arriere and the ITM options, as carte reads them (profil
// always has its ground).
bool readModel(const Arguments& a, ProfileCall& call, std::string& problem) {
  if (!choicesOption(a, call.choices, problem, &call.model, true)) return false;
  call.modelled = a.values.count("--arriere") ||
                  (a.values.count("--modele") && call.model != TerrainModel::Deygout);
  for (const std::string& name : itmOptionNames())
    if (a.values.count(name) && call.model != TerrainModel::Itm) {
      problem = name + " ne sert qu'avec --modele itm";
      return false;
    }
  return itmOptions(a, call.itm, problem);
}

// The call read and checked; a usage error's status otherwise.
std::optional<int> readCall(const std::vector<std::string>& arguments, ProfileCall& call) {
  std::vector<std::string> args = arguments;
  std::vector<std::string> dems;
  if (!takeTerrain(args, dems)) return usage("--terrain attend une valeur");
  std::string problem;
  std::vector<std::string> valued{"-o", "--mobile", "--antenne", "--csv", "--pfl", "--modele",
                                  "--arriere"};
  for (const std::string& name : terrainValueOptions()) valued.push_back(name);
  for (const std::string& name : itmOptionNames()) valued.push_back(name);
  const std::optional<Arguments> a = parse(args, valued, terrainFlags(), problem);
  if (!a) return usage(problem);
  if (a->positional.size() != 1) return usage("un fichier ANTENNES attendu");
  if (dems.empty()) return usage("un modele numerique de terrain --terrain MNT attendu");
  if (!a->values.count("-o")) return usage("une sortie -o PROFIL.svg attendue");
  if (!a->values.count("--mobile")) return usage("un mobile --mobile X,Y,Z attendu");
  const std::optional<TypedMobile> typedMobile = readMobileOption(a->values.at("--mobile"));
  if (!typedMobile)
    return usage("--mobile : X,Y,Z attendu, " + guillemets(a->values.at("--mobile")) + " lu");
  if (!readTerrainOptions(*a, dems, call.terrain, problem) || !readModel(*a, call, problem))
    return usage(problem);
  if (a->values.count("--antenne")) {
    const std::optional<std::int64_t> n = wholeInteger(a->values.at("--antenne"));
    if (!n || *n < 1) return usage("--antenne : numero de ligne d'antenne (1, 2...) attendu");
    call.antennaNumber = *n;
  }
  call.svgPath = a->values.at("-o");
  if (a->values.count("--csv")) call.csvPath = a->values.at("--csv");
  if (a->values.count("--pfl")) call.pflPath = a->values.at("--pfl");
  call.mobile = *typedMobile;
  call.antennasPath = a->positional[0];
  call.mobileText = a->values.at("--mobile");
  call.antennaName = "antenne " + std::to_string(call.antennaNumber);
  return std::nullopt;
}

}  // namespace

int profilCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  ProfileCall call;
  if (const std::optional<int> status = readCall(arguments, call)) return *status;
  std::string callFault;
  call.callFault = &callFault;
  const int status = runProfile(call, out, err);
  return callFault.empty() ? status : usage(callFault);
}

}  // namespace liaison
