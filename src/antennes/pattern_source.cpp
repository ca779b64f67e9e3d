#include "antennes/pattern_source.h"

#include <ostream>

#include "console/command_line.h"

namespace liaison {

std::optional<CountedPatternFile> openCounted(const std::string& given, std::ostream& err) {
  const std::string name = patternFileName(given);
  std::optional<PatternFile> file = PatternFile::open(name);
  if (!file) {
    reportUnreadable(err, "antennes", name);
    return std::nullopt;
  }
  const std::int64_t count = file->countAntennas();
  return CountedPatternFile{std::move(*file), name, count};
}

}  // namespace liaison
