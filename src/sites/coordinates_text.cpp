#include "sites/coordinates_text.h"

#include <algorithm>
#include <cmath>

#include "console/decimal.h"

namespace liaison {

std::optional<std::vector<double>> commaSeparatedNumbers(std::string_view text, std::size_t count) {
  std::vector<double> values;
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::optional<double> value = wholeDouble(text.substr(at, comma - at));
    // A figure past double's range reads as infinity: no coordinate.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    values.push_back(*value);
    // Stopped at the count + 1st field: no list longer than asked is read.
    if (values.size() > count) return std::nullopt;
    if (comma == text.size()) break;
    at = comma + 1;
  }
  if (values.size() != count) return std::nullopt;
  return values;
}

std::optional<TypedMobile> readMobileOption(std::string_view text) {
  const std::optional<std::vector<double>> v = commaSeparatedNumbers(text, 3);
  if (!v) return std::nullopt;
  return TypedMobile{(*v)[0], (*v)[1], (*v)[2]};
}

std::optional<GeoPoint> readOriginOption(std::string_view text) {
  const std::optional<std::vector<double>> v = commaSeparatedNumbers(text, 2);
  if (!v) return std::nullopt;
  return GeoPoint{(*v)[0], (*v)[1]};
}

}  // namespace liaison
