#include "couverture/serve_json.h"

#include "console/decimal.h"
#include "console/format.h"

namespace liaison {

std::string jsonText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json shownFloat(float value) {
  return wholeDouble(shortest(value)).value_or(double{value});
}

std::string carteMessage(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  const std::string prefix = "couverture: ";
  if (line.rfind(prefix, 0) == 0) line = line.substr(prefix.size());
  return line.empty() ? "carte impossible" : line;
}

}  // namespace liaison
