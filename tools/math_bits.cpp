// math_bits [COUNT]: atan2, asin and log10 of generated arguments, each
// double as its 16 hexadecimal digits, a line an argument set.  Built for
// two systems, it shows where their mathematical libraries differ
// (bench/math_library.py compares them).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

std::uint64_t bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 300000;
  std::mt19937 random(5);
  // Exact arithmetic on the twister's 32-bit words: the same arguments on
  // every system.
  auto uniform = [&](double low, double high) {
    return low + (high - low) * (static_cast<double>(random()) / 4294967296.0);
  };
  for (long i = 0; i < count; ++i) {
    const double y = uniform(-20, 20), x = uniform(-20, 20);
    const double sine = uniform(-1, 1), value = uniform(0.001, 3000);
    std::printf("%016llx %016llx %016llx\n", static_cast<unsigned long long>(bits(std::atan2(y, x))),
                static_cast<unsigned long long>(bits(std::asin(sine))),
                static_cast<unsigned long long>(bits(std::log10(value))));
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
