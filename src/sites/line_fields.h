// The fields of a line of couverture's input files, by the separator the
// line shows: a French spreadsheet writes "1,5;-0,8;0", an English one
// "1.5,-0.8,0", a hand "1,5 -0,8 0" or "1.5 -0.8 0".
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace liaison {

// Which separator a line uses:
//   Semicolons - the line holds a ';': fields between ';', blanks around
//                them ignored; a comma between two digits is a decimal comma;
//   Commas     - else a comma followed by a blank, or no blank at all:
//                fields between commas, blanks around them ignored;
//                decimals are points;
//   Blanks     - else fields between blanks, and a comma between two digits
//                is a decimal comma.
enum class FieldRule { Semicolons, Commas, Blanks };

struct LineFields {
  FieldRule rule = FieldRule::Blanks;
  std::vector<std::string_view> fields;  // none for a blank line or a '#' comment
};

// The fields of a line; an empty field between two separators counts.
LineFields splitFields(std::string_view line);

// A field as one number, liaison's grammar after its decimal comma, where
// the rule has one, is read as a point; nothing when anything else is in
// the field.
std::optional<double> fieldNumber(std::string_view field, FieldRule rule);

}  // namespace liaison
