#include "couverture/command_options.h"

#include <cmath>
#include <iostream>

#include "console/command_line.h"
#include "console/decimal.h"
#include "coverage/terrain_models.h"
#include "console/guillemets.h"
#include "session/itm_options.h"
#include "session/terrain_options.h"

namespace liaison {

const std::string& choicesHelp() {
  static const std::string help =
      modelOptionHelp() +
      "  --arriere NOM      la moitie arriere du diagramme vertical est lue : y (par\n"
      "                     defaut, comme liaison) quand le y du mobile moins celui de\n"
      "                     l'antenne est negatif ; azimut quand le mobile est a plus de\n"
      "                     90 degres de l'azimut\n"
      "Avec un autre modele ou l'autre regle, chaque ligne du CSV finit par deux\n"
      "colonnes : modele,arriere.\n";
  return help;
}

int usage(const std::string& message, const char* help) { return usageError("couverture", message, help); }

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
  const std::optional<float> parsed = wholeNumber(found->second);
  if (!parsed) {
    problem = name + " : nombre attendu, " + guillemets(found->second) + " lu";
    return false;
  }
  // 1e39 is stored as infinity.
  if (!std::isfinite(*parsed)) {
    problem = name + " : nombre trop grand pour un float (3.4e38 au plus), " +
              guillemets(found->second) + " lu";
    return false;
  }
  value = *parsed;
  return true;
}

// A finite double option.
bool doubleOption(const Arguments& a, const std::string& name, std::optional<double>& value,
                  std::string& problem) {
  const auto found = a.values.find(name);
  if (found == a.values.end()) return true;
  value = wholeDouble(found->second);
  if (!value)
    problem = name + " : nombre attendu, " + guillemets(found->second) + " lu";
  else if (!std::isfinite(*value))
    problem = name + " : nombre fini attendu, " + guillemets(found->second) + " lu";
  return value && std::isfinite(*value);
}

bool reachOption(const Arguments& a, double& reach, std::string& problem) {
  const auto found = a.values.find("--portee");
  if (found == a.values.end()) return true;
  const std::optional<double> value = wholeDouble(found->second);
  if (!value || !std::isfinite(*value) || !(*value > 0)) {
    problem = "--portee : nombre positif attendu, " + guillemets(found->second) + " lu";
    return false;
  }
  reach = *value;
  return true;
}

// The ITM options, which only --modele itm reads.
bool itmOption(const Arguments& a, TerrainModel model, itm::Parameters& parameters,
               std::string& problem) {
  for (const std::string& name : itmOptionNames())
    if (a.values.count(name) && model != TerrainModel::Itm) {
      problem = name + " ne sert qu'avec --modele itm";
      return false;
    }
  if (!itmOptions(a, parameters, problem)) return false;
  for (const std::string& warning : unreadPercentages(a, parameters))
    std::cerr << "couverture: avertissement : " << warning << '\n';
  return true;
}

// The options of a command with the terrain and ITM options added.
std::vector<std::string> withGroundOptions(std::vector<std::string> names) {
  for (const std::string& name : terrainValueOptions()) names.push_back(name);
  for (const std::string& name : itmOptionNames()) names.push_back(name);
  return names;
}

}  // namespace liaison
