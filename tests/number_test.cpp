/*
 * Checks decimal scanning and console word reading against exact expected values. The grammar
 * tests push text one character at a time through a DecimalScanner, by way of one helper, and
 * compare the match, the leftover tail and the double and float roundings. The console tests run a
 * Console over string streams, so that the words it reads, the values it gives them and the text
 * it writes can all be compared without a terminal.
 */
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/decimal.h"

namespace liaison {
namespace {

struct Scan {
  bool matched;
  int tail;
  double asDouble;
  float asFloat;
};

// Stops at the first character the scanner refuses, which is therefore not part of the tail: for
// "1e+x" the scanner takes "1e+", refuses the x, and the tail is 2 for the "e+" after the number
// 1.
Scan scan(const std::string& text) {
  DecimalScanner scanner;
  for (char c : text)
    if (!scanner.feed(c)) break;
  return {scanner.matched(), scanner.unmatchedTail(), scanner.toDouble(), scanner.toFloat()};
}

TEST(DecimalGrammar, LongestMatchingPrefix) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    bool matched;
    int tail;  // accepted characters after the number's end
    double value;
  } const cases[] = {
      {"5", true, 0, 5},        {"5.", true, 0, 5},         {".5", true, 0, 0.5},
      {"-.5", true, 0, -0.5},   {"+3x", true, 0, 3},        {"12.25e1", true, 0, 122.5},
      {"1e5", true, 0, 1e5},    {"1E-2", true, 0, 0.01},    {"1e", true, 1, 1},
      {"1e+", true, 2, 1},      {"1e+x", true, 2, 1},       {"2.5e-", true, 2, 2.5},
      {".", false, 1, 0},       {"-", false, 1, 0},         {"-.e5", false, 2, 0},
      {".e5", false, 1, 0},     {"inf", false, 0, 0},       {"nan", false, 0, 0},
      {"0x10", true, 0, 0},     {"abc", false, 0, 0},       {"1e400", true, 0, inf},
      {"-1e400", true, 0, -inf},{"1e-400", true, 0, 0},     {"007", true, 0, 7},
      {"1e0000000000000000000000002", true, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Scan s = scan(c.text);
    EXPECT_EQ(s.matched, c.matched);
    EXPECT_EQ(s.tail, c.tail);
    EXPECT_EQ(s.asDouble, c.value);
  }
  // EXPECT_EQ holds -0.0 equal to 0.0, so the sign of a zero, underflowed or typed, needs its own
  // check.
  EXPECT_TRUE(std::signbit(scan("-1e-400").asDouble));
  EXPECT_TRUE(std::signbit(scan("-0").asFloat));
}

TEST(DecimalGrammar, DigitsBeyondAnyRoundingStillCount) {
  const std::string zeros(1000, '0');
  EXPECT_EQ(scan("1" + zeros).asDouble, std::numeric_limits<double>::infinity());
  EXPECT_EQ(scan("0." + zeros + "1").asDouble, 0.0);
  EXPECT_EQ(scan("0." + std::string(300, '0') + "1").asDouble, 1e-301);
  // 300 leading zeros must not use up whatever room the scanner keeps for digits, nor raise the
  // magnitude.
  EXPECT_EQ(scan(std::string(300, '0') + "1.5").asDouble, 1.5);
  // 2^53 + 1 lies halfway between two doubles and goes to the even one;
  // a non-zero digit 1000 places later breaks the tie upwards.
  EXPECT_EQ(scan("9007199254740993").asDouble, 9007199254740992.0);
  EXPECT_EQ(scan("9007199254740993." + zeros + "1").asDouble, 9007199254740994.0);
  // 16777217 is 2^24 + 1, the same tie for floats: the even neighbour is 16777216, and the far
  // digit on the next line tips it to 16777218.
  EXPECT_EQ(scan("16777217").asFloat, 16777216.0f);
  EXPECT_EQ(scan("16777217." + zeros + "1").asFloat, 16777218.0f);
}

TEST(DecimalGrammar, FloatsAreRoundedOnceNotThroughDouble) {
  // Just above 1 + 2^-24, halfway between two floats: through double it
  // would become the tie itself and round down to 1.
  const Scan s = scan("1.000000059604644775390625000001");
  EXPECT_EQ(s.asFloat, std::nextafter(1.0f, 2.0f));
  // The double nearest the text is the tie 1 + 2^-24 itself, so narrowing it gives 1; this shows
  // that the text does tell the two ways of rounding apart.
  EXPECT_EQ(static_cast<float>(s.asDouble), 1.0f);
  EXPECT_EQ(scan("1e39").asFloat, std::numeric_limits<float>::infinity());
  EXPECT_EQ(scan("1e-46").asFloat, 0.0f);
  // The smallest subnormal float is 2^-149, about 1.401e-45: 1.4e-45 rounds to it, while 1e-46
  // lies below half of it and goes to zero.
  EXPECT_EQ(scan("1.4e-45").asFloat, std::numeric_limits<float>::denorm_min());
}

// Appends to words until readWord gives none, and returns what the console wrote meanwhile.
std::string read(const std::string& input, std::vector<Word>& words) {
  std::istringstream in(input);
  std::ostringstream out;
  Console console(in, out, false, false);
  while (std::optional<Word> word = console.readWord()) words.push_back(*word);
  return out.str();
}

TEST(ConsoleWords, WhitespaceDelimitedWithAtofAndAtoiValues) {
  std::vector<Word> words;
  read(" 1 2\n\t3\r\n 2abc\v-7.5e1x +12 99999999999 abc 0x1A 1e39", words);
  struct Expected {
    const char* text;
    double number;
    std::int64_t integer;
  } const expected[] = {
      {"1", 1, 1},         {"2", 2, 2},       {"3", 3, 3},
      {"2abc", 2, 2},      {"-7.5e1x", -75, -7}, {"+12", 12, 12},
      {"99999999999", 99999999999.0, 99999999999}, {"abc", 0, 0},
      {"0x1A", 0, 0},      {"1e39", 1e39, 1},
  };
  // Fatal, since the loop indexes expected by the position in words.
  ASSERT_EQ(words.size(), std::size(expected));
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(words[i].text, expected[i].text);
    EXPECT_EQ(words[i].length, words[i].text.size());
    EXPECT_EQ(words[i].number, expected[i].number);
    // The integer is read apart from the number: "1e39" stops at the e and gives 1, and "-7.5e1x"
    // gives -7 beside -75.
    EXPECT_EQ(words[i].integer, expected[i].integer);
  }
}

