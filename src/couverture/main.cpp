// couverture: liaison's link budget for many points, and coverage maps.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/decimal.h"
#include "console/format.h"
#include "couverture/carte.h"
#include "sites/coordinates_text.h"
#include "coverage/ground_link.h"
#include "couverture/itm_options.h"
#include "couverture/terrain_options.h"
#include "couverture/itm_command.h"
#include "ground/ground_library.h"
#include "sites/message_text.h"
#include "couverture/points.h"
#include "couverture/profil.h"
#include "couverture/serve_command.h"
#include "console/command_line.h"
#include "couverture/arguments.h"
#include "platform/standard_input.h"
#include "platform/system.h"

namespace {

using liaison::Arguments;
using liaison::choicesOption;
using liaison::parse;
using liaison::wantsHelp;

const char* const kHelp =
    "usage : couverture COMMANDE ...\n"
    "Le bilan de liaison, calcule comme liaison le calcule, pour de nombreux points\n"
    "et en cartes de couverture.\n"
    "\n"
    "Commandes :\n"
    "  points ANTENNES [MOBILES]     le bilan de chaque mobile et de chaque antenne, en CSV\n"
    "  carte ANTENNES -o CARTE.svg   la carte de couverture des antennes\n"
    "  profil ANTENNES -o P.svg      le profil d'un trajet sur le terrain d'un MNT\n"
    "  serve ANTENNES                la page de planification, servie sur 127.0.0.1\n"
    "  itm --pfl PROFIL ...          l'affaiblissement du modele ITM sur un profil de terrain\n"
    "\n"
    "ANTENNES : une antenne par ligne, les dix reponses que liaison demande, dans son\n"
    "ordre : x y z azimut tilt frequence puissance perte fichier numero. Le fichier de\n"
    "diagrammes est nomme par rapport au dossier d'ANTENNES, tel quel s'il existe,\n"
    "sinon avec \".txt\" ajoute. Les lignes vides et celles qui commencent par # sont\n"
    "ignorees. Champs d'une ligne : separes par ';' s'il y en a un (virgule decimale\n"
    "permise) ; sinon par ',' si une virgule est suivie d'un blanc ou si la ligne\n"
    "n'a aucun blanc (point decimal) ; sinon par des blancs (virgule decimale permise).\n"
    "Un onzieme champ eteinte : l'antenne garde son numero mais ne calcule rien.\n"
    "'couverture COMMANDE --help' decrit une commande.\n"
    "Statut : 0 si tout va bien, 1 si une entree est fausse, 2 si l'appel est faux.\n";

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
    "Avec --terrain, quatre colonnes suivent la puissance : sol_antenne_m,\n"
    "sol_mobile_m (le sol du MNT sous chaque site), visibilite (oui ou non : le rayon\n"
    "direct passe au-dessus du sol releve de la courbure) et fresnel (le plus petit\n"
    "degagement du rayon rapporte au rayon du premier ellipsoide, negatif s'il est\n"
    "masque) ; x et y du mobile sont ceux du repere, en km.\n";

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

int usage(const std::string& message, const char* help) {
  return liaison::usageError("couverture", message, help);
}

const std::string kChoicesHelp =
    liaison::modelOptionHelp() +
    "  --arriere NOM      la moitie arriere du diagramme vertical est lue : y (par\n"
    "                     defaut, comme liaison) quand le y du mobile moins celui de\n"
    "                     l'antenne est negatif ; azimut quand le mobile est a plus de\n"
    "                     90 degres de l'azimut\n"
    "Avec un autre modele ou l'autre regle, chaque ligne du CSV finit par deux\n"
    "colonnes : modele,arriere.\n";

// --separateur: ',' or ';'.
bool separatorOption(const Arguments& a, char& separator, std::string& problem) {
  const auto found = a.values.find("--separateur");
  if (found == a.values.end()) return true;
  if (found->second != "," && found->second != ";") {
    problem = "--separateur : ',' ou ';' attendu";
    return false;
  }
  separator = found->second[0];
  return true;
}

// A float option, read as liaison reads a typed figure.
bool floatOption(const Arguments& a, const std::string& name, float& value, std::string& problem) {
  const auto found = a.values.find(name);
  if (found == a.values.end()) return true;
  const std::optional<float> parsed = liaison::wholeNumber(found->second);
  if (!parsed) {
    problem = name + " : nombre attendu, « " + found->second + " » lu";
    return false;
  }
  // 1e39 is stored as infinity.
  if (!std::isfinite(*parsed)) {
    problem = name + " : nombre trop grand pour un float (3.4e38 au plus), « " + found->second +
              " » lu";
    return false;
  }
  value = *parsed;
  return true;
}

bool doubleOption(const Arguments& a, const std::string& name, std::optional<double>& value,
                  std::string& problem) {
  const auto found = a.values.find(name);
  if (found == a.values.end()) return true;
  value = liaison::wholeDouble(found->second);
  if (!value)
    problem = name + " : nombre attendu, « " + found->second + " » lu";
  else if (!std::isfinite(*value))
    problem = name + " : nombre fini attendu, « " + found->second + " » lu";
  return value && std::isfinite(*value);
}

// The ITM options, which only --modele itm reads.
bool itmOption(const Arguments& a, liaison::TerrainModel model, liaison::itm::Parameters& parameters,
               std::string& problem) {
  for (const std::string& name : liaison::itmOptionNames())
    if (a.values.count(name) && model != liaison::TerrainModel::Itm) {
      problem = name + " ne sert qu'avec --modele itm";
      return false;
    }
  if (!liaison::itmOptions(a, parameters, problem)) return false;
  for (const std::string& warning : liaison::unreadPercentages(a, parameters))
    std::cerr << "couverture: avertissement : " << warning << '\n';
  return true;
}

// The options of a command with the terrain and ITM options added.
std::vector<std::string> withGroundOptions(std::vector<std::string> names) {
  for (const std::string& name : liaison::terrainValueOptions()) names.push_back(name);
  for (const std::string& name : liaison::itmOptionNames()) names.push_back(name);
  return names;
}

// One warning for the mobiles whose rows are undefined since they lie
// beyond the frame's range or off the ground, naming the first.
void warnUnplaced(const std::vector<bool>& unplaced, const std::vector<liaison::SiteSource>& sources,
                  const liaison::Dem* dem, const liaison::Frame* frame) {
  const auto first = std::find(unplaced.begin(), unplaced.end(), true);
  if (first == unplaced.end()) return;
  const auto n = static_cast<std::uint64_t>(std::count(unplaced.begin(), unplaced.end(), true));
  const liaison::SiteSource& source = sources[static_cast<std::size_t>(first - unplaced.begin())];
  std::cerr << "couverture: avertissement : " << liaison::counted(n, "mobile", "mobiles") << ' '
            << (dem ? "hors du MNT « " + dem->name() + " » ou " : std::string()) << "a plus de "
            << liaison::format("%g", liaison::kFrameRangeKm) << " km de l'origine du repere ("
            << (n == 1 ? "" : "le premier : ") << source.where << ", « " << source.typed
            << " ») : " << (n == 1 ? "ses lignes sont indefinies" : "leurs lignes sont indefinies");
  // Swapped, the first would have had a place.
  std::string unused;
  if (source.swapped && liaison::withinFrameRange(*source.swapped, "", unused) &&
      (!dem || !dem->outsideEach(*frame, {*source.swapped}).front()))
    std::cerr << liaison::kSwappedHint;
  std::cerr << '\n';
}

// What points reads, from its command line to its ground, in the order
// it reads it.
struct PointsRun {
  std::string problem;
  std::vector<std::string> dems;
  std::optional<Arguments> a;
  liaison::PointsOptions options;
  liaison::MobileDefaults defaults;
  liaison::TerrainOptions terrain;
  liaison::itm::Parameters itmParameters;
  std::optional<liaison::TypedMobile> typedMobile;
  std::optional<liaison::SiteFrame> sites;
  liaison::SiteFrame* converting = nullptr;
  std::optional<std::vector<liaison::SiteAntenna>> antennas;
  std::vector<liaison::Mobile> mobiles;
  std::vector<liaison::SiteSource> sources;
  std::optional<liaison::Ground> ground;
  std::vector<bool> unplaced;
};

// The options of points; the status it stops with, if it stops there.
std::optional<int> readPointsOptions(const std::vector<std::string>& arguments, PointsRun& run) {
  std::string& problem = run.problem;
  std::vector<std::string> args = arguments;
  if (!liaison::takeTerrain(args, run.dems)) return usage("--terrain attend une valeur", kPointsHelp);
  std::vector<std::string> flags{"--exact", "--meilleure"};
  for (const std::string& flag : liaison::terrainFlags()) flags.push_back(flag);
  run.a = parse(
      args, withGroundOptions({"--separateur", "--gain", "--perte", "--modele", "--arriere", "--mobile"}),
      flags, problem);
  if (!run.a) return usage(problem, kPointsHelp);
  const Arguments& a = *run.a;
  if (a.positional.empty() || a.positional.size() > 2)
    return usage("ANTENNES et au plus un fichier MOBILES attendus", kPointsHelp);
  if (a.positional.size() == 2 && a.values.count("--mobile"))
    return usage("MOBILES ou --mobile, pas les deux", kPointsHelp);
  liaison::PointsOptions& options = run.options;
  options.exact = a.flags.count("--exact") > 0;
  options.bestOnly = a.flags.count("--meilleure") > 0;
  if (!liaison::readTerrainOptions(a, run.dems, run.terrain, problem) ||
      !separatorOption(a, options.separator, problem) ||
      !choicesOption(a, options.choices, problem, &options.terrainModel, run.terrain.terrain()) ||
      !itmOption(a, options.terrainModel, run.itmParameters, problem) ||
      !floatOption(a, "--gain", run.defaults.gain, problem) ||
      !floatOption(a, "--perte", run.defaults.loss, problem))
    return usage(problem, kPointsHelp);
  if (a.values.count("--mobile")) {
    run.typedMobile = liaison::readMobileOption(a.values.at("--mobile"));
    if (!run.typedMobile)
      return usage("--mobile : X,Y,Z attendu, « " + a.values.at("--mobile") + " » lu", kPointsHelp);
  }
  return std::nullopt;
}

// The frame of the sites and the antennas; the status points stops
// with, if it stops there.
std::optional<int> readPointsAntennas(PointsRun& run) {
  if (!liaison::groundReady(run.terrain, std::cerr)) return 1;
  // Sites in the earth's coordinates are converted line by line.
  if (run.terrain.earth()) {
    run.sites = liaison::siteFrame(run.terrain, run.problem);
    if (!run.sites) return usage(run.problem, kPointsHelp);
  }
  run.converting = run.sites ? &*run.sites : nullptr;
  run.antennas = liaison::readAntennas(run.a->positional[0], std::cerr, run.options.choices.model,
                                       run.converting, liaison::terrainHeights(run.options.terrainModel));
  if (!run.antennas) return 1;
  // Rows of no antenna would be none.
  if (std::all_of(run.antennas->begin(), run.antennas->end(),
                  [](const liaison::SiteAntenna& site) { return site.off; })) {
    std::cerr << "couverture: " << run.a->positional[0] << ": toutes les antennes sont eteintes\n";
    return 1;
  }
  return std::nullopt;
}

// The mobile of --mobile, or those of MOBILES or the standard input; the
// status points stops with, if it stops there.
std::optional<int> readPointsMobiles(PointsRun& run) {
  liaison::SiteFrame* const converting = run.converting;
  if (run.typedMobile) {
    const liaison::TypedMobile& typedMobile = *run.typedMobile;
    const std::string& text = run.a->values.at("--mobile");
    const std::optional<liaison::FramePoint> at =
        converting ? (*converting)(typedMobile.x, typedMobile.y, run.problem)
                   : liaison::FramePoint{typedMobile.x, typedMobile.y};
    if (!at)
      return usage("--mobile : " + run.problem + ", « " + liaison::shownText(text) + " » lu" +
                       (converting->longitudeFirst(typedMobile.x, typedMobile.y) ? liaison::kSwappedHint : ""),
                   kPointsHelp);
    liaison::Mobile mobile;
    mobile.set(liaison::Vector3(static_cast<float>(at->x), static_cast<float>(at->y),
                                static_cast<float>(typedMobile.z)),
               run.defaults.gain, run.defaults.loss);
    run.mobiles.push_back(mobile);
    run.sources.push_back({"--mobile", liaison::shownText(text),
                           converting ? converting->swapped(typedMobile.x, typedMobile.y) : std::nullopt});
  } else {
    const std::string mobilesPath = run.a->positional.size() == 2 ? run.a->positional[1] : "-";
    liaison::StandardInput standardInput;
    std::optional<std::vector<liaison::Mobile>> read = liaison::readMobiles(
        mobilesPath, run.defaults, standardInput, std::cerr, converting, &run.sources);
    if (!read) return 1;
    run.mobiles = std::move(*read);
  }
  return std::nullopt;
}

// On the earth, the antennas in range, the mobiles placed and, with
// terrain, the ground under them all; the status points stops with, if
// it stops there.
std::optional<int> placePoints(PointsRun& run) {
  const std::vector<liaison::SiteAntenna>& antennas = *run.antennas;
  const std::vector<liaison::Mobile>& mobiles = run.mobiles;
  // Mobiles beyond the frame's range or off the ground: their rows undefined.
  std::vector<bool>& unplaced = run.unplaced;
  unplaced.assign(mobiles.size(), false);
  if (!run.terrain.earth()) return std::nullopt;
  std::vector<liaison::NamedPoint> named;
  for (std::size_t i = 0; i < antennas.size(); ++i)
    named.push_back({"l'antenne " + std::to_string(i + 1),
                     {antennas[i].antenna.position.x, antennas[i].antenna.position.y},
                     &antennas[i].source});
  if (!liaison::withinRange(named, std::cerr)) return liaison::kUsageStatus;
  std::vector<std::size_t> placed;  // the mobiles in range, as named after the antennas
  for (std::size_t i = 0; i < mobiles.size(); ++i) {
    const liaison::FramePoint point{mobiles[i].position.x, mobiles[i].position.y};
    if (!liaison::withinFrameRange(point, "", run.problem)) {
      unplaced[i] = true;
      continue;
    }
    placed.push_back(i);
    named.push_back({"le mobile " + std::to_string(i + 1), point, &run.sources[i], true});
  }
  if (run.terrain.terrain()) {
    std::vector<bool> left;
    run.ground = liaison::loadGround(run.terrain, *run.sites->frame(), liaison::boxOf(named), named,
                                     std::cerr, &left);
    if (!run.ground) return 1;
    for (std::size_t k = 0; k < placed.size(); ++k)
      if (left[antennas.size() + k]) unplaced[placed[k]] = true;
    // Every pair's profile laid out before any row is written.
    for (const liaison::SiteAntenna& site : antennas)
      for (std::size_t m = 0; m < mobiles.size(); ++m)
        if (!unplaced[m] &&
            !liaison::pairLayout(*run.ground, site.antenna,
                                 {mobiles[m].position.x, mobiles[m].position.y}, run.problem)) {
          std::cerr << "couverture: --pas-profil : " << run.problem << '\n';
          return 1;
        }
    run.options.ground = &*run.ground;
    run.options.itm = &run.itmParameters;
  }
  run.options.unplaced = &unplaced;
  return std::nullopt;
}

int points(const std::vector<std::string>& arguments) {
  PointsRun run;
  if (const std::optional<int> stop = readPointsOptions(arguments, run)) return *stop;
  if (const std::optional<int> stop = readPointsAntennas(run)) return *stop;
  if (const std::optional<int> stop = readPointsMobiles(run)) return *stop;
  if (const std::optional<int> stop = placePoints(run)) return *stop;
  liaison::writePoints(std::cout, std::cerr, *run.antennas, run.mobiles, run.options);
  warnUnplaced(run.unplaced, run.sources, run.ground ? &run.ground->dem : nullptr,
               run.sites ? run.sites->frame() : nullptr);
  return 0;
}

// --zone XMIN,XMAX,YMIN,YMAX; the status carte stops with, if it stops
// there.
std::optional<int> zoneOption(const Arguments& a, liaison::MapOptions& options, const char* help) {
  if (a.values.count("--zone")) {
    const std::string& text = a.values.at("--zone");
    double bounds[4];
    std::size_t at = 0;
    for (int k = 0; k < 4; ++k) {
      const std::size_t comma = k < 3 ? text.find(',', at) : text.size();
      const std::optional<double> value =
          comma == std::string::npos ? std::nullopt : liaison::wholeDouble(text.substr(at, comma - at));
      if (!value || (k == 3 && text.find(',', at) != std::string::npos))
        return usage("--zone : XMIN,XMAX,YMIN,YMAX attendu, « " + text + " » lu", help);
      if (!std::isfinite(*value))
        return usage("--zone : nombres finis attendus, « " + text + " » lu", help);
      bounds[k] = *value;
      at = comma + 1;
    }
    options.zone = liaison::Zone{bounds[0], bounds[1], bounds[2], bounds[3]};
  }
  return std::nullopt;
}

// The outputs of carte against its frame, its ground and --visibilite;
// the status carte stops with, if they disagree.
std::optional<int> mapOutputsAgree(const Arguments& a, const liaison::MapOptions& options,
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

// carte's options, or those of serve: carte's but its outputs, with
// --port and --adresse; the status the command stops with, if it stops
// there.
std::optional<int> readMapOptions(const std::vector<std::string>& arguments, bool serving,
                                  std::optional<Arguments>& a, liaison::MapOptions& options) {
  const char* const help = serving ? liaison::kServeHelp : kMapHelp;
  std::string problem;
  std::vector<std::string> args = arguments;
  std::vector<std::string> dems;
  if (!liaison::takeTerrain(args, dems)) return usage("--terrain attend une valeur", help);
  std::vector<std::string> flags{"--visibilite"};
  for (const std::string& flag : liaison::terrainFlags()) flags.push_back(flag);
  std::vector<std::string> values{"--zone", "--pas", "--z", "--gain", "--perte", "--seuil",
                                  "--fils", "--modele", "--arriere"};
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
  if (!liaison::readTerrainOptions(*a, dems, options.terrain, problem) ||
      !separatorOption(*a, options.separator, problem) ||
      !choicesOption(*a, options.choices, problem, &options.terrainModel, options.terrain.terrain()) ||
      !itmOption(*a, options.terrainModel, options.itm, problem) ||
      !doubleOption(*a, "--pas", options.step, problem) ||
      !doubleOption(*a, "--seuil", threshold, problem) ||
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
    const std::optional<std::int64_t> n = liaison::wholeInteger(a->values.at("--fils"));
    if (!n || *n < 1 || *n > 1024) return usage("--fils : nombre de 1 a 1024 attendu", help);
    options.threads = static_cast<unsigned>(*n);
  }
  if (!liaison::groundReady(options.terrain, std::cerr)) return 1;
  return std::nullopt;
}

int map(const std::vector<std::string>& arguments) {
  std::optional<Arguments> a;
  liaison::MapOptions options;
  if (const std::optional<int> stop = readMapOptions(arguments, false, a, options)) return *stop;
  options.progressOnTerminal = liaison::standardErrorIsTerminal();
  return liaison::drawMap(a->positional[0], options, std::cout, std::cerr);
}

// --port N and --adresse A of serve.
std::optional<int> serveOptions(const Arguments& a, liaison::ServeOptions& serving) {
  if (a.values.count("--port")) {
    const std::optional<std::int64_t> n = liaison::wholeInteger(a.values.at("--port"));
    if (!n || *n < 0 || *n > 65535) return usage("--port : nombre de 0 a 65535 attendu", liaison::kServeHelp);
    serving.port = static_cast<int>(*n);
  }
  if (a.values.count("--adresse")) serving.address = a.values.at("--adresse");
  if (serving.address.empty()) return usage("--adresse : adresse vide", liaison::kServeHelp);
  return std::nullopt;
}

int serve(const std::vector<std::string>& arguments) {
  std::optional<Arguments> a;
  liaison::ServeOptions serving;
  if (const std::optional<int> stop = readMapOptions(arguments, true, a, serving.map)) return *stop;
  if (const std::optional<int> stop = serveOptions(*a, serving)) return *stop;
  serving.arguments = arguments;
  return liaison::serveMaps(a->positional[0], serving, std::cout, std::cerr);
}

int run(const std::string& command, const std::vector<std::string>& args) {
  if (command == "points") {
    if (wantsHelp(args))
      return std::cout << kPointsHelp << kChoicesHelp << liaison::kTerrainOptionsHelp << liaison::kItmHelp, 0;
    return points(args);
  }
  if (command == "carte") {
    if (wantsHelp(args))
      return std::cout << kMapHelp << kChoicesHelp << liaison::kTerrainOptionsHelp << liaison::kItmHelp, 0;
    return map(args);
  }
  if (command == "serve") {
    if (wantsHelp(args))
      return std::cout << liaison::kServeHelp << kChoicesHelp << liaison::kTerrainOptionsHelp
                       << liaison::kItmHelp,
             0;
    return serve(args);
  }
  if (command == "profil")
    return wantsHelp(args) ? (std::cout << liaison::profileHelp(), 0)
                           : liaison::runProfile(args, std::cout, std::cerr);
  if (command == "itm") return liaison::itmCommand(args);
  // Not in the help: the models and their ranges, that the documentation's test reads.
  if (command == "--modeles") return std::cout << liaison::modelListing(), 0;
  return usage("commande inconnue : " + command, kHelp);
}

}  // namespace

int main(int argc, char** argv) { return liaison::runTool("couverture", kHelp, argc, argv, run); }
