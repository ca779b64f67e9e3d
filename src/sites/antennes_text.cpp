#include "sites/antennes_text.h"

#include "console/format.h"
#include "sites/line_fields.h"

namespace liaison {

namespace {

constexpr char kHeading[] = "# x y z azimut tilt frequence puissance perte fichier numero\n";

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

}  // namespace

std::optional<std::string> antennesText(const std::vector<SiteAntenna>& sites,
                                        bool doubleCoordinates, std::string& problem) {
  char sep = ' ';
  for (const SiteAntenna& site : sites)
    if (!holds(site.patternTyped, ' ')) sep = ';';
  std::string text = kHeading;
  for (const SiteAntenna& site : sites) {
    if (!holds(site.patternTyped, sep)) {
      problem = "nom de fichier de diagrammes « " + site.patternTyped +
                " » impossible a ecrire dans ANTENNES";
      return std::nullopt;
    }
    const Antenna& a = site.antenna;
    const auto coordinate = [&](double given) {
      return doubleCoordinates ? shortestDouble(given) : shortest(static_cast<float>(given));
    };
    std::string line;
    for (const std::string& field :
         {coordinate(site.source.givenX), coordinate(site.source.givenY), shortest(a.position.z),
          shortest(a.azimuth), shortest(a.tilt), shortest(a.frequency), shortest(a.power),
          shortest(a.loss), site.patternTyped, std::to_string(site.patternNumber)}) {
      if (!line.empty()) line += sep;
      line += field;
    }
    text += line + '\n';
  }
  return text;
}

}  // namespace liaison
