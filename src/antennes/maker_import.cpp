#include "antennes/maker_import.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>

#include "antenna/pattern_layout.h"
#include "antenna/text_file.h"
#include "antennes/pattern_source.h"
#include "console/command_line.h"
#include "console/decimal.h"
#include "console/guillemets.h"
#include "platform/output_file.h"
#include "platform/output_plan.h"

namespace liaison {

namespace {

// dBi = dBd + 2.15: the gain of a half-wave dipole over an isotropic
// radiator.
constexpr double kDipoleGain = 2.15;
constexpr std::size_t kLongestLine = layout::kLongestLine;

struct MakerAntenna {
  std::string source;  // the input's file name, folders left out
  std::string name, make, frequency, horizontalWidth, verticalWidth, frontToBack, tilt,
      polarization, comment;
  float gainDbi = 0;
  std::string gainAsGiven;  // "15 dBd", "17 dBi"
  bool converted = false;
  std::array<float, layout::kEntries> horizontal{};
  std::array<float, layout::kEntries> vertical{};
};

struct Problem {
  std::uint64_t line;
  std::string message;
};

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string word; in >> word;) found.push_back(word);
  return found;
}

// The whole word as one number of the file grammar.
std::optional<float> numberWord(const std::string& word) {
  std::size_t at = 0;
  float value = 0;
  if (!scanFloat(word, at, value) || at != word.size()) return std::nullopt;
  return value;
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A line of the written file: printable, at most 43 bytes, cut before a
// UTF-8 sequence rather than inside it, and without "ANTENNE", which the
// count would take for a marker.
std::string fileLine(const std::string& text, std::size_t longest = kLongestLine) {
  std::string line;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    line += byte < 0x20 || byte == 0x7f ? ' ' : c;
  }
  for (std::size_t at; (at = line.find(layout::kMarker)) != std::string::npos;)
    line.replace(at, layout::kMarker.size(), "Antenne");
  if (line.size() > longest) {
    std::size_t cut = longest;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80) --cut;
    line.resize(cut);
  }
  return line;
}

std::string field(const char* label, const std::string& value, const char* unit = "") {
  if (value.empty()) return "-";
  return fileLine(std::string(label) + " : " + value + unit);
}

std::optional<Problem> parse(const std::string& path, MakerAntenna& antenna) {
  std::optional<RawFile> file = RawFile::openRegular(path);
  if (!file) return Problem{0, ""};  // the file itself: no line to name
  antenna.source = std::filesystem::path(path).filename().string();
  TextReader reader(*file, file->size(), 0);
  std::string text;
  std::uint64_t characters = 0;
  std::uint64_t line = 0;
  enum class Part { Header, Horizontal, Vertical, Done } part = Part::Header;
  int entry = 0;
  bool gainSeen = false;
  std::array<float, layout::kEntries>* table = nullptr;

  while (reader.readWholeLine(text, characters, 4096)) {
    ++line;
    if (characters > 4096) return Problem{line, "ligne de plus de 4096 caracteres"};
    const std::vector<std::string> items = words(text);
    if (items.empty()) continue;
    const std::string key = upper(items[0]);
    if (part == Part::Header || part == Part::Done) {
      if (key == "HORIZONTAL" || key == "VERTICAL") {
        const bool horizontal = key == "HORIZONTAL";
        if (part == Part::Done || (!horizontal && table == nullptr))
          return Problem{line, "« HORIZONTAL 360 » attendu avant « VERTICAL 360 »"};
        if (items.size() != 2 || items[1] != "360")
          return Problem{line, guillemets(key + " 360") + " attendu, " + guillemets(trim(text)) +
                                   " lu"};
        part = horizontal ? Part::Horizontal : Part::Vertical;
        table = horizontal ? &antenna.horizontal : &antenna.vertical;
        entry = 0;
        continue;
      }
      if (part == Part::Done)
        return Problem{line, "rien n'est attendu apres les 360 lignes du diagramme vertical"};
      const std::string value = trim(text.substr(text.find(items[0]) + items[0].size()));
      auto numeric = [&](std::string& into) -> std::optional<Problem> {
        if (items.size() < 2 || !numberWord(items[1]))
          return Problem{line, key + " : nombre attendu, " + guillemets(value) + " lu"};
        into = items[1];
        return std::nullopt;
      };
      std::optional<Problem> problem;
      if (key == "NAME") antenna.name = value;
      else if (key == "MAKE") antenna.make = value;
      else if (key == "FREQUENCY") problem = numeric(antenna.frequency);
      else if (key == "H_WIDTH") problem = numeric(antenna.horizontalWidth);
      else if (key == "V_WIDTH") problem = numeric(antenna.verticalWidth);
      else if (key == "FRONT_TO_BACK") problem = numeric(antenna.frontToBack);
      else if (key == "TILT") antenna.tilt = value;
      else if (key == "POLARIZATION") antenna.polarization = value;
      else if (key == "COMMENT") antenna.comment = value;
      else if (key == "GAIN") {
        const std::optional<float> parsed = items.size() >= 2 ? numberWord(items[1]) : std::nullopt;
        const float gain = parsed.value_or(NAN);
        const std::string unit = items.size() >= 3 ? upper(items[2]) : "DBD";
        if (!std::isfinite(gain) || items.size() > 3 || (unit != "DBD" && unit != "DBI"))
          return Problem{line, "GAIN : nombre suivi de dBd ou dBi attendu, " + guillemets(value) +
                                   " lu"};
        antenna.converted = unit == "DBD";
        antenna.gainAsGiven = items[1] + (antenna.converted ? " dBd" : " dBi");
        antenna.gainDbi = antenna.converted ? static_cast<float>(double{gain} + kDipoleGain) : gain;
        gainSeen = true;
      }
      if (problem) return problem;
      continue;
    }
    // A line of a table: "angle attenuation", the angles 0 to 359 in order.
    if (items.size() != 2)
      return Problem{line, guillemets(std::to_string(entry) + " attenuation") + " attendu, " +
                               guillemets(trim(text)) + " lu"};
    const std::optional<float> angle = numberWord(items[0]);
    if (!angle || *angle != static_cast<float>(entry))
      return Problem{line, "angle " + std::to_string(entry) + " attendu, " + guillemets(items[0]) +
                               " lu"};
    const std::optional<float> attenuation = numberWord(items[1]);
    if (!attenuation || !(*attenuation >= 0) || *attenuation > 1e6f)
      return Problem{line, "attenuation en dB (nombre positif) attendue, " +
                               guillemets(items[1]) + " lu"};
    (*table)[static_cast<std::size_t>(entry)] = *attenuation;
    if (++entry == layout::kEntries) part = part == Part::Vertical ? Part::Done : Part::Header;
  }
  if (part == Part::Horizontal || part == Part::Vertical)
    return Problem{line, "le diagramme s'arrete apres " + std::to_string(entry) +
                             " lignes : 360 attendues"};
  if (part != Part::Done)
    return Problem{line, "« HORIZONTAL 360 » puis « VERTICAL 360 » et leurs 360 lignes attendus"};
  if (!gainSeen) return Problem{line, "ligne GAIN attendue dans l'en-tete"};
  return std::nullopt;
}

