#include "couverture/carte_command.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <thread>

#include "console/decimal.h"
#include "console/guillemets.h"
#include "couverture/command_options.h"
#include "couverture/serve_command.h"
#include "ground/ground_library.h"
#include "platform/system.h"
#include "session/itm_options.h"
#include "session/map_session.h"
#include "session/terrain_options.h"

namespace liaison {

namespace {

const char* const kMapHelp =
    "usage : couverture carte ANTENNES -o CARTE.svg [options]\n"
    "La carte de la meilleure puissance recue sur les antennes, pour un mobile au\n"
    "centre de chaque cellule, en SVG (image des cellules, axes en km, cle en dBm,\n"
    "antennes et azimuts, contour du seuil), et son resume sur la sortie standard.\n"
    "\n"
    "  --zone XMIN,XMAX,YMIN,YMAX  km ; par defaut les antennes elargies de 5 km,\n"
    "                     coupees au MNT avec --terrain\n"
    "  --pas KM           cote d'une cellule ; par defaut la largeur sur 1000\n"
    "  --z KM             hauteur du mobile (0 par defaut)\n"
    "  --gain DB          gain du mobile (0 par defaut)\n"
    "  --perte DB         perte du mobile (0 par defaut)\n"
    "  --seuil DBM        seuil de couverture (-100 par defaut)\n"
    "  --portee KM        distance horizontale au-dela de laquelle une antenne ne\n"
    "                     calcule rien ; une cellule qu'aucune n'atteint est hors de\n"
    "                     portee (NaN en GeoTIFF), comptee a part des indefinies\n"
    "  --png FICHIER.png  l'image des cellules seule\n"
    "  --grille FICHIER.csv  les cellules en CSV : x,y,antenne,puissance_dBm\n"
    "  --separateur C     du CSV : ',' (par defaut) ou ';', qui ecrit les decimales\n"
    "                     avec une virgule\n"
    "  --fils N           fils de calcul (par defaut tous les coeurs)\n"
    "  --visibilite       avec --terrain, la carte de la visibilite directe (vue d'au\n"
    "                     moins une antenne, masquee, indefinie) au lieu de la\n"
    "                     puissance ; --geotiff y ecrit 1 (vue), 0 (masquee), NaN ;\n"
    "                     exclut --kml\n"
    "  --geotiff F.tif    la meilleure puissance en GeoTIFF float32 (dBm, NaN\n"
    "                     indefini) dans le repere (+proj=aeqd) ; demande --origine,\n"
    "                     --geo ou --crs\n"
    "  --kml F.kml        la carte pour un globe virtuel, avec F_carte.png et\n"
    "                     F_legende.png a cote ; demande --origine, --geo ou --crs ;\n"
    "                     exclut --visibilite\n";

// --zone XMIN,XMAX,YMIN,YMAX; the status carte stops with, if it stops
// there.
std::optional<int> zoneOption(const Arguments& a, MapOptions& options, const char* help) {
  if (a.values.count("--zone")) {
    const std::string& text = a.values.at("--zone");
    double bounds[4];
    std::size_t at = 0;
    for (int k = 0; k < 4; ++k) {
      const std::size_t comma = k < 3 ? text.find(',', at) : text.size();
      const std::optional<double> value =
          comma == std::string::npos ? std::nullopt : wholeDouble(text.substr(at, comma - at));
      if (!value || (k == 3 && text.find(',', at) != std::string::npos))
        return usage("--zone : XMIN,XMAX,YMIN,YMAX attendu, " + guillemets(text) + " lu", help);
      if (!std::isfinite(*value))
        return usage("--zone : nombres finis attendus, " + guillemets(text) + " lu", help);
      bounds[k] = *value;
      at = comma + 1;
    }
    options.zone = Zone{bounds[0], bounds[1], bounds[2], bounds[3]};
  }
  return std::nullopt;
}

// The outputs of carte against its frame, its ground and --visibilite;
// the status carte stops with, if they disagree.
std::optional<int> mapOutputsAgree(const Arguments& a, const MapOptions& options,
                                   const char* help) {
  // The GIS outputs need the frame on the earth; the ground need not.
  if ((!options.geotiff.empty() || !options.kml.empty()) && !options.terrain.earth())
    return usage("--geotiff et --kml : --origine LAT,LON ou --geo ou --crs attendu", help);
  if (options.visibility && !options.terrain.terrain())
    return usage("--visibilite : un modele numerique de terrain --terrain MNT attendu", help);
  if (options.visibility && !options.kml.empty())
    return usage("--visibilite et --kml : la cle du KML est celle des puissances", help);
  if (options.visibility && a.values.count("--modele"))
    return usage("--visibilite ne prend pas de --modele", help);
  return std::nullopt;
}

}  // namespace

void writeMapHelp() { std::cout << kMapHelp << choicesHelp() << kTerrainOptionsHelp << kItmHelp; }

std::optional<int> readMapOptions(const std::vector<std::string>& arguments, bool serving,
                                  std::optional<Arguments>& a, MapOptions& options) {
  const char* const help = serving ? kServeHelp : kMapHelp;
  std::string problem;
  std::vector<std::string> args = arguments;
  std::vector<std::string> dems;
  if (!takeTerrain(args, dems)) return usage("--terrain attend une valeur", help);
  std::vector<std::string> flags{"--visibilite"};
  for (const std::string& flag : terrainFlags()) flags.push_back(flag);
  std::vector<std::string> values{"--zone", "--pas", "--z", "--gain", "--perte", "--seuil",
                                  "--portee", "--fils", "--modele", "--arriere"};
  for (const char* name : serving ? std::vector<const char*>{"--port", "--adresse"}
                                  : std::vector<const char*>{"-o", "--png", "--grille",
                                                             "--separateur", "--geotiff", "--kml"})
    values.push_back(name);
  a = parse(args, withGroundOptions(values), flags, problem);
  if (!a) return usage(problem, help);
  if (a->positional.size() != 1) return usage("un fichier ANTENNES attendu", help);
  if (!serving && !a->values.count("-o")) return usage("une sortie -o CARTE.svg attendue", kMapHelp);
  if (a->values.count("-o")) options.svg = a->values.at("-o");
  if (a->values.count("--png")) options.png = a->values.at("--png");
  if (a->values.count("--grille")) options.grid = a->values.at("--grille");
  if (const std::optional<int> stop = zoneOption(*a, options, help)) return *stop;
  std::optional<double> threshold;
  if (!readTerrainOptions(*a, dems, options.terrain, problem) ||
      !separatorOption(*a, options.separator, problem) ||
      !choicesOption(*a, options.choices, problem, &options.terrainModel, options.terrain.terrain()) ||
      !itmOption(*a, options.terrainModel, options.itm, problem) ||
      !doubleOption(*a, "--pas", options.step, problem) ||
      !doubleOption(*a, "--seuil", threshold, problem) ||
      !reachOption(*a, options.reach, problem) ||
      !floatOption(*a, "--z", options.mobile.z, problem) ||
      !floatOption(*a, "--gain", options.mobile.gain, problem) ||
      !floatOption(*a, "--perte", options.mobile.loss, problem))
    return usage(problem, help);
  if (threshold) options.threshold = *threshold;
  if (a->values.count("--geotiff")) options.geotiff = a->values.at("--geotiff");
  if (a->values.count("--kml")) options.kml = a->values.at("--kml");
  options.visibility = a->flags.count("--visibilite") > 0;
  if (const std::optional<int> stop = mapOutputsAgree(*a, options, help)) return *stop;
  options.threads = std::max(1u, std::thread::hardware_concurrency());
  if (a->values.count("--fils")) {
    const std::optional<std::int64_t> n = wholeInteger(a->values.at("--fils"));
    if (!n || *n < 1 || *n > 1024) return usage("--fils : nombre de 1 a 1024 attendu", help);
    options.threads = static_cast<unsigned>(*n);
  }
  if (!groundReady(options.terrain, std::cerr)) return 1;
  return std::nullopt;
}

int carteCommand(const std::vector<std::string>& arguments) {
  std::optional<Arguments> a;
  MapOptions options;
  if (const std::optional<int> stop = readMapOptions(arguments, false, a, options)) return *stop;
  options.progressOnTerminal = standardErrorIsTerminal();
  return drawMap(a->positional[0], options, std::cout, std::cerr);
}

}  // namespace liaison
