// A name or a text a message quotes, between French quotes.  Inline and
// alone in its header so that every layer, the platform's too, quotes
// alike without linking the console.
#pragma once

#include <string>
#include <string_view>

namespace liaison {

// "« TEXT »", the text as it is: a text that comes from a file's bytes is
// shown through shownText first.
inline std::string guillemets(std::string_view text) {
  std::string quote = "« ";
  quote += text;
  quote += " »";
  return quote;
}

}  // namespace liaison
