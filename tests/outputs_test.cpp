// Outputs that appear whole or not at all, outputs that may not name an
// input, the row pipeline's exceptions, text made safe for XML, and the
// threshold's line of a map without rings around lone cells.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "console/format.h"
#include "outputs/contour.h"
#include "coverage/row_pipeline.h"
#include "platform/output_file.h"
#include "platform/output_plan.h"
#include "scratch_folder.h"

namespace liaison {
namespace {

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> names(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    found.push_back(entry.path().filename().string());
  std::sort(found.begin(), found.end());
  return found;
}

TEST(OutputFiles, ARenameThatFailsLeavesNoTemporaryAndSaysWhatWasReplaced) {
  ScratchFolder dir;
  std::ofstream(dir / "b.png") << "ancien b";
  std::ofstream(dir / "c.svg") << "ancien c";
  OutputFile a(dir / "a.csv");
  OutputFile b(dir / "b.png");
  OutputFile c(dir / "c.svg");
  ASSERT_TRUE(a.opened() && b.opened() && c.opened());
  a.stream() << "nouveau a";
  b.stream() << "nouveau b";
  c.stream() << "nouveau c";
  // b's name becomes a folder that holds a file once every output is open:
  // its rename fails after a's has been done.
  std::filesystem::remove(dir / "b.png");
  std::filesystem::create_directory(dir / "b.png");
  std::ofstream(dir / "b.png/dedans") << "x";
  const CommitFailure failure = commitTogether({&a, &b, &c});
  EXPECT_EQ(failure.failed, &b);
  ASSERT_EQ(failure.replaced.size(), 1u);
  EXPECT_EQ(failure.replaced[0], &a);
  EXPECT_EQ(contents(dir / "a.csv"), "nouveau a");
  EXPECT_EQ(contents(dir / "c.svg"), "ancien c");
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"a.csv", "b.png", "c.svg"}));
}

TEST(OutputFiles, NoneTakesItsNameWhenOneIsIncomplete) {
  ScratchFolder dir;
  std::ofstream(dir / "b.svg") << "ancien b";
  OutputFile a(dir / "a.csv");
  OutputFile b(dir / "b.svg");
  a.stream() << "nouveau a";
  b.stream() << "nouveau b";
  a.stream().setstate(std::ios::badbit);  // a write of a that failed
  const CommitFailure failure = commitTogether({&b, &a});
  EXPECT_EQ(failure.failed, &a);
  EXPECT_TRUE(failure.replaced.empty());
  EXPECT_EQ(contents(dir / "b.svg"), "ancien b");
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"b.svg"}));
}

TEST(OutputFiles, AFolderOrAMissingFolderDoesNotOpen) {
  ScratchFolder dir;
  std::filesystem::create_directory(dir / "dossier");
  EXPECT_FALSE(OutputFile(dir / "dossier").opened());
  EXPECT_FALSE(OutputFile(dir / "absent/carte.svg").opened());
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"dossier"}));
}

TEST(OutputPlans, AnOutputMayBeNeitherAnInputNorAnotherOutput) {
  ScratchFolder dir;
  std::ofstream(dir / "sites.txt") << "0 0 0.03 0 -2 900 20 3 exemple 1\n";
  std::filesystem::create_hard_link(dir / "sites.txt", dir / "lien.txt");
  std::filesystem::create_directory(dir / "sous");
  struct Case {
    std::string input, first, second;
    bool clash;
  };
  const std::string d = dir.path().string();
  const Case cases[] = {
      {d + "/sites.txt", d + "/sites.txt", "", true},                // the input itself
      {d + "/sites.txt", d + "/sous/../sites.txt", "", true},        // through another folder
      {d + "/sites.txt", d + "/lien.txt", "", true},                 // a hard link to it
      {d + "/sites.txt", d + "/a.svg", d + "/sous/../a.svg", true},  // two outputs, not there yet
      {d + "/sites.txt", d + "/a.svg", d + "/sous/a.svg", false},
      {d + "/sites.txt", d + "/a.svg", d + "/b.svg", false},
  };
  for (const Case& c : cases) {
    OutputPlan plan;
    plan.reads(c.input);
    plan.writes(c.first, "-o");
    if (!c.second.empty()) plan.writes(c.second, "--png");
    EXPECT_EQ(plan.clash().has_value(), c.clash) << c.first << " " << c.second;
  }
  OutputPlan plan;
  plan.reads(d + "/sites.txt");
  plan.writes(d + "/a.svg", "-o");
  plan.writes(d + "/lien.txt", "--grille");
  EXPECT_EQ(plan.clash().value_or(""), "--grille « " + d + "/lien.txt » : c'est le fichier lu « " +
                                           d + "/sites.txt », rien n'est ecrit");
}

