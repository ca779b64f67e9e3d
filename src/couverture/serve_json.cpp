#include "couverture/serve_json.h"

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

nlohmann::json keyJson(double threshold, bool visibility) {
  using Json = nlohmann::json;
  Json classes = Json::array();
  for (const KeyClass& c : keyClasses(threshold, visibility))
    classes.push_back({{"de", c.from ? Json(*c.from) : Json(nullptr)},
                       {"a", c.to ? Json(*c.to) : Json(nullptr)},
                       {"couleur", format("#%02x%02x%02x", c.colour.r, c.colour.g, c.colour.b)},
                       {"texte", c.text}});
  return classes;
}

std::string carteMessage(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  const std::string prefix = "couverture: ";
  if (line.rfind(prefix, 0) == 0) line = line.substr(prefix.size());
  return line.empty() ? "carte impossible" : line;
}

}  // namespace liaison
