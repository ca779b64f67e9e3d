#include "sites/pfl_file.h"

#include <cmath>
#include <cstdint>
#include <ostream>

#include "console/command_line.h"
#include "console/decimal.h"
#include "console/format.h"
#include "console/guillemets.h"
#include "sites/message_text.h"
#include "platform/raw_file.h"

namespace liaison {

namespace {

// The profiles a command reads: far beyond any path of the model's 2000 km
// at a metre's spacing, short of a file that would not fit in memory.
constexpr std::uint64_t kLargestProfileFile = 256u << 20;  // bytes
constexpr double kMostIntervals = 10e6;

// The end of the word that starts at `at`: the next comma, blank or line end.
std::size_t wordEnd(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && text[end] != ',' && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' &&
         text[end] != '\n')
    ++end;
  return end;
}

// Takes the number read after `count` others, typed as `word`: np, then xi,
// then the heights; what is wrong with it, if anything.
std::optional<std::string> takeNumber(PflProfile& profile, std::size_t count, double value,
                                      std::string_view word) {
  if (count == 0) {
    if (value != std::floor(value) || value < 2 || value > kMostIntervals)
      return "nombre d'intervalles np entier de 2 a 10000000 attendu, " +
             guillemets(shownText(word)) + " lu";
    profile.intervals = static_cast<std::size_t>(value);
    profile.heights.reserve(profile.intervals + 1);
  } else if (count == 1) {
    if (!(value > 0))
      return "longueur xi des intervalles positive attendue (m), " + guillemets(shownText(word)) +
             " lu";
    profile.spacing = value;
  } else {
    if (profile.heights.size() == profile.intervals + 1)
      return "plus de np + 1 = " + std::to_string(profile.intervals + 1) + " hauteurs";
    profile.heights.push_back(value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<PflProfile> parseProfile(std::string_view text, const std::string& path,
                                       std::ostream& err) {
  std::uint64_t line = 1;
  std::uint64_t lastNumberLine = 1;
  const auto fail = [&](const std::string& message) {
    err << "couverture: " << path << ':' << line << ": " << message << '\n';
    return std::nullopt;
  };
  PflProfile profile;
  std::size_t count = 0;  // numbers read
  std::size_t at = 0;
  bool commaPending = true;  // nothing read yet: a comma here is an empty value
  while (at < text.size()) {
    const char c = text[at];
    if (c == '\n') {
      ++line;
      ++at;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++at;
      continue;
    }
    if (c == ',') {
      if (commaPending) return fail("valeur vide entre deux separateurs");
      commaPending = true;
      ++at;
      continue;
    }
    const std::size_t end = wordEnd(text, at);
    const std::string_view word(text.data() + at, end - at);
    const std::optional<double> value = wholeDouble(word);
    if (!value || !std::isfinite(*value))
      return fail("nombre attendu, " + guillemets(shownText(word)) + " lu");
    if (const std::optional<std::string> problem = takeNumber(profile, count, *value, word))
      return fail(*problem);
    ++count;
    commaPending = false;
    lastNumberLine = line;
    at = end;
  }
  // What is missing at the end is named at the line of the last number,
  // not at the empty line after the file's last line end.
  line = lastNumberLine;
  if (count < 2) return fail("profil incomplet : np, xi puis np + 1 hauteurs attendus");
  if (profile.heights.size() != profile.intervals + 1)
    return fail("np + 1 = " + std::to_string(profile.intervals + 1) + " hauteurs attendues, " +
                counted(profile.heights.size(), "lue", "lues"));
  return profile;
}


std::optional<PflProfile> readProfile(const std::string& path, std::ostream& err) {
  std::optional<RawFile> raw = RawFile::openRegular(path);
  if (!raw) {
    reportUnreadable(err, "couverture", path);
    return std::nullopt;
  }
  if (raw->size() > kLargestProfileFile) {
    err << "couverture: " << path << ": profil de plus de 256 Mio\n";
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(raw->size()), '\0');
  text.resize(raw->readAt(0, text.data(), text.size()));
  return parseProfile(text, path, err);
}

}  // namespace liaison
