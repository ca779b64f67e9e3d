#include "serve/carte_command_line.h"

#include <algorithm>
#include <set>
#include <utility>

#include "console/format.h"
#include "session/itm_options.h"
#include "session/terrain_options.h"

namespace liaison {

namespace {

// An option of the start's command line as typed: its name and value
// (none for a flag); the operand ANTENNES has no name.
struct TypedOption {
  std::string name;
  std::optional<std::string> value;
};

bool isFlag(const std::string& name) {
  if (name == "--visibilite") return true;
  const std::vector<std::string> flags = terrainFlags();
  return std::find(flags.begin(), flags.end(), name) != flags.end();
}

// The arguments as parse() reads them: "--name value" or "--name=value".
std::vector<TypedOption> typedOptions(const std::vector<std::string>& arguments) {
  std::vector<TypedOption> typed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg.rfind("--", 0) != 0) {
      typed.push_back({"", arg});
      continue;
    }
    const std::size_t equals = arg.find('=');
    if (equals != std::string::npos)
      typed.push_back({arg.substr(0, equals), arg.substr(equals + 1)});
    else if (isFlag(arg) || i + 1 == arguments.size())
      typed.push_back({arg, std::nullopt});
    else
      typed.push_back({arg, arguments[++i]});
  }
  return typed;
}

bool isItmOption(const std::string& name) {
  const std::vector<std::string>& names = itmOptionNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

Arguments startItmArguments(const std::vector<std::string>& start) {
  Arguments itm;
  for (const TypedOption& typed : typedOptions(start))
    if (typed.value && isItmOption(typed.name)) itm.values[typed.name] = *typed.value;
  return itm;
}

std::vector<std::string> carteArguments(const std::vector<std::string>& start,
                                        const PlanOptions& asked, bool itm,
                                        std::optional<GeoPoint> firstSiteOrigin,
                                        const MapOptions* outputs) {
  // The options the request gives again, and those carte has no use for.
  std::set<std::string> replaced{"--port", "--adresse"};
  std::vector<std::string> added;
  const auto give = [&](const std::string& name, const std::string& value) {
    replaced.insert(name);
    added.push_back(name);
    added.push_back(value);
  };
  if (asked.zone)
    give("--zone", shortestDouble(asked.zone->xMin) + "," + shortestDouble(asked.zone->xMax) + "," +
                       shortestDouble(asked.zone->yMin) + "," + shortestDouble(asked.zone->yMax));
  if (asked.step) give("--pas", shortestDouble(*asked.step));
  if (asked.reach) give("--portee", shortestDouble(*asked.reach));
  if (asked.threshold) give("--seuil", shortestDouble(*asked.threshold));
  if (asked.z) give("--z", shortest(*asked.z));
  if (asked.gain) give("--gain", shortest(*asked.gain));
  if (asked.loss) give("--perte", shortest(*asked.loss));
  if (asked.model) give("--modele", *asked.model);
  if (asked.backHalf) give("--arriere", *asked.backHalf);
  if (itm)
    for (const auto& [name, value] : asked.itm) give("--" + name, value);
  std::vector<std::string> words{"couverture", "carte"};
  bool originGiven = false;
  for (const TypedOption& typed : typedOptions(start)) {
    if (replaced.count(typed.name) || (!itm && isItmOption(typed.name))) continue;
    originGiven = originGiven || typed.name == "--origine";
    if (!typed.name.empty()) words.push_back(typed.name);
    if (typed.value) words.push_back(*typed.value);
  }
  words.insert(words.end(), added.begin(), added.end());
  if (firstSiteOrigin && !originGiven)
    words.insert(words.end(), {"--origine", shortestDouble(firstSiteOrigin->latitude) + "," +
                                                shortestDouble(firstSiteOrigin->longitude)});
  if (outputs)
    for (const auto& [option, name] :
         {std::pair<const char*, const std::string*>{"-o", &outputs->svg},
          {"--png", &outputs->png},
          {"--grille", &outputs->grid},
          {"--geotiff", &outputs->geotiff},
          {"--kml", &outputs->kml}})
      if (!name->empty()) words.insert(words.end(), {option, *name});
  return words;
}

std::string shellCommand(const std::vector<std::string>& words) {
  static const std::string kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./,:=+-@%";
  std::string command;
  for (const std::string& word : words) {
    if (!command.empty()) command += ' ';
    if (!word.empty() && word.find_first_not_of(kPlain) == std::string::npos) {
      command += word;
      continue;
    }
    command += '\'';
    for (const char c : word) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += '\'';
  }
  return command;
}

}  // namespace liaison
