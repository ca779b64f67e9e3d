/*
 * Splits an input line into fields and reads a field as a number. splitFields picks the separator
 * and returns its rule with the fields; fieldNumber needs that same rule to know whether a comma
 * can be a decimal one. The fields are views into the caller's line, which must outlive them.
 */
#include "sites/line_fields.h"

#include <string>

#include "console/decimal.h"

namespace liaison {

namespace {

constexpr std::string_view kBlanks = " \t\v\f\r";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kBlanks);
  // An empty field still points into its line, where the typed text of
  // a position is taken from its first field to its second's end.
  if (start == std::string_view::npos) return text.substr(text.size());
  return text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
}

// Every field between two separators, blanks around it left out.
std::vector<std::string_view> between(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find(separator, at);
    fields.push_back(trimmed(text.substr(at, end == std::string_view::npos ? end : end - at)));
    if (end == std::string_view::npos) return fields;
    // May now equal the text's size, which substr accepts: "1;2;" ends with an empty third field.
    at = end + 1;
  }
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t at = text.find_first_not_of(kBlanks); at != std::string_view::npos;
       at = text.find_first_not_of(kBlanks, at)) {
    const std::size_t end = std::min(text.find_first_of(kBlanks, at), text.size());
    fields.push_back(text.substr(at, end - at));
    at = end;
  }
  return fields;
}

bool commaBeforeBlank(std::string_view text) {
  for (std::size_t at = text.find(','); at != std::string_view::npos; at = text.find(',', at + 1))
    if (at + 1 < text.size() && kBlanks.find(text[at + 1]) != std::string_view::npos) return true;
  return false;
}

}  // namespace

LineFields splitFields(std::string_view line) {
  const std::string_view text = trimmed(line);
  LineFields split;
  if (text.empty() || text.front() == '#') return split;
  if (text.find(';') != std::string_view::npos) {
    split.rule = FieldRule::Semicolons;
    split.fields = between(text, ';');
  } else if (commaBeforeBlank(text) || text.find_first_of(kBlanks) == std::string_view::npos) {
    // "1.5,-0.8,0" comes here for want of a blank; "1,5 -0,8 0" has blanks, but none after a
    // comma, and is split into words below.
    split.rule = FieldRule::Commas;
    split.fields = between(text, ',');
  } else {
    split.rule = FieldRule::Blanks;
    split.fields = words(text);
  }
  return split;
}

std::optional<double> fieldNumber(std::string_view field, FieldRule rule) {
  if (rule == FieldRule::Commas) return wholeDouble(field);
  std::string text(field);
  // The bounds leave a character on both sides of the comma: "-0,8" becomes "-0.8", while ",5" and
  // "5," keep their comma and are left for wholeDouble to judge.
  for (std::size_t at = 1; at + 1 < text.size(); ++at)
    if (text[at] == ',' && isDigit(text[at - 1]) && isDigit(text[at + 1])) text[at] = '.';
  return wholeDouble(text);
}

}  // namespace liaison
