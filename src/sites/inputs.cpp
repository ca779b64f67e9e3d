#include "sites/inputs.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>
#include <string_view>

#include "antenna/pattern_file.h"
#include "antenna/text_file.h"
#include "console/command_line.h"
#include "console/decimal.h"
#include "console/format.h"
#include "console/guillemets.h"
#include "sites/line_fields.h"
#include "sites/message_text.h"
#include "sites/validity.h"

namespace liaison {

namespace {

constexpr std::size_t kLongestLine = 4096;  // characters of an input line

// The file and line of an input, for its messages.
class Where {
 public:
  Where(std::string name, std::ostream& err) : name_(std::move(name)), err_(err) {}
  void next() { ++line_; }
  // "NAME:LINE"
  std::string here() const { return name_ + ':' + std::to_string(line_); }
  // "couverture: NAME:LINE: message", as couverture's other messages
  // begin; returns false so that callers can return it.
  bool fail(const std::string& message) const {
    err_ << "couverture: " << name_ << ':' << line_ << ": " << message << '\n';
    return false;
  }

 private:
  std::string name_;
  std::ostream& err_;
  std::uint64_t line_ = 0;
};

// Reads the lines of a text file through liaison's text layer, calling
// take(fields, rule) for each line that is neither blank nor a comment.
template <typename Take>
bool forEachLine(TextReader& reader, Where& where, Take take) {
  std::string text;
  std::uint64_t characters = 0;
  while (reader.readWholeLine(text, characters, kLongestLine)) {
    where.next();
    if (characters > kLongestLine)
      return where.fail("ligne de plus de " + std::to_string(kLongestLine) + " caracteres");
    const LineFields line = splitFields(text);
    if (line.fields.empty()) continue;
    if (!take(line.fields, line.rule)) return false;
  }
  return true;
}

// Reads a field as liaison reads a typed figure, but the whole field
// must be the number, with a decimal comma where the line's rule has one,
// and it must fit a float: 1e39 would be stored as infinity.
bool number(const Where& where, std::string_view field, FieldRule rule, const char* what,
            float& value) {
  const std::optional<double> parsed = fieldNumber(field, rule);
  if (!parsed)
    return where.fail(std::string(what) + " : nombre attendu, " + guillemets(shownText(field)) +
                      " lu");
  const auto stored = static_cast<float>(*parsed);
  if (!std::isfinite(stored))
    return where.fail(std::string(what) + " : nombre trop grand pour un float (3.4e38 au plus), " +
                      guillemets(shownText(field)) + " lu");
  value = stored;
  return true;
}

// x and y as typed: the line's text from the first field to the second's end.
std::string typedPosition(const std::vector<std::string_view>& fields) {
  const char* const start = fields[0].data();
  return shownText(std::string_view(
      start, static_cast<std::size_t>(fields[1].data() + fields[1].size() - start)));
}

// x and y: as frame km floats, or, with sites, as the sites'
// coordinates in double, converted into the frame at this line; where
// they were typed in source.
bool position(const Where& where, const std::vector<std::string_view>& fields, FieldRule rule,
              SiteFrame* sites, float& x, float& y, SiteSource& source) {
  source.where = where.here();
  source.typed = typedPosition(fields);
  if (!sites) {
    if (!number(where, fields[0], rule, "x", x) || !number(where, fields[1], rule, "y", y))
      return false;
    source.givenX = x;
    source.givenY = y;
    return true;
  }
  const std::optional<double> first = fieldNumber(fields[0], rule);
  if (!first) return where.fail("x : nombre attendu, " + guillemets(shownText(fields[0])) + " lu");
  const std::optional<double> second = fieldNumber(fields[1], rule);
  if (!second) return where.fail("y : nombre attendu, " + guillemets(shownText(fields[1])) + " lu");
  std::string problem;
  const std::optional<FramePoint> point = (*sites)(*first, *second, problem);
  source.swapped = sites->swapped(*first, *second);
  if (!point)
    return where.fail(problem + ", " + guillemets(source.typed) + " lu" +
                      swappedHint(source.swapped));
  x = static_cast<float>(point->x);
  y = static_cast<float>(point->y);
  // Frame km typed with an origin may not fit a float.
  if (!std::isfinite(x) || !std::isfinite(y))
    return where.fail("position : nombre trop grand pour un float (3.4e38 au plus)");
  source.givenX = *first;
  source.givenY = *second;
  return true;
}

struct CountedFile {
  PatternFile file;
  std::int64_t count;
};

// The pattern files an ANTENNES file names, each opened and counted once.
struct PatternFiles {
  std::filesystem::path folder;  // of ANTENNES
  std::map<std::string, std::string> opened;  // the name given, joined to the folder: the name opened
  std::map<std::string, CountedFile> byName;  // by the name opened
};

// The figures of an ANTENNES line, before its pattern file.
struct AntennaLine {
  float x = 0, y = 0, z = 0, azimuth = 0, tilt = 0, frequency = 0, power = 0, loss = 0;
  SiteSource source;
  std::int64_t number = 0;  // of the antenna in its pattern file
  bool off = false;         // switched off
};

// Reads and checks the fields of an ANTENNES line but its pattern file's name.
bool antennaLine(const Where& where, const std::vector<std::string_view>& fields, FieldRule rule,
                 PathLossModel model, SiteFrame* sites, const HeightDomain* heights,
                 AntennaLine& line) {
  if (fields.size() != 10 && !(fields.size() == 11 && fields[10] == kSwitchedOff))
    return where.fail("10 champs attendus (x y z azimut tilt frequence puissance perte fichier "
                      "numero), " + counted(fields.size(), "lu", "lus"));
  line.off = fields.size() == 11;
  if (!position(where, fields, rule, sites, line.x, line.y, line.source) ||
      !number(where, fields[2], rule, "z", line.z) ||
      !number(where, fields[3], rule, "azimut", line.azimuth) ||
      !number(where, fields[4], rule, "tilt", line.tilt) ||
      !number(where, fields[5], rule, "frequence", line.frequency) ||
      !number(where, fields[6], rule, "puissance", line.power) ||
      !number(where, fields[7], rule, "perte", line.loss))
    return false;
  if (const auto problem = antennaFiguresProblem(line.azimuth, line.tilt, line.z, model, heights))
    return where.fail(*problem);
  const std::optional<std::int64_t> n = wholeInteger(fields[9]);
  if (!n)
    return where.fail("numero : nombre entier attendu, " + guillemets(shownText(fields[9])) +
                      " lu");
  line.number = *n;
  return true;
}

// The pattern file named by `field`, opened and counted on its first
// mention, with its name opened in `name`, if it holds a whole block for
// antenna n; nothing, once said why, otherwise.
CountedFile* patternsOf(const Where& where, PatternFiles& files, std::string_view field,
                        std::int64_t n, std::string& name) {
  const std::string given = (files.folder / std::string(field)).string();
  // The name for messages: its part from the file shown safely, the
  // folder of ANTENNES as given.
  const std::size_t fromLine = given.size() >= field.size() ? given.size() - field.size() : 0;
  const auto shownName = [&](const std::string& file) {
    return guillemets(file.substr(0, fromLine) +
                      shownText(std::string_view(file).substr(fromLine)));
  };
  const auto fail = [&](const std::string& message) -> CountedFile* {
    where.fail(message);
    return nullptr;
  };
  auto known = files.opened.find(given);
  if (known == files.opened.end()) {
    std::string opened;
    std::optional<PatternFile> file = openPatternFile(given, opened);
    if (!file)
      return fail("fichier de diagrammes " + shownName(opened) +
                  " introuvable ou illisible (fichier ordinaire attendu)");
    if (!files.byName.count(opened)) {
      const std::int64_t count = file->countAntennas();
      files.byName.emplace(opened, CountedFile{std::move(*file), count});
    }
    known = files.opened.emplace(given, opened).first;
  }
  name = known->second;
  CountedFile& patterns = files.byName.at(name);
  if (patterns.count == 0)
    return fail("le fichier " + shownName(name) + " ne contient aucune antenne");
  if (n < 1 || n > patterns.count)
    return fail("numero " + std::to_string(n) + " hors de 1 a " + std::to_string(patterns.count) +
                " (" + shownName(name) + ")");
  // A block cut short would be read with its missing fields as they
  // were: attenuations of 0 dB, a gain of 0.
  const std::uint64_t lines = patterns.file.blockLines(n);
  if (lines < static_cast<std::uint64_t>(PatternFile::kLinesPerBlock))
    return fail("le bloc de l'antenne " + std::to_string(n) + " de " + shownName(name) +
                " s'arrete apres " + counted(lines, "ligne", "lignes") + " sur " +
                std::to_string(PatternFile::kLinesPerBlock) + " : il y manque " +
                blockShortfall(lines));
  return &patterns;
}

}  // namespace

std::optional<std::string> antennaFiguresProblem(float azimuth, float tilt, float z,
                                                 PathLossModel model, const HeightDomain* heights) {
  if (!validAzimuth(azimuth)) return "azimut " + shortest(azimuth) + " hors de [0, 360)";
  if (!validTilt(tilt)) return "tilt " + shortest(tilt) + " hors de [-90, 90]";
  // Metres as the link budget forms them.
  if (auto problem = heightWithoutValue(model, Parameter::AntennaHeight, double{z} * 1000))
    return problem;
  if (heights) return outsideDomain(*heights, "de l'antenne", double{z} * 1000);
  return std::nullopt;
}

std::optional<std::string> outsideDomain(const HeightDomain& domain, const char* what,
                                         double metres) {
  if (metres >= domain.low && metres <= domain.high) return std::nullopt;
  return std::string(domain.model) + " n'a pas de valeur a une hauteur " + what + " de " +
         format("%g", metres + 0.0) + " m (domaine de validite : " + format("%g", domain.low) +
         " a " + format("%g", domain.high) + " m)";
}

std::optional<std::vector<SiteAntenna>> readAntennas(const std::string& path, std::ostream& err,
                                                     PathLossModel model, SiteFrame* sites,
                                                     const HeightDomain* heights) {
  std::optional<RawFile> raw = RawFile::openRegular(path);
  if (!raw) {
    reportUnreadable(err, "couverture", path);
    return std::nullopt;
  }
  TextReader text(*raw, textEnd(*raw), 0);
  PatternFiles patternFiles{std::filesystem::path(path).parent_path(), {}, {}};
  std::vector<SiteAntenna> antennas;
  Where where(path, err);
  const bool read = forEachLine(text, where, [&](const std::vector<std::string_view>& fields,
                                                 FieldRule rule) {
    AntennaLine line;
    if (!antennaLine(where, fields, rule, model, sites, heights, line)) return false;
    std::string name;
    CountedFile* const patterns = patternsOf(where, patternFiles, fields[8], line.number, name);
    if (!patterns) return false;
    SiteAntenna site;
    site.antenna.set(Vector3(line.x, line.y, line.z), line.power, line.frequency, line.azimuth,
                     line.tilt, line.loss);
    patterns->file.readBlock(line.number, site.antenna);
    site.terms = antennaTerms(site.antenna);
    site.patternFile = name;
    site.patternTyped = std::string(fields[8]);
    site.patternNumber = line.number;
    site.source = std::move(line.source);
    site.off = line.off;
    antennas.push_back(site);
    return true;
  });
  if (!read) return std::nullopt;
  if (antennas.empty()) {
    err << "couverture: " << path << ": aucune antenne\n";
    return std::nullopt;
  }
  return antennas;
}

std::optional<std::vector<Mobile>> readMobiles(const std::string& path, MobileDefaults defaults,
                                               ByteSource& standardInput, std::ostream& err,
                                               SiteFrame* sites, std::vector<SiteSource>* sources) {
  std::vector<Mobile> mobiles;
  const bool fromInput = path == "-";
  Where where(fromInput ? "entree standard" : path, err);
  auto take = [&](const std::vector<std::string_view>& fields, FieldRule rule) {
    if (fields.size() != 3 && fields.size() != 5)
      return where.fail("3 champs (x y z) ou 5 champs (x y z gain perte) attendus, " +
                        counted(fields.size(), "lu", "lus"));
    float x, y, z;
    MobileDefaults figures = defaults;
    SiteSource source;
    if (!position(where, fields, rule, sites, x, y, source) || !number(where, fields[2], rule, "z", z))
      return false;
    if (fields.size() == 5 && (!number(where, fields[3], rule, "gain", figures.gain) ||
                               !number(where, fields[4], rule, "perte", figures.loss)))
      return false;
    Mobile mobile;
    mobile.set(Vector3(x, y, z), figures.gain, figures.loss);
    mobiles.push_back(mobile);
    if (sources) sources->push_back(std::move(source));
    return true;
  };
  if (fromInput) {
    // The same bounded line reader as a file's, to the first Ctrl-Z.
    TextReader text(standardInput);
    if (!forEachLine(text, where, take)) return std::nullopt;
    return mobiles;
  }
  std::optional<RawFile> raw = RawFile::openRegular(path);
  if (!raw) {
    reportUnreadable(err, "couverture", path);
    return std::nullopt;
  }
  TextReader text(*raw, textEnd(*raw), 0);
  if (!forEachLine(text, where, take)) return std::nullopt;
  return mobiles;
}

}  // namespace liaison
