// The bytes of an input file, which may be anything, as couverture's
// messages show them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace liaison {

// The longest text of a file a message shows, in characters: enough for
// any number or name a line holds, short of filling a terminal with a
// binary file's bytes.
inline constexpr std::size_t kShownCharacters = 40;

// Bytes of a file as a message shows them: printable ASCII and UTF-8
// characters as they are, every other byte (a control character, a byte
// of no UTF-8 character) as '?'; beyond kShownCharacters characters, the
// first ones and "...", kShownCharacters in all.
std::string shownText(std::string_view bytes);

}  // namespace liaison
