#include "sites/message_text.h"

#include <vector>

namespace liaison {

namespace {

constexpr std::string_view kCut = "...";

// The length of the UTF-8 character at the start of bytes, when it is a
// well-formed one of U+00A0 or above (below it, U+0080 to U+009F are
// control characters); 0 otherwise.
std::size_t utf8Character(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  std::size_t length;
  std::uint32_t code;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  // Overlong forms, surrogates and what passes U+10FFFF are no characters.
  const std::uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < lowest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return code >= 0xA0 ? length : 0;
}

}  // namespace

std::string shownText(std::string_view bytes) {
  // Each character's text, until one more than can be shown.
  std::vector<std::string_view> characters;
  for (std::size_t at = 0; at < bytes.size() && characters.size() <= kShownCharacters;) {
    const unsigned char c = static_cast<unsigned char>(bytes[at]);
    if (c >= 0x20 && c <= 0x7E) {
      characters.push_back(bytes.substr(at, 1));
      ++at;
    } else if (const std::size_t length = utf8Character(bytes.substr(at))) {
      characters.push_back(bytes.substr(at, length));
      at += length;
    } else {
      characters.push_back("?");
      ++at;
    }
  }
  const bool cut = characters.size() > kShownCharacters;
  const std::size_t kept = cut ? kShownCharacters - kCut.size() : characters.size();
  std::string shown;
  for (std::size_t i = 0; i < kept; ++i) shown += characters[i];
  if (cut) shown += kCut;
  return shown;
}

}  // namespace liaison
