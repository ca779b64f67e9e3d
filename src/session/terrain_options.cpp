/*
 * Turns command-line words into terrain, frame and budget settings, refusing bad values and
 * combinations with a French reason in problem. The repeatable --terrain is first lifted out of
 * the raw arguments, and the paths gathered are handed to readTerrainOptions along with the parsed
 * rest. Both readers stop at the first fault and return false, with the settings read before it
 * already stored, so a caller should use the results only on true.
 */
#include "session/terrain_options.h"

#include <algorithm>
#include <cmath>

#include "console/command_line.h"
#include "console/decimal.h"
#include "console/guillemets.h"
#include "session/points.h"
#include "sites/coordinates_text.h"

namespace liaison {

const char* const kTerrainOptionsHelp =
    "  --terrain MNT      un fichier (.hgt, GeoTIFF, grille ASCII...) ou un dossier de\n"
    "                     tuiles, lu par GDAL ; repetable, une seule mosaique ; les\n"
    "                     hauteurs z sont alors au-dessus du sol, en km\n"
    "  --origine LAT,LON  le centre du repere (degres decimaux, nord et est positifs)\n"
    "  --geo              x et y des sites (ANTENNES, MOBILES, --mobile) sont la\n"
    "                     latitude et la longitude, en degres decimaux\n"
    "  --crs EPSG:N       x et y des sites sont des coordonnees de ce SRC (EPSG:2154\n"
    "                     pour Lambert-93) ; avec --geo ou --crs, le repere est centre\n"
    "                     sur la premiere antenne sans --origine\n"
    "  --k K              facteur du rayon terrestre effectif (4/3 par defaut)\n"
    "  --pas-profil M     espacement maximal des points du profil, m (par defaut\n"
    "                     l'espacement nord-sud du MNT a l'origine)\n";

// Copies what it does not take into rest and replaces args only at the end, so a missing path
// leaves args as it was, though dems may already hold earlier paths. The order of the paths is
// kept.
bool takeTerrain(std::vector<std::string>& args, std::vector<std::string>& dems) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--terrain") {
      if (i + 1 >= args.size()) return false;
      // The next word is the path whatever it looks like, even another option; the increment keeps
      // it out of rest.
      dems.push_back(args[++i]);
    } else if (args[i].rfind("--terrain=", 0) == 0) {
      // 10 is the length of "--terrain=", so "--terrain=a.tif" yields "a.tif".
      dems.push_back(args[i].substr(10));
    } else {
      rest.push_back(args[i]);
    }
  }
  args = rest;
  return true;
}

std::vector<std::string> terrainValueOptions() { return {"--origine", "--crs", "--k", "--pas-profil"}; }
std::vector<std::string> terrainFlags() { return {"--geo"}; }

bool readTerrainOptions(const Arguments& a, std::vector<std::string> dems,
                        TerrainOptions& options, std::string& problem) {
  options.dems = std::move(dems);
  const bool geo = a.flags.count("--geo") > 0;
  if (geo && a.values.count("--crs")) {
    problem = "--geo ou --crs, pas les deux";
    return false;
  }
  if (geo) options.coordinates = SiteCoordinates::Geographic;
  if (a.values.count("--crs")) {
    options.coordinates = SiteCoordinates::Crs;
    options.crs = a.values.at("--crs");
  }
  if (a.values.count("--origine")) {
    options.origin = readOriginOption(a.values.at("--origine"));
    if (!options.origin) {
      problem = "--origine : LAT,LON attendu, " + guillemets(a.values.at("--origine")) + " lu";
      return false;
    }
  }
  // Checked only once the dems, coordinates and origin are stored, as the test reads them from
  // options.
  if (options.terrain() && !options.earth()) {
    problem = "avec --terrain, --origine LAT,LON ou --geo ou --crs attendu";
    return false;
  }
  // Comes before the figures are read, so a malformed --k without --terrain is refused for the
  // missing terrain, not for its value.
  for (const char* name : {"--k", "--pas-profil"})
    if (a.values.count(name) && !options.terrain()) {
      problem = std::string(name) + " ne sert qu'avec --terrain MNT";
      return false;
    }
  if (a.values.count("--k")) {
    const std::optional<double> value = wholeDouble(a.values.at("--k"));
    // Below 0.1 the effective earth is a ball a few hundred km round.
    if (!value || !(*value >= 0.1 && *value <= 1e6)) {
      problem = "--k : nombre de 0.1 a 1000000 attendu, " + guillemets(a.values.at("--k")) + " lu";
      return false;
    }
    options.k = *value;
  }
  if (a.values.count("--pas-profil")) {
    options.profileStepM = wholeDouble(a.values.at("--pas-profil"));
    // The negated comparison refuses NaN along with zero and negatives; isfinite then refuses
    // infinity.
    if (!options.profileStepM || !(*options.profileStepM > 0) ||
        !std::isfinite(*options.profileStepM)) {
      problem = "--pas-profil : nombre de metres positif attendu, " +
                guillemets(a.values.at("--pas-profil")) + " lu";
      return false;
    }
  }
  return true;
}

// A --modele name is tried first as a terrain model, then as a path loss model. Only the output
// that matches is written: a terrain model leaves choices.model untouched, and an absent option
// leaves both as the caller set them.
bool choicesOption(const Arguments& a, BudgetChoices& choices, std::string& problem,
                   TerrainModel* terrainModel, bool terrain) {
  const auto named = a.values.find("--modele");
  const std::optional<TerrainModel> onTerrain =
      named != a.values.end() ? terrainModelNamed(named->second) : std::nullopt;
  // With a null terrainModel, even a name terrainModelNamed knows goes on to modelNamed, whose
  // failure gives the unknown-model message.
  if (terrainModel && onTerrain) {
    if (!terrain) {
      problem = "--modele " + named->second + " : un modele numerique de terrain --terrain MNT attendu";
      return false;
    }
    *terrainModel = *onTerrain;
  } else if (a.values.count("--modele")) {
    const std::optional<PathLossModel> model = modelNamed(a.values.at("--modele"));
    if (!model) {
      problem = "--modele : modele inconnu " + guillemets(a.values.at("--modele"));
      return false;
    }
    choices.model = *model;
  }
  if (a.values.count("--arriere")) {
    const std::optional<BackHalf> rule = backHalfNamed(a.values.at("--arriere"));
    if (!rule) {
      problem = "--arriere : y ou azimut attendu, " + guillemets(a.values.at("--arriere")) + " lu";
      return false;
    }
    choices.backHalf = *rule;
  }
  return true;
}

}  // namespace liaison
