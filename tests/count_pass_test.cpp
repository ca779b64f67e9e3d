#include "antenna/count_pass.h"

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_folder.h"

namespace liaison {
namespace {

// The vectorised scan loop and the portable one agree on every count
// and every block start, on text made of what they treat specially.
TEST(CountPass, ScanLoopsAgree) {
  if (!vectorScanLoopAvailable()) GTEST_SKIP() << "no vector scan loop on this processor";
  const ScratchFolder folder;
  const std::string path = folder / "scan.txt";
  std::mt19937 random(7);
  const char* const pieces[] = {"\n", "\r\n", "\r", "A", "ANTENNE", "ANTENNE\n", "x",
                                "0123456789", "a run of 40 to 49 y"};
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    std::string content;
    while (content.size() < 300000) {
      const std::size_t piece = random() % std::size(pieces);
      content += piece == 8 ? std::string(40 + random() % 10, 'y') : pieces[piece];
    }
    std::ofstream(path, std::ios::binary) << content;
    std::optional<RawFile> file = RawFile::openRegular(path);
    ASSERT_TRUE(file);
    const CountResult fast = countPass(*file, 7, 1000, ScanLoop::Fastest);
    const CountResult portable = countPass(*file, 7, 1000, ScanLoop::Portable);
    EXPECT_GT(fast.markers, 0);
    EXPECT_EQ(fast.markers, portable.markers);
    EXPECT_EQ(fast.end, content.size());
    EXPECT_EQ(fast.spacing, portable.spacing);
    EXPECT_EQ(fast.blockStarts, portable.blockStarts);
  }
}

// The fast path takes 64 bytes without an 'A' at once when every line in
// them is short.  Bytes 64 to 127 hold "x", a line of 44 "y" and lines of
// one "z": the 44-character line takes two line reads, and blocks of 50
// line reads begin where counted by hand.
TEST(CountPass, LongLineAmongShortOnesInOneFastStep) {
  const ScratchFolder folder;
  const std::string path = folder / "fast.txt";
  std::string content = "x\n";                     // read 1, bytes 0-1
  for (int i = 0; i < 31; ++i) content += "z\n";   // reads 2-32, up to byte 63
  content += "x\n" + std::string(44, 'y') + "\n";  // reads 33, 34 and 35 (its LF at 110)
  while (content.size() < 400) content += "z\n";   // read k at 111 + 2 (k - 36)
  std::ofstream(path, std::ios::binary) << content;
  std::optional<RawFile> file = RawFile::openRegular(path);
  ASSERT_TRUE(file);
  // Block k begins after 50 k + 1 reads: block 0 at byte 2, block 1 at
  // read 52, byte 143; block 2 at read 102, byte 243.
  const std::vector<std::uint64_t> starts = {2, 143, 243, 343};
  for (ScanLoop loop : {ScanLoop::Fastest, ScanLoop::Portable}) {
    EXPECT_EQ(countPass(*file, 50, 1000, loop).blockStarts, starts);
  }
}

}  // namespace
}  // namespace liaison
