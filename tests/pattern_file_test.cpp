#include "antenna/pattern_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "antenna/count_pass.h"
#include "antenna/pattern_layout.h"
#include "antenna/text_file.h"
#include "pattern_generator.h"
#include "scratch_folder.h"

namespace liaison {
namespace {

namespace fs = std::filesystem;

std::string generated(int antennas, bool crlf) {
  std::ostringstream out;
  writePatternFile(out, antennas, crlf);
  return out.str();
}

class PatternFileTest : public testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = dir_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  static PatternFile openCounted(const std::string& path, std::int64_t* count = nullptr) {
    std::optional<PatternFile> file = PatternFile::open(path);
    EXPECT_TRUE(file.has_value()) << path;
    const std::int64_t n = file->countAntennas();
    if (count) *count = n;
    return std::move(*file);
  }

  ScratchFolder dir_;
};

// Every field, bit for bit, of the file-borne part of two antennas.
void expectSameFileFields(const Antenna& a, const Antenna& b) {
  EXPECT_EQ(std::memcmp(&a.gain, &b.gain, sizeof a.gain), 0);
  EXPECT_EQ(std::memcmp(a.horizontalPattern.data(), b.horizontalPattern.data(),
                        sizeof a.horizontalPattern), 0);
  EXPECT_EQ(std::memcmp(a.verticalPattern.data(), b.verticalPattern.data(),
                        sizeof a.verticalPattern), 0);
}

// Sentinels: a field left unread keeps them.
Antenna sentinelAntenna() {
  Antenna antenna;
  antenna.gain = -999;
  for (PatternEntry& e : antenna.horizontalPattern) e = {-1, -1};
  for (PatternEntry& e : antenna.verticalPattern) e = {-2, -2};
  return antenna;
}

// The reference: block n read by line reads from the file's start, as
// if nothing had been learnt from the count.
void readFromStart(const std::string& path, std::int64_t n, Antenna& antenna) {
  std::optional<PatternFile> file = PatternFile::open(path);
  ASSERT_TRUE(file);
  file->countAntennas(1);  // keeps block 0 only: every block is reached by line reads
  file->readBlock(n, antenna);
}

TEST_F(PatternFileTest, CountsMarkerChunks) {
  const std::string longLine(7 * 40000, 'x');  // longer than half the read buffer
  struct Case {
    const char* what;
    std::string content;
    std::int64_t markers;
  } const cases[] = {
      {"marker, space and digit", "ANTENNE 1\n", 1},
      {"marker followed by S", "ANTENNES\n", 1},
      {"six letters", "ANTENN\n", 0},
      {"lower case", "antenne\n", 0},
      {"at the 8th character", "1234567ANTENNE\n", 1},
      {"at the 7th character", "123456ANTENNE\n", 0},
      {"twice in a line", "ANTENNEANTENNE\n", 2},
      {"last line without LF", "x\nANTENNE", 1},
      {"CR LF", "ANTENNE\r\nANTENNE\r\n", 2},
      {"CR inside the marker", "ANTEN\rNE\n", 0},
      {"stops at Ctrl-Z", "ANTENNE\n\x1a\nANTENNE\n", 1},  // 2 if read past it
      {"Ctrl-Z inside a line", "ANTEN\x1aNE\n", 0},
      {"far into a long line", longLine + "ANTENNE\n", 1},
      {"long CR LF line", longLine + "ANTENNE\r\nANTENNE\r\n", 2},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::int64_t count = -1;
    openCounted(write("count.txt", c.content), &count);
    EXPECT_EQ(count, c.markers);
  }
}

TEST_F(PatternFileTest, SampleBlocksSitWhereTheLayoutSays) {
  const std::string content = generated(4, false);
  // The GAIN lines of antennas 2 and 3 are lines 746 and 1488.
  std::istringstream lines(content);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (number == 746) { EXPECT_EQ(line, "GAIN = 15.50"); }
    if (number == 1488) { EXPECT_EQ(line, "GAIN = 20.50"); }
  }
  std::int64_t count = 0;
  PatternFile file = openCounted(write("sample.txt", content), &count);
  ASSERT_EQ(count, 4);
  const float gains[] = {17.0f, 15.5f, 20.5f, 8.0f};
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    Antenna antenna = sentinelAntenna();
    file.readBlock(n, antenna);
    EXPECT_EQ(antenna.gain, gains[n - 1]);
    for (int i = 0; i < 360; ++i) {
      EXPECT_EQ(antenna.horizontalPattern[static_cast<std::size_t>(i)].angle, static_cast<float>(i));
      EXPECT_EQ(antenna.verticalPattern[static_cast<std::size_t>(i)].angle, static_cast<float>(i));
    }
  }
  // Antenna 1, the 65-degree sector: 12 (10 / 65)^2 = 0.28 dB at 10
  // degrees, its 25 dB floor behind; 7 degrees wide vertically.
  Antenna first = sentinelAntenna();
  file.readBlock(1, first);
  EXPECT_EQ(first.horizontalPattern[10].attenuation, 0.28f);
  EXPECT_EQ(first.horizontalPattern[180].attenuation, 25.0f);
  EXPECT_EQ(first.verticalPattern[7].attenuation, 12.0f);
}

