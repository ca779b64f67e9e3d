#include "console/format.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace liaison {

std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), pattern, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

namespace {

// 32 characters hold any float's or double's shortest text: at most 24,
// as in "-2.2250738585072014e-308".
template <typename Real>
std::string shortestText(Real value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

std::string shortest(float value) { return shortestText(value); }

std::string shortestDouble(double value) { return shortestText(value); }

std::string figure(float value) {
  return std::isfinite(value) ? format("%.2f", double{value}) : "indefini";
}

namespace {

// The length of the UTF-8 sequence at text[at] when it is one XML 1.0
// allows (RFC 3629: shortest form, no surrogate, nothing past U+10FFFF;
// XML: not U+FFFE or U+FFFF); 0 for an invalid byte.
std::size_t sequenceLength(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  // C0, C1 and F5 to FF never lead: they would start an overlong form or
  // a code point past U+10FFFF.
  const std::size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                             : lead >= 0xe0 && lead <= 0xef ? 3
                             : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                            : 0;
  if (length == 0 || text.size() - at < length) return 0;
  unsigned code = lead & (0x7fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3f);
  }
  const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};  // below: an overlong form
  if (code < smallest[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff ||
      code == 0xfffe || code == 0xffff)
    return 0;
  return length;
}

}  // namespace

std::string xmlText(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    const std::size_t length = sequenceLength(text, at);
    if (length == 0) {
      // A byte of another encoding (a Latin-1 file name): the replacement
      // character, so that the document stays well-formed UTF-8.
      out += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else if (byte < 0x20 || byte == 0x7f) out += ' ';  // not allowed in XML 1.0
    else out.append(text, at, length);
    at += length;
  }
  return out;
}

std::string counted(std::uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + ' ' + std::string(n == 1 ? one : many);
}

}  // namespace liaison
