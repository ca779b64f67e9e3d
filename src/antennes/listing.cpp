#include "antennes/listing.h"

#include <ostream>

#include "antenna/pattern_layout.h"
#include "antennes/pattern_source.h"

namespace liaison {

namespace {

// The block's lines up to its horizontal heading.
constexpr int kHeadLines = layout::kHorizontalHeadingLine - 1;
constexpr std::size_t kGainIndex = layout::kGainLine - 1;

// The skipped lines worth showing: those with something besides filler.
bool describes(const std::string& line) {
  return line.find_first_not_of(" \t-") != std::string::npos;
}

void showTable(std::ostream& out, const char* name, const Pattern& table) {
  out << "  " << name << " : entree 0 = " << shortest(table[0].attenuation)
      << " dB, entree 359 = " << shortest(table.back().attenuation) << " dB\n";
}

}  // namespace

int listPatternFile(const std::string& given, std::ostream& out, std::ostream& err) {
  std::optional<CountedPatternFile> source = openCounted(given, err);
  if (!source) return 1;
  out << source->name << " : " << source->count
      << (source->count == 1 ? " antenne\n" : " antennes\n");
  for (std::int64_t n = 1; n <= source->count; ++n) {
    const std::vector<std::string> head = source->file.blockHead(n, kHeadLines);
    Antenna antenna;
    source->file.readBlock(n, antenna);
    out << "\nAntenne " << n << " : " << head[0] << "\n";
    for (std::size_t line = 1; line < head.size(); ++line)
      if (line != kGainIndex && describes(head[line])) out << "  | " << head[line] << "\n";
    out << "  Gain : " << shortest(antenna.gain) << " dB\n";
    showTable(out, "Horizontal", antenna.horizontalPattern);
    showTable(out, "Vertical", antenna.verticalPattern);
  }
  return 0;
}

}  // namespace liaison