TEST_F(PatternFileTest, CrLfFileReadsAsTheLfFile) {
  PatternFile lf = openCounted(write("lf.txt", generated(4, false)));
  std::int64_t count = 0;
  PatternFile crlf = openCounted(write("crlf.txt", generated(4, true)), &count);
  ASSERT_EQ(count, 4);
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    Antenna fromLf = sentinelAntenna();
    Antenna fromCrLf = sentinelAntenna();
    lf.readBlock(n, fromLf);
    crlf.readBlock(n, fromCrLf);
    expectSameFileFields(fromLf, fromCrLf);
  }
}

TEST_F(PatternFileTest, ALineOf44CharactersTakesTwoLineReads) {
  // The file's first line replaced.  With 43 characters it takes one line
  // read and every field is in its place; with 44 the LF takes a read of
  // its own and every later step is one line early, so that the GAIN scan
  // meets "Nom : ..." and stops.  A CR before the LF is dropped, so it
  // does not lengthen the line.
  struct Case {
    int characters;
    bool crlf;
    float gain;  // of antenna 2, read from the start and from its kept start
  } const cases[] = {
      {43, false, 15.5f},
      {44, false, -999.0f},
      {43, true, 15.5f},
      {44, true, -999.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.characters << (c.crlf ? " CR LF" : " LF"));
    const std::string blocks = generated(2, c.crlf);
    const std::string body = blocks.substr(blocks.find('\n') + 1);
    const std::string path = write("first.txt", std::string(static_cast<std::size_t>(c.characters), 'a') +
                                                    (c.crlf ? "\r\n" : "\n") + body);
    std::int64_t count = 0;
    PatternFile file = openCounted(path, &count);
    ASSERT_EQ(count, 2);
    Antenna kept = sentinelAntenna();
    file.readBlock(2, kept);
    EXPECT_EQ(kept.gain, c.gain);
    Antenna fromStart = sentinelAntenna();
    readFromStart(path, 2, fromStart);
    EXPECT_EQ(fromStart.gain, c.gain);
  }
}

// A CR LF file of 40 antennas whose pairs are all 43 characters long (the
// attenuation padded with zeros), so that almost every line needs the CR
// rule to take one line read.  Its first line holds up to 43 characters
// of `shift`, and the filler lines "-" the rest, 42 more at most each.
std::string paddedCrLfFile(std::size_t shift) {
  std::istringstream in(generated(40, true));
  std::string content;
  auto take = [&](std::size_t most) {
    const std::size_t taken = std::min(shift, most);
    shift -= taken;
    return taken;
  };
  for (std::string line; std::getline(in, line);) {
    line.pop_back();  // the CR
    const bool pair = !line.empty() && line[0] >= '0' && line[0] <= '9' &&
                      line.find('.') != std::string::npos;
    if (content.empty()) line = std::string(take(layout::kLongestLine), '.');
    if (line == "-") line += std::string(take(layout::kLongestLine - 1), '-');
    if (pair) line.resize(layout::kLongestLine, '0');
    content += line + "\r\n";
  }
  return content;
}

TEST_F(PatternFileTest, CrLfAcrossBufferEnds) {
  // A CR that ends what one buffer holds, its LF at the start of the next:
  // the count pass looks at the bytes of its first buffer less the
  // overlap; the reader's first buffer starts at block 1, after the file's
  // first line.
  auto countEnd = [](std::size_t) { return kCountBufferSize - kCountBufferOverlap; };
  auto readerEnd = [](std::size_t shift) {
    return std::min(shift, std::size_t{layout::kLongestLine}) + 2 + TextReader::kBufferSize;
  };
  const std::function<std::size_t(std::size_t)> boundaries[] = {countEnd, readerEnd};
  const std::string plain = paddedCrLfFile(0);
  ASSERT_GT(plain.size(), 2 * kCountBufferSize);
  PatternFile reference = openCounted(write("plain.txt", generated(40, false)));
  for (const auto& boundary : boundaries) {
    // Some shift puts a pair's CR at the boundary's last byte; the bytes
    // there are those of the unshifted file `shift` bytes earlier.
    std::size_t shift = 0;
    for (; shift < 2000; ++shift) {
      const std::size_t cr = boundary(shift) - 1 - shift;
      if (plain[cr] == '\r' && plain.rfind('\n', cr) + 1 + layout::kLongestLine == cr) break;
    }
    ASSERT_LT(shift, 2000u);
    SCOPED_TRACE(boundary(shift));
    const std::string content = paddedCrLfFile(shift);
    ASSERT_EQ(content.substr(boundary(shift) - 1, 2), "\r\n");
    const std::string path = write("padded.txt", content);
    std::int64_t count = 0;
    PatternFile file = openCounted(path, &count);
    ASSERT_EQ(count, 40);
    for (std::int64_t n : {std::int64_t{2}, std::int64_t{9}, std::int64_t{33}, std::int64_t{40}}) {
      SCOPED_TRACE(n);
      Antenna expected = sentinelAntenna();
      reference.readBlock(n, expected);
      Antenna kept = sentinelAntenna();
      file.readBlock(n, kept);
      expectSameFileFields(kept, expected);
      Antenna fromStart = sentinelAntenna();
      readFromStart(path, n, fromStart);
      expectSameFileFields(fromStart, expected);
    }
  }
}

