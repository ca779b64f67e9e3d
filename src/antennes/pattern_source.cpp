#include "antennes/pattern_source.h"

#include <ostream>

namespace liaison {

void reportUnreadable(std::ostream& err, const std::string& name) {
  err << "antennes: " << name << ": fichier introuvable ou illisible (fichier ordinaire attendu)\n";
}

std::optional<CountedPatternFile> openCounted(const std::string& given, std::ostream& err) {
  const std::string name = patternFileName(given);
  std::optional<PatternFile> file = PatternFile::open(name);
  if (!file) {
    reportUnreadable(err, name);
    return std::nullopt;
  }
  const std::int64_t count = file->countAntennas();
  return CountedPatternFile{std::move(*file), name, count};
}

}  // namespace liaison
