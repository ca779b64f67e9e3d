// The words of couverture's messages that depend on what they show: the
// bytes of an input file, which may be anything, and a count with its noun.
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

// "1 ligne indefinie", "0 lignes indefinies", "2 lignes indefinies": one
// for 1 only, as French counts.
std::string counted(std::uint64_t n, std::string_view one, std::string_view many);

}  // namespace liaison
