// What the planner's answers share: JSON text and numbers as the page
// reads them, and carte's messages as the page shows them.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace liaison {

// RFC 4918's 422: the request is well formed but gives no map, cell or file.
constexpr int kUnprocessable = 422;

// JSON text, with any byte of a file's name or text that is no UTF-8 made
// U+FFFD, as JSON holds only UTF-8.
std::string jsonText(const nlohmann::json& value);

// A float as JSON: the double of its shortest digits (0.03, not
// 0.029999999329447746), which a float's reading gives back as it.
nlohmann::json shownFloat(float value);

// carte's key (keyClasses) as the page draws it: each class's bounds
// ("de", "a", null beyond the ends), colour and text.
nlohmann::json keyJson(double threshold, bool visibility, bool reach = false);

// carte's first message, without its "couverture: ".
std::string carteMessage(const std::string& text);

// Every line of carte's messages, without its "couverture: ".
std::vector<std::string> carteLines(const std::string& text);

// {"erreur": reason} and, for a reason that is one field's, "champ": its
// name as the page sends it.
std::string refusalJson(const std::string& reason, const std::string& field);

}  // namespace liaison
