#include "antennes/layout_check.h"

#include <ostream>
#include <string_view>
#include <vector>

#include "antenna/pattern_layout.h"
#include "antenna/text_file.h"
#include "antennes/pattern_source.h"
#include "console/decimal.h"
#include "console/format.h"
#include "console/guillemets.h"

namespace liaison {

namespace {

constexpr std::uint64_t kLines = layout::kLinesPerBlock;
constexpr std::uint64_t kLongestLine = layout::kLongestLine;  // characters before the line end
constexpr std::size_t kKept = 256;           // characters of a line looked at
constexpr std::uint64_t kGainLine = layout::kGainLine;  // lines of a block, from 1
constexpr std::uint64_t kHorizontalHeading = layout::kHorizontalHeadingLine;
constexpr std::uint64_t kVerticalHeading = layout::kVerticalHeadingLine;
constexpr std::uint64_t kHorizontalHeadingBytes = layout::kHorizontalHeadingBytes;
constexpr std::uint64_t kVerticalHeadingBytes = layout::kVerticalHeadingBytes;
constexpr std::uint64_t kEntries = layout::kEntries;
constexpr std::size_t kMostFindings = 200;

void skipSpace(std::string_view text, std::size_t& at) {
  while (at < text.size() && isCSpace(text[at])) ++at;
}

// "GAIN", white space, "=", white space, a number.
bool gainLine(std::string_view text) {
  if (text.substr(0, 4) != "GAIN") return false;
  std::size_t at = 4;
  skipSpace(text, at);
  if (at >= text.size() || text[at] != '=') return false;
  ++at;
  skipSpace(text, at);
  float gain;
  return scanFloat(text, at, gain);
}

// Exactly two numbers, the first one `angle`; the reason when not.
std::string pairProblem(std::string_view text, int angle) {
  std::size_t at = 0;
  float first = 0;
  float second = 0;
  skipSpace(text, at);
  const bool two = scanFloat(text, at, first) && (skipSpace(text, at), scanFloat(text, at, second));
  skipSpace(text, at);
  if (!two || at != text.size())
    return "paire " + guillemets(std::to_string(angle) + " attenuation") + " attendue, " +
           guillemets(text) + " lu";
  if (first != static_cast<float>(angle))
    return "angle " + std::to_string(angle) + " attendu en tete de paire, " + shortest(first) +
           " lu";
  return "";
}

std::string longLine(std::uint64_t characters) {
  return counted(characters, "caractere", "caracteres") + " : " + std::to_string(kLongestLine) +
         " au plus attendus (une ligne plus longue est lue en plusieurs fois et "
         "decale tous les blocs suivants)";
}

// Markers among the counting chunks of a line.
int markersIn(std::string_view text) {
  int markers = 0;
  for (std::size_t at = 0; at + layout::kChunkLength <= text.size(); at += layout::kChunkLength)
    if (text.substr(at, layout::kChunkLength) == layout::kMarker) ++markers;
  return markers;
}

class Report {
 public:
  Report(std::ostream& out, const std::string& name) : out_(out), name_(name) {}
  void at(std::uint64_t line, const std::string& message) {
    if (++count_ <= kMostFindings) out_ << name_ << ':' << line << ": " << message << '\n';
  }
  std::size_t count() const { return count_; }
  void summary() {
    if (count_ > kMostFindings)
      out_ << name_ << ": ... et " << count_ - kMostFindings << " autres anomalies\n";
    if (count_ == 0)
      out_ << name_ << " : aucune anomalie\n";
    else
      out_ << name_ << " : " << count_ << (count_ == 1 ? " anomalie\n" : " anomalies\n");
  }

