#include "antenna/count_pass.h"

#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "scratch_folder.h"

namespace liaison {
namespace {

// The vectorised scan loop and the portable one agree on every count
// and every block start, on text made of what they treat specially.
TEST(CountPass, ScanLoopsAgree) {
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

}  // namespace
}  // namespace liaison