TEST_F(PatternFileTest, EndsAtCtrlZ) {
  const std::string content = generated(2, false);
  // Cut inside block 2's horizontal table: its tail and the vertical
  // table are never read, even though the bytes follow.
  const std::size_t cut = content.find("\n100 ", content.find("ANTENNE 2")) + 1;
  std::string withStop = content;
  withStop.insert(cut, "\x1a");
  std::int64_t count = 0;
  PatternFile file = openCounted(write("stop.txt", withStop), &count);
  EXPECT_EQ(count, 2);
  Antenna antenna = sentinelAntenna();
  file.readBlock(2, antenna);
  EXPECT_EQ(antenna.gain, 15.5f);
  EXPECT_EQ(antenna.horizontalPattern[99].angle, 99.0f);
  EXPECT_EQ(antenna.horizontalPattern[100].angle, -1.0f);
  EXPECT_EQ(antenna.verticalPattern[0].angle, -2.0f);
}

TEST_F(PatternFileTest, MalformedFieldsKeepTheirValues) {
  // Block 1 after the file's first line: a GAIN line that is not one, and
  // a horizontal table whose third pair has no second number.
  std::string content = "first\nANTENNE\nskip\nGAIN : 3\n";
  for (int i = 0; i < 16; ++i) content += "skip\n";
  content += std::string(23, 'h') + "\n0 1\n1 2\n2 x\n";
  std::int64_t count = 0;
  PatternFile file = openCounted(write("bad.txt", content), &count);
  ASSERT_EQ(count, 1);
  Antenna antenna = sentinelAntenna();
  file.readBlock(1, antenna);
  EXPECT_EQ(antenna.gain, -999.0f);
  EXPECT_EQ(antenna.horizontalPattern[1].attenuation, 2.0f);
  EXPECT_EQ(antenna.horizontalPattern[2].angle, 2.0f);
  EXPECT_EQ(antenna.horizontalPattern[2].attenuation, -1.0f);
  EXPECT_EQ(antenna.horizontalPattern[3].angle, -1.0f);  // the scan is stuck at "x"
}

TEST_F(PatternFileTest, OnlyRegularFilesOpen) {
  fs::create_directories(dir_ / "folder.txt");
  EXPECT_FALSE(PatternFile::open(dir_ / "folder.txt"));
  EXPECT_FALSE(PatternFile::open(dir_ / "missing.txt"));
  EXPECT_FALSE(PatternFile::open(std::string("a\0b.txt", 7)));
  ASSERT_EQ(::mkfifo((dir_ / "pipe.txt").c_str(), 0600), 0);
  EXPECT_FALSE(PatternFile::open(dir_ / "pipe.txt"));  // and does not wait
  EXPECT_TRUE(PatternFile::open(write("plain.txt", "x")));
}


TEST_F(PatternFileTest, KeptBlockStartsGiveTheResultsOfReadingFromTheStart) {
  // Lines of every length around 44, CRs alone and before LFs, markers
  // anywhere: the line reads of the count must agree with the reader's.
  std::mt19937 random(2026);
  const char alphabet[] = "ANTENNE 0123456789.-e\r\r\n\n\n\n\n\n";
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    std::string content;
    const int length = 20000 + 30000 * round;
    for (int i = 0; i < length; ++i) {
      content += alphabet[random() % (sizeof alphabet - 1)];
      if (random() % 200 == 0) content += std::string(random() % 100, 'x') + "ANTENNE";
    }
    const std::string path = write("random.txt", content);
    std::int64_t count = 0;
    for (std::size_t kept : {std::size_t{1} << 16, std::size_t{4}}) {
      SCOPED_TRACE(kept);
      std::optional<PatternFile> file = PatternFile::open(path);
      ASSERT_TRUE(file);
      count = file->countAntennas(kept);
      for (std::int64_t n = 1; n <= count; n += 1 + count / 40) {
        Antenna indexed = sentinelAntenna();
        Antenna reference = sentinelAntenna();
        file->readBlock(n, indexed);
        readFromStart(path, n, reference);
        expectSameFileFields(indexed, reference);
      }
    }
    EXPECT_GT(count, 10);
  }
}

}  // namespace
}  // namespace liaison

namespace liaison {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ShippedPatternFiles, AreWhatTheGeneratorWrites) {
  for (bool crlf : {false, true}) {
    std::ostringstream expected;
    writePatternFile(expected, 4, crlf);
    EXPECT_EQ(slurp(std::string(LIAISON_SOURCE_DIR) +
                    (crlf ? "/tests/fixtures/exemple_crlf.txt" : "/data/exemple.txt")),
              expected.str());
  }
}

}  // namespace
}  // namespace liaison
