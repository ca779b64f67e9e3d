// make_patterns [--crlf] [ANTENNAS]: writes a pattern file to standard
// output (4 antennas unless told).
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "pattern_generator.h"

int main(int argc, char** argv) {
  bool crlf = false;
  int antennas = 4;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--crlf") == 0) {
      crlf = true;
    } else {
      char* end = nullptr;
      const long n = std::strtol(argv[i], &end, 10);
      if (*end != '\0' || n < 1 || n > 10000000) {
        std::cerr << "usage: make_patterns [--crlf] [ANTENNES]\n";
        return 2;
      }
      antennas = static_cast<int>(n);
    }
  }
  std::ios::sync_with_stdio(false);
  liaison::writePatternFile(std::cout, antennas, crlf);
  std::cout.flush();
  return std::cout ? 0 : 1;
}