TEST(ConsoleWords, LongWordsKeepAPrefixAndTheirLength) {
  std::vector<Word> words;
  const std::string digits(100000, '9');
  read("x" + std::string(99999, 'y') + " " + digits, words);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].length, 100000u);
  // Only the kept text is capped; length still counts all 100000 characters, the x and 99999 y.
  EXPECT_EQ(words[0].text.size(), Word::kKeptLength);
  EXPECT_EQ(words[1].number, std::numeric_limits<double>::infinity());
  EXPECT_GT(words[1].integer, std::int64_t{1} << 32);  // saturated, far outside int
}

TEST(ConsoleWords, EndOfInputWhereAnAnswerIsNeeded) {
  std::istringstream in("  \n 4.5 ");
  std::ostringstream out;
  Console console(in, out, false, false);
  EXPECT_EQ(console.requireNumber(), 4.5f);
  // Only a blank is left after 4.5, so a required answer throws instead of returning a value.
  EXPECT_THROW(console.requireNumber(), InputEnded);
}

TEST(ConsoleScreen, ClearsAndWaitsOnlyForATerminal) {
  std::istringstream in("next");
  std::ostringstream out;
  Console console(in, out, false, false);
  console.clearScreen();
  EXPECT_EQ(console.pause(), 0);
  // The prompt is the whole output, so clearScreen wrote nothing here; with the last constructor
  // argument true, below, it writes the escape sequence.
  EXPECT_EQ(out.str(), "Appuyez sur une touche pour continuer...\n");
  EXPECT_EQ(console.requireWord().text, "next");  // the pause consumed nothing

  std::ostringstream screen;
  Console onTerminal(in, screen, false, true);
  onTerminal.clearScreen();
  EXPECT_EQ(screen.str(), "\x1b[H\x1b[2J");
}

}  // namespace
}  // namespace liaison