void writeBlock(std::ostream& out, int number, const MakerAntenna& antenna) {
  const std::string name = antenna.name.empty() ? antenna.source : antenna.name;
  const std::string marker = std::string(layout::kMarker) + " " + std::to_string(number);
  out << marker << fileLine(" : " + name, kLongestLine - marker.size()) << '\n';
  out << field("Constructeur", antenna.make) << '\n';
  out << "GAIN = " << shortest(antenna.gainDbi) << '\n';
  const std::string lines[layout::kDescriptionLines] = {
      field("Nom", name),
      field("Frequence", antenna.frequency, " MHz"),
      field("Ouverture horizontale", antenna.horizontalWidth, " deg"),
      field("Ouverture verticale", antenna.verticalWidth, " deg"),
      field("Avant/arriere", antenna.frontToBack, " dB"),
      field("Tilt", antenna.tilt),
      field("Polarisation", antenna.polarization),
      field("Source", antenna.source),
      field("Gain du fichier", antenna.gainAsGiven),
      antenna.converted ? "Converti en dBi : +2.15 dB" : "-",
      field("Commentaire", antenna.comment),
      "-", "-", "-", "-", "-"};
  for (const std::string& line : lines) out << line << '\n';
  out << layout::kHorizontalHeading << '\n';
  for (int i = 0; i < layout::kEntries; ++i)
    out << i << ' ' << shortest(antenna.horizontal[static_cast<std::size_t>(i)]) << '\n';
  out << "FIN HORIZONTAL\n";
  out << layout::kVerticalHeading << '\n';
  for (int i = 0; i < layout::kEntries; ++i)
    out << i << ' ' << shortest(antenna.vertical[static_cast<std::size_t>(i)]) << '\n';
}

}  // namespace

int importMakerFiles(const std::vector<std::string>& inputs, const std::string& output,
                     std::ostream& out, std::ostream& err) {
  std::vector<MakerAntenna> antennas(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (std::optional<Problem> problem = parse(inputs[i], antennas[i])) {
      if (problem->line == 0)
        reportUnreadable(err, "antennes", inputs[i]);
      else
        err << inputs[i] << ':' << problem->line << ": " << problem->message << '\n';
      return 1;
    }
  }
  OutputPlan plan;
  for (const std::string& input : inputs) plan.reads(input);
  plan.writes(output, "-o");
  if (const std::optional<std::string> clash = plan.clash()) {
    err << "antennes: " << *clash << '\n';
    return kUsageStatus;
  }
  OutputFile file(output);
  if (!file.opened()) {
    err << "antennes: " << output << ": ecriture impossible\n";
    return 1;
  }
  file.stream() << "Importe par antennes : " << antennas.size()
                << (antennas.size() == 1 ? " antenne\n" : " antennes\n");
  for (std::size_t i = 0; i < antennas.size(); ++i)
    writeBlock(file.stream(), static_cast<int>(i + 1), antennas[i]);
  if (!file.commit()) {
    err << "antennes: " << output << ": ecriture impossible\n";
    return 1;
  }
  out << output << " : " << antennas.size()
      << (antennas.size() == 1 ? " antenne importee\n" : " antennes importees\n");
  return 0;
}

}  // namespace liaison