// Rows of a given width whose cells hold their row's number.
void numbered(unsigned, std::uint32_t row, Cell* cells) {
  for (int i = 0; i < 3; ++i) cells[i] = Cell{static_cast<float>(row), 1, 0};
}

TEST(RowPipeline, AnExceptionOfAThreadOrOfTheTakerReachesTheCaller) {
  struct Case {
    unsigned threads;
    std::uint32_t failingRow;  // of the computation
    std::uint32_t refusedRow;  // of the taker
  };
  const Case cases[] = {{4, 7, 1000}, {4, 1000, 5}, {1, 7, 1000}, {1, 1000, 5}, {8, 0, 1000}};
  for (const Case& c : cases) {
    std::vector<std::uint32_t> taken;
    const auto compute = [&](unsigned worker, std::uint32_t row, Cell* cells) {
      if (row == c.failingRow) throw std::runtime_error("calcul");
      numbered(worker, row, cells);
    };
    const auto take = [&](std::uint32_t row, const Cell* cells) {
      if (row == c.refusedRow) throw std::runtime_error("prise");
      EXPECT_EQ(cells[2].power, static_cast<float>(row));
      taken.push_back(row);
    };
    try {
      pipeRows(200, 3, c.threads, compute, take);
      ADD_FAILURE() << "no exception with " << c.threads << " threads";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.failingRow < c.refusedRow ? "calcul" : "prise");
    }
    // The rows before the failing one, in order, and none after it.
    const std::uint32_t first = std::min(c.failingRow, c.refusedRow);
    ASSERT_LE(taken.size(), first);
    for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
  }
}

TEST(RowPipeline, EveryRowInOrderWithoutAFailure) {
  // A slow taker keeps the computing threads waiting for slots, slow
  // rows keep the taker waiting for them, with threads to spare or not.
  struct Case {
    unsigned threads;
    std::uint32_t rows;
    std::chrono::microseconds takeDelay, computeDelay;
  };
  using std::chrono::microseconds;
  const Case cases[] = {{5, 100, microseconds(0), microseconds(0)},
                        {2, 300, microseconds(50), microseconds(0)},
                        {16, 300, microseconds(50), microseconds(0)},
                        {3, 300, microseconds(0), microseconds(50)},
                        {16, 20, microseconds(0), microseconds(200)}};
  for (const Case& c : cases) {
    std::vector<std::uint32_t> taken;
    const auto compute = [&](unsigned worker, std::uint32_t row, Cell* cells) {
      std::this_thread::sleep_for(c.computeDelay);
      numbered(worker, row, cells);
    };
    pipeRows(c.rows, 3, c.threads, compute, [&](std::uint32_t row, const Cell* cells) {
      std::this_thread::sleep_for(c.takeDelay);
      EXPECT_EQ(cells[0].power, static_cast<float>(row));
      taken.push_back(row);
    });
    ASSERT_EQ(taken.size(), c.rows) << c.threads << " threads";
    for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
  }
}

// The segments a tracer gives for rows of '#' (covered) and '.'.
using Segments = std::vector<std::vector<double>>;
template <typename Tracer>
Segments traced(const std::vector<std::string>& rows) {
  Segments segments;
  const auto width = static_cast<std::uint32_t>(rows.front().size());
  Tracer tracer(width, [&](ContourPoint a, ContourPoint b) {
    segments.push_back({a.x, a.y, b.x, b.y});
  });
  for (const std::string& row : rows) {
    std::vector<std::uint8_t> covered;
    for (char c : row) covered.push_back(c == '#');
    tracer.addRow(covered.data());
  }
  if constexpr (requires { tracer.finish(); }) tracer.finish();
  return segments;
}

