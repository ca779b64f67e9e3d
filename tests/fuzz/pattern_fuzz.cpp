// Arbitrary bytes as a pattern file, and an antenna number: counts the
// markers and reads the block, and checks that the block starts kept by
// the count lead to what line reads from the file's start give; then lists
// and checks the file as antennes does.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <sstream>

#include "antenna/count_pass.h"
#include "antenna/pattern_file.h"
#include "antennes/layout_check.h"
#include "antennes/listing.h"

namespace {

using liaison::Antenna;
using liaison::PatternFile;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

bool sameFileFields(const Antenna& a, const Antenna& b) {
  return std::memcmp(&a.gain, &b.gain, sizeof a.gain) == 0 &&
         std::memcmp(a.horizontalPattern.data(), b.horizontalPattern.data(),
                     sizeof a.horizontalPattern) == 0 &&
         std::memcmp(a.verticalPattern.data(), b.verticalPattern.data(),
                     sizeof a.verticalPattern) == 0;
}

Antenna readWith(const std::string& name, std::int64_t n, std::size_t kept) {
  std::optional<PatternFile> file = PatternFile::open(name);
  check(file.has_value());
  Antenna antenna;
  antenna.gain = -7;
  const std::int64_t count = file->countAntennas(kept);
  if (n <= count) file->readBlock(n, antenna);
  return antenna;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned choice = data[0] | unsigned{data[1]} << 8;
  data += 2;
  size -= 2;
  const int descriptor = memfd_create("pattern", 0);
  check(descriptor >= 0);
  check(write(descriptor, data, size) == static_cast<ssize_t>(size));
  const std::string name = "/proc/self/fd/" + std::to_string(descriptor);

  std::optional<liaison::RawFile> raw = liaison::RawFile::openRegular(name);
  check(raw.has_value());
  // The vectorised and the portable scans agree, with the lines per block
  // small enough for inputs this size to hold many blocks.
  const auto fast = liaison::countPass(*raw, 3, 4, liaison::ScanLoop::Fastest);
  const auto portable = liaison::countPass(*raw, 3, 4, liaison::ScanLoop::Portable);
  check(fast.markers == portable.markers && fast.end == portable.end &&
        fast.spacing == portable.spacing && fast.blockStarts == portable.blockStarts);

  std::optional<PatternFile> file = PatternFile::open(name);
  check(file.has_value());
  const std::int64_t count = file->countAntennas();
  if (count > 0) {
    const std::int64_t n = 1 + static_cast<std::int64_t>(choice) % count;
    Antenna indexed;
    indexed.gain = -7;
    file->readBlock(n, indexed);
    check(sameFileFields(indexed, readWith(name, n, 1)));
    check(sameFileFields(indexed, readWith(name, n, 2)));
  }
  // The tools open files by name with ".txt": they get a copy so named.
  static const std::string copy =
      (std::filesystem::temp_directory_path() /
       ("liaison-pattern-fuzz-" + std::to_string(getpid()) + ".txt")).string();
  if (FILE* out = std::fopen(copy.c_str(), "wb")) {
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    std::ostringstream text, errors;
    const int listed = liaison::listPatternFile(copy, text, errors);
    const int checked = liaison::checkPatternFile(copy, text, errors);
    check(listed == 0 && (checked == 0 || checked == 1) && errors.str().empty());
    std::remove(copy.c_str());
  }
  close(descriptor);
  return 0;
}
