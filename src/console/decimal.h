// The decimal number grammar shared by typed answers and the pattern file:
// optional sign, digits with an optional point ("5", "5.", ".5"), and an
// optional exponent that belongs to the number only when a digit follows
// its "e" (and sign).  No "inf", "nan" or hexadecimal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace liaison {

// White space as isspace() in the C locale: what ends a typed word and
// what a number scan skips.
inline bool isCSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Recognises the longest number at the front of a character sequence, fed
// one character at a time, and converts it with a single rounding to the
// nearest double or float.  Memory is fixed whatever the number's length:
// digits beyond those that can change a rounding are folded into a sticky
// digit, and digit counts saturate.
class DecimalScanner {
 public:
  // Takes c as the next character.  Returns false, and keeps false for
  // every later call, once c cannot continue a number.
  bool feed(char c);

  // Whether the characters fed so far begin with a number.
  bool matched() const { return matchedLength_ > 0; }

  // How many of the accepted characters follow the number's end: 1 or 2
  // for an exponent that never got its digit ("1e", "1e+"), else 0; all
  // of them ("-", ".") when nothing matched.
  int unmatchedTail() const { return static_cast<int>(fed_ - matchedLength_); }

  // The number, nearest value; beyond the range +-infinity, below it +-0.
  // Zero when nothing matched.
  double toDouble() const;
  float toFloat() const;

 private:
  enum class State { Start, Sign, Integer, LonePoint, Fraction, ExponentMark,
                     ExponentSign, ExponentDigits, Done };
  void addDigit(int digit, bool inFraction);
  template <typename T> T convert() const;

  // 767 significant digits decide any double rounding (the longest exact
  // halfway case); one more place holds the sticky digit.
  static constexpr int kKeptDigits = 780;

  State state_ = State::Start;
  std::uint64_t fed_ = 0;
  std::uint64_t matchedLength_ = 0;
  bool negative_ = false;
  bool exponentTaken_ = false;
  bool exponentNegative_ = false;
  std::int64_t exponent_ = 0;
  bool significantSeen_ = false;
  std::int64_t integerDigits_ = 0;       // significant digits before the point
  std::int64_t leadingFractionZeros_ = 0;
  int keptCount_ = 0;
  bool sticky_ = false;                  // a non-zero digit was dropped
  std::array<char, kKeptDigits> kept_{};
};

// Leading integer as atoi reads it: sign, then digits.
class IntegerScanner {
 public:
  bool feed(char c) {
    if (done_) return false;
    if (!digits_ && !signSeen_ && (c == '+' || c == '-')) {
      signSeen_ = true;
      negative_ = c == '-';
      return true;
    }
    if (c < '0' || c > '9') {
      done_ = true;
      return false;
    }
    digits_ = true;
    if (magnitude_ < kLimit) magnitude_ = magnitude_ * 10 + (c - '0');
    return true;
  }
  std::int64_t value() const { return negative_ ? -magnitude_ : magnitude_; }
  // Whether a digit came: a sign alone is no integer.
  bool matched() const { return digits_; }

 private:
  // Far outside the int range, so that a saturated value stays out of it.
  static constexpr std::int64_t kLimit = std::int64_t{1} << 40;
  bool done_ = false;
  bool signSeen_ = false;
  bool negative_ = false;
  bool digits_ = false;
  std::int64_t magnitude_ = 0;
};

// A whole word as one number, converted as a typed answer is: to the
// nearest double, then stored as a float, so that the same text gives the
// same float.  Nothing when anything besides the number is in the word.
std::optional<float> wholeNumber(std::string_view word);
// The same, kept in double.
std::optional<double> wholeDouble(std::string_view word);

// A whole word as an integer, by the same rules: optional sign, then
// digits.  Nothing otherwise.
std::optional<std::int64_t> wholeInteger(std::string_view word);

// The longest number at text[at], as a float: at moves past it.  On no
// number, at and value stay as they were.
bool scanFloat(std::string_view text, std::size_t& at, float& value);

}  // namespace liaison