TEST(ThresholdContour, NoRingAroundARegionOrAHoleOfFewerThanFourCells) {
  // Each case's rows, and the same with every region and hole of fewer
  // than 4 cells joined by their sides taken into what surrounds it, by
  // hand: the line drawn is the plain contour of the second.
  struct Case {
    const char* name;
    std::vector<std::string> rows, ringed;
  } const cases[] = {
      {"a lone cell", {".....", "..#..", "....."}, {".....", ".....", "....."}},
      {"an L of 3 cells", {".....", ".##..", "..#..", "....."},
       {".....", ".....", ".....", "....."}},
      {"a square of 4 cells", {"....", ".##.", ".##.", "...."},
       {"....", ".##.", ".##.", "...."}},
      {"a line of 4 cells down 4 rows", {"...", ".#.", ".#.", ".#.", ".#.", "..."},
       {"...", ".#.", ".#.", ".#.", ".#.", "..."}},
      {"a line of 3 cells across", {".....", ".###.", "....."}, {".....", ".....", "....."}},
      {"a line of 3 cells down 3 rows", {"...", ".#.", ".#.", ".#.", "..."},
       {"...", "...", "...", "...", "..."}},
      // The hole of 3 is filled; the region's 25 cells and the 24 around
      // it keep their line.
      {"a hole of 3 in a region", {".......", ".#####.", ".#..##.", ".##.##.", ".#####.", ".#####.", "......."},
       {".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}},
      {"a hole of 4 in a region", {"......", ".####.", ".#..#.", ".#..#.", ".####.", "......"},
       {"......", ".####.", ".#..#.", ".#..#.", ".####.", "......"}},
      // On the border: the L of 3 cells in the top-left corner goes, the
      // 4 down the right edge stay.
      {"regions on the border", {"##....#", ".#....#", "......#", "......#", "......."},
       {"......#", "......#", "......#", "......#", "......."}},
      // A bay of 2 uncovered cells on the edge of a covered block is a
      // hole: filled.
      {"a hole on the border", {"#####", "#####", "##..#"}, {"#####", "#####", "#####"}},
      // Joined by their corners only: 4 regions of 1 cell; and in a
      // covered block, 4 holes of 1.
      {"a diagonal of 4 cells", {".....", "#....", ".#...", "..#..", "...#."},
       {".....", ".....", ".....", ".....", "....."}},
      {"a diagonal of 4 holes", {"#####", ".####", "#.###", "##.##", "###.#"},
       {"#####", "#####", "#####", "#####", "#####"}},
      // Every cell alone: the covered ones go first, then no hole is left.
      {"a checkerboard", {"#.#.", ".#.#", "#.#.", ".#.#"}, {"....", "....", "....", "...."}},
      // A lone cell in a hole of 8: the cell goes, the hole, now 9, stays.
      {"a lone cell in a hole", {".......", ".#####.", ".#...#.", ".#.#.#.", ".#...#.", ".#####.", "......."},
       {".......", ".#####.", ".#...#.", ".#...#.", ".#...#.", ".#####.", "......."}},
      // Taller than the rows held: a column of 12 stays, 3 cells at the top
      // and a lone one on the last row go.
      {"rows beyond those held",
       {"#.#", "#.#", "#.#", "..#", "..#", "..#", "..#", "..#", "..#", "..#", "..#", "#.#"},
       {"..#", "..#", "..#", "..#", "..#", "..#", "..#", "..#", "..#", "..#", "..#", "..#"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(traced<ThresholdContour>(c.rows), traced<ContourTracer>(c.ringed)) << c.name;
}

TEST(XmlText, BytesThatAreNotUtf8BecomeTheReplacementCharacter) {
  struct Case {
    std::string given, shown;
  };
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const Case cases[] = {
      {"caf\xC3\xA9 <1> & \"2\"", "caf\xC3\xA9 &lt;1&gt; &amp; &quot;2&quot;"},  // UTF-8 as is
      {"caf\xE9.txt", "caf" + r + ".txt"},                  // Latin-1 e acute
      {"\xC3", r},                                          // a sequence cut at the end
      {"\xC0\xAF", r + r},                                  // overlong '/'
      {"\xE0\x80\xAF", r + r + r},                          // overlong, three bytes
      {"\xED\xA0\x80", r + r + r},                          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},                  // past U+10FFFF
      {"\xEF\xBF\xBE", r + r + r},                          // U+FFFE, not allowed in XML
      {"\xF0\x9F\x93\xA1 a\tb", "\xF0\x9F\x93\xA1 a b"},    // four bytes; a tab made a space
  };
  for (const Case& c : cases) EXPECT_EQ(xmlText(c.given), c.shown) << c.given;
}

}  // namespace
}  // namespace liaison
