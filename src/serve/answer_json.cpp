#include "serve/answer_json.h"

#include "console/decimal.h"
#include "console/format.h"
#include "outputs/key_classes.h"

namespace liaison {

std::string jsonText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json shownFloat(float value) {
  return wholeDouble(shortest(value)).value_or(double{value});
}

nlohmann::json keyJson(double threshold, bool visibility, bool reach) {
  using Json = nlohmann::json;
  Json classes = Json::array();
  for (const KeyClass& c : keyClasses(threshold, visibility, reach))
    classes.push_back({{"de", c.from ? Json(*c.from) : Json(nullptr)},
                       {"a", c.to ? Json(*c.to) : Json(nullptr)},
                       {"couleur", format("#%02x%02x%02x", c.colour.r, c.colour.g, c.colour.b)},
                       {"texte", c.text}});
  return classes;
}

namespace {

const std::string kPrefix = "couverture: ";

std::string unprefixed(std::string line) {
  return line.rfind(kPrefix, 0) == 0 ? line.substr(kPrefix.size()) : line;
}

}  // namespace

std::string carteMessage(const std::string& text) {
  const std::string line = unprefixed(text.substr(0, text.find('\n')));
  return line.empty() ? "carte impossible" : line;
}

std::vector<std::string> carteLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < text.size();) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    lines.push_back(unprefixed(text.substr(from, end - from)));
    from = end + 1;
  }
  return lines;
}

std::string refusalJson(const std::string& reason, const std::string& field) {
  nlohmann::json refusal{{"erreur", reason}};
  if (!field.empty()) refusal["champ"] = field;
  return jsonText(refusal);
}

}  // namespace liaison
