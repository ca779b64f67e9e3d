#include "antennes/pattern_source.h"

#include <charconv>
#include <ostream>

namespace liaison {

std::string patternFileName(const std::string& given) {
  const std::string extension = ".txt";
  if (given.size() >= extension.size() &&
      given.compare(given.size() - extension.size(), extension.size(), extension) == 0)
    return given;
  return given + extension;
}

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

std::string shortest(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace liaison
