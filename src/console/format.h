// printf-style formatting into a string, so that every figure the program
// shows is rounded exactly as C's "%.2f" rounds it.
#pragma once

#include <string>

namespace liaison {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

}  // namespace liaison
