// printf-style formatting into a string, so that every figure the program
// shows is rounded exactly as C's "%.2f" rounds it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace liaison {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// A float as the shortest text that reads back as the same float.
std::string shortest(float value);
// A double as the shortest text that reads back as the same double.
std::string shortestDouble(double value);

// Text for XML: "&", "<", ">" and '"' escaped, the control characters
// that XML 1.0 forbids made spaces, and each byte that is not part of a
// UTF-8 character XML allows made U+FFFD, the replacement character.
std::string xmlText(const std::string& text);

// A figure as the program shows it: "%.2f", or "indefini" when it is not
// finite.
std::string figure(float value);

// "1 ligne indefinie", "0 lignes indefinies", "2 lignes indefinies": one
// for 1 only, as French counts.
std::string counted(std::uint64_t n, std::string_view one, std::string_view many);

}  // namespace liaison
