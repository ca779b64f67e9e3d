#include "sites/antennes_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "antenna/text_file.h"
#include "console/format.h"
#include "console/guillemets.h"
#include "sites/line_fields.h"

namespace liaison {

namespace {

constexpr char kFields[] = " z azimut tilt frequence puissance perte fichier numero";
constexpr std::size_t kLongestComment = 4096;  // characters kept of a comment line

// Decimals of the written coordinates: 1e-7 degree is 1.1 cm on a
// meridian; a CRS's metres (or feet) to the centimetre.  A CRS may count
// in degrees too (EPSG:4258), whose figures never pass 360: a figure
// below kAngleLike keeps a degree's decimals.
constexpr int kDegreeDecimals = 7;
constexpr int kMetreDecimals = 2;
constexpr double kAngleLike = 1000;

std::string heading(SiteCoordinates coordinates) {
  return std::string("# ") +
         (coordinates == SiteCoordinates::Geographic ? "latitude longitude" : "x y") + kFields;
}

bool blankOrComma(char c) { return c == ' ' || c == '\t' || c == ','; }

// Whether a line of separator sep reads name back as it is: one field, no
// line's end, no separator in it, and, between ';', no blank at its ends
// (they are dropped there).
bool holds(const std::string& name, char sep) {
  if (name.empty()) return false;
  for (const char c : name)
    if (c == '\n' || c == '\r' || c == ';' || (sep == ' ' && blankOrComma(c))) return false;
  return !(name.front() == ' ' || name.front() == '\t' || name.back() == ' ' ||
           name.back() == '\t');
}

void appendLines(std::string& text, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) text += line + '\n';
}

}  // namespace

double writtenCoordinate(double value, SiteCoordinates coordinates) {
  if (coordinates == SiteCoordinates::Frame) return static_cast<float>(value);
  const int decimals =
      coordinates == SiteCoordinates::Geographic || std::fabs(value) < kAngleLike ? kDegreeDecimals
                                                                                   : kMetreDecimals;
  // The decimal text read back: the double it gives is the file's.
  const double read = std::strtod(format("%.*f", decimals, value).c_str(), nullptr);
  return std::isfinite(read) ? read + 0.0 : value;
}

std::optional<AntennesComments> antennesComments(const std::string& path) {
  std::optional<RawFile> raw = RawFile::openRegular(path);
  if (!raw) return std::nullopt;
  TextReader reader(*raw, textEnd(*raw), 0);
  AntennesComments comments;
  std::vector<std::string> block;
  std::string text;
  std::uint64_t characters = 0;
  while (reader.readWholeLine(text, characters, kLongestComment)) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (splitFields(text).fields.empty()) {
      block.push_back(text);
      continue;
    }
    comments.before.push_back(std::move(block));
    block.clear();
  }
  comments.after = std::move(block);
  return comments;
}

std::optional<std::string> antennesText(const std::vector<SiteAntenna>& sites,
                                        SiteCoordinates coordinates,
                                        const AntennesComments* comments, std::string& problem) {
  char sep = ' ';
  for (const SiteAntenna& site : sites)
    if (!holds(site.patternTyped, ' ')) sep = ';';
  const std::string head = heading(coordinates);
  const std::vector<std::string> none;
  const auto before = [&](std::size_t k) -> const std::vector<std::string>& {
    return comments && k < comments->before.size() ? comments->before[k] : none;
  };
  const std::vector<std::string>& leading = before(0);
  std::string text;
  if (std::find(leading.begin(), leading.end(), head) == leading.end()) text = head + '\n';
  for (std::size_t k = 0; k < sites.size(); ++k) {
    const SiteAntenna& site = sites[k];
    if (!holds(site.patternTyped, sep)) {
      problem = "nom de fichier de diagrammes " + guillemets(site.patternTyped) +
                " impossible a ecrire dans ANTENNES";
      return std::nullopt;
    }
    const Antenna& a = site.antenna;
    const auto coordinate = [&](double given) {
      const double written = writtenCoordinate(given, coordinates);
      return coordinates == SiteCoordinates::Frame ? shortest(static_cast<float>(written))
                                                   : shortestDouble(written);
    };
    std::string line;
    for (const std::string& field :
         {coordinate(site.source.givenX), coordinate(site.source.givenY), shortest(a.position.z),
          shortest(a.azimuth), shortest(a.tilt), shortest(a.frequency), shortest(a.power),
          shortest(a.loss), site.patternTyped, std::to_string(site.patternNumber)}) {
      if (!line.empty()) line += sep;
      line += field;
    }
    if (site.off) line += sep + std::string(kSwitchedOff);
    appendLines(text, before(k));
    text += line + '\n';
  }
  if (comments) appendLines(text, comments->after);
  return text;
}

}  // namespace liaison