 private:
  std::ostream& out_;
  const std::string& name_;
  std::size_t count_ = 0;
};

struct BlockState {
  int markers = 0;
  std::uint64_t firstFinding = 0;  // block line of its first finding, 0 for none
  std::uint64_t horizontalStart = 0;  // raw offsets of the first pairs' lines
  std::uint64_t verticalStart = 0;
};

}  // namespace

int checkPatternFile(const std::string& given, std::ostream& out, std::ostream& err) {
  std::optional<CountedPatternFile> source = openCounted(given, err);
  if (!source) return 1;
  PatternFile& file = source->file;
  Report report(out, source->name);

  std::vector<BlockState> blocks;
  TextReader reader(file.raw(), file.end(), 0);
  std::string text;
  std::uint64_t characters = 0;
  std::uint64_t line = 0;
  bool lastEndedWithLf = true;
  int firstLineMarkers = 0;
  // From the first line of 44 characters or more on, every later block is
  // read shifted: its byte moves land wrong for that reason alone.
  std::uint64_t firstLongLine = 0;
  while (true) {
    const std::uint64_t start = reader.position();
    if (!reader.readWholeLine(text, characters, kKept)) break;
    ++line;
    const std::uint64_t bytes = reader.position() - start;
    lastEndedWithLf = bytes > characters;
    const int markers = markersIn(text);
    if (characters > kLongestLine && firstLongLine == 0) firstLongLine = line;
    if (line == 1) {
      firstLineMarkers = markers;
      if (characters > kLongestLine) report.at(line, longLine(characters));
      continue;
    }
    const std::uint64_t index = (line - 2) / kLines;
    const std::uint64_t k = (line - 2) % kLines + 1;  // line of the block, from 1
    if (index == blocks.size()) blocks.emplace_back();
    BlockState& block = blocks[index];
    block.markers += markers;
    auto finding = [&](const std::string& message) {
      report.at(line, message);
      if (block.firstFinding == 0) block.firstFinding = k;
    };
    if (characters > kLongestLine) {
      finding(longLine(characters));
      continue;
    }
    if (k == kGainLine && !gainLine(text)) {
      finding("ligne « GAIN = nombre » attendue, " + guillemets(text) + " lu");
    } else if (k == kHorizontalHeading && bytes != kHorizontalHeadingBytes) {
      finding("en-tete horizontal de " + counted(bytes, "octet", "octets") +
              " fin de ligne comprise : " +
              std::to_string(kHorizontalHeadingBytes) + " attendus (le saut de " +
              std::to_string(kHorizontalHeadingBytes) + " octets le passe)");
    } else if (k == kVerticalHeading && bytes != kVerticalHeadingBytes) {
      finding("en-tete vertical de " + counted(bytes, "octet", "octets") +
              " fin de ligne comprise : " +
              std::to_string(kVerticalHeadingBytes) + " attendus (le saut de " +
              std::to_string(kVerticalHeadingBytes) + " octets le passe)");
    } else if (k > kHorizontalHeading && k <= kHorizontalHeading + kEntries) {
      if (k == kHorizontalHeading + 1) block.horizontalStart = start;
      const std::string problem = pairProblem(text, static_cast<int>(k - kHorizontalHeading - 1));
      if (!problem.empty()) finding(problem);
    } else if (k > kVerticalHeading) {
      if (k == kVerticalHeading + 1) block.verticalStart = start;
      const std::string problem = pairProblem(text, static_cast<int>(k - kVerticalHeading - 1));
      if (!problem.empty()) finding(problem);
    }
  }

  // A block cut short: its missing lines, pairs among them.
  const std::uint64_t lastBlockLines = line < 2 ? 0 : (line - 2) % kLines + 1;
  if (!blocks.empty() && lastBlockLines != kLines)
    report.at(line, "le bloc " + std::to_string(blocks.size()) + " s'arrete apres " +
                        counted(lastBlockLines, "ligne", "lignes") + " : " +
                        std::to_string(kLines) +
                        " attendues (ses paires manquantes ne sont pas lues)");

  // Nothing to read: liaison and couverture refuse the file.
  if (line == 0)
    report.at(1, "fichier vide : aucune antenne");
  else if (source->count == 0 && blocks.empty())
    report.at(1, "aucune antenne : aucun bloc apres la premiere ligne");

  // Ctrl-Z ends the file for liaison; anything after it is never read.
  if (file.end() < file.raw().size())
    report.at(lastEndedWithLf ? line + 1 : line,
              "Ctrl-Z avant la fin du fichier : ce qui le suit n'est jamais lu");

  // One marker a block and none on the first line, or the count differs.
  const auto blockCount = static_cast<std::int64_t>(blocks.size());
  if (source->count != blockCount) {
    std::uint64_t where = 1;
    std::string which = "la premiere ligne en a " + std::to_string(firstLineMarkers);
    for (std::size_t b = 0; b < blocks.size() && firstLineMarkers == 0; ++b) {
      if (blocks[b].markers != 1) {
        where = 2 + b * kLines;
        which = "le bloc " + std::to_string(b + 1) + " en a " + std::to_string(blocks[b].markers);
        break;
      }
    }
    report.at(where, counted(static_cast<std::uint64_t>(source->count), "marqueur", "marqueurs") +
                         " " + std::string(layout::kMarker) + " pour " +
                         counted(static_cast<std::uint64_t>(blockCount), "bloc", "blocs") + " de " +
                         std::to_string(kLines) + " lignes : un par bloc attendu (" + which + ")");
  }

  // Where liaison's byte moves land, against where the tables begin, for
  // the blocks whose earlier lines do not already explain a difference.
  for (std::int64_t n = 1; n <= std::min(source->count, blockCount); ++n) {
    const BlockState& block = blocks[static_cast<std::size_t>(n - 1)];
    Antenna scratch;
    PatternFile::BlockPositions positions;
    file.readBlock(n, scratch, &positions);
    const bool clearToHorizontal = block.firstFinding == 0 || block.firstFinding > kHorizontalHeading;
    const bool clearToVertical = block.firstFinding == 0 || block.firstFinding > kVerticalHeading;
    const std::uint64_t first = 2 + static_cast<std::uint64_t>(n - 1) * kLines;
    if (firstLongLine != 0 && firstLongLine < first) break;
    if (clearToHorizontal && block.horizontalStart != 0 &&
        positions.horizontalTable != block.horizontalStart)
      report.at(first + kHorizontalHeading,
                "le saut de " + std::to_string(kHorizontalHeadingBytes) +
                    " octets arrive a l'octet " +
                    std::to_string(positions.horizontalTable) + ", le tableau horizontal commence a l'octet " +
                    std::to_string(block.horizontalStart));
    if (clearToVertical && block.verticalStart != 0 &&
        positions.verticalTable != block.verticalStart)
      report.at(first + kVerticalHeading,
                "le saut de " + std::to_string(kVerticalHeadingBytes) + " octets arrive a l'octet " +
                    std::to_string(positions.verticalTable) +
                    ", le tableau vertical commence a l'octet " + std::to_string(block.verticalStart));
  }

  report.summary();
  return report.count() == 0 ? 0 : 1;
}

}  // namespace liaison
