#include "console/decimal.h"

#include <charconv>
#include <limits>
#include <string>

namespace liaison {

namespace {

// Counts saturate here: far beyond any exponent that leaves a finite,
// non-zero double, far below the int64 overflow.
constexpr std::int64_t kCountLimit = std::int64_t{1} << 50;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void saturatingIncrement(std::int64_t& n) {
  if (n < kCountLimit) ++n;
}

}  // namespace

void DecimalScanner::addDigit(int digit, bool inFraction) {
  if (!significantSeen_ && digit == 0) {
    if (inFraction) saturatingIncrement(leadingFractionZeros_);
    return;
  }
  significantSeen_ = true;
  if (!inFraction) saturatingIncrement(integerDigits_);
  if (keptCount_ < kKeptDigits - 1) {
    kept_[static_cast<std::size_t>(keptCount_++)] = static_cast<char>('0' + digit);
  } else if (digit != 0) {
    sticky_ = true;
  }
}

bool DecimalScanner::feed(char c) {
  const bool digit = isDigit(c);
  const bool sign = c == '+' || c == '-';
  const bool point = c == '.';
  const bool mark = c == 'e' || c == 'E';
  State next = State::Done;
  switch (state_) {
    case State::Start:
      if (sign) { negative_ = c == '-'; next = State::Sign; }
      else if (digit) next = State::Integer;
      else if (point) next = State::LonePoint;
      break;
    case State::Sign:
      if (digit) next = State::Integer;
      else if (point) next = State::LonePoint;
      break;
    case State::Integer:
      if (digit) next = State::Integer;
      else if (point) next = State::Fraction;
      else if (mark) next = State::ExponentMark;
      break;
    case State::LonePoint:
    case State::Fraction:
      if (digit) next = State::Fraction;
      else if (mark && state_ == State::Fraction) next = State::ExponentMark;
      break;
    case State::ExponentMark:
      if (sign) { exponentNegative_ = c == '-'; next = State::ExponentSign; }
      else if (digit) next = State::ExponentDigits;
      break;
    case State::ExponentSign:
    case State::ExponentDigits:
      if (digit) next = State::ExponentDigits;
      break;
    case State::Done:
      break;
  }
  if (next == State::Done) {
    state_ = State::Done;
    return false;
  }
  const bool wasInFraction = state_ == State::Fraction || state_ == State::LonePoint;
  state_ = next;
  ++fed_;
  if (digit) {
    if (next == State::ExponentDigits) {
      exponentTaken_ = true;
      if (exponent_ < kCountLimit) exponent_ = exponent_ * 10 + (c - '0');
    } else {
      addDigit(c - '0', wasInFraction);
    }
  }
  if (next == State::Integer || next == State::Fraction || next == State::ExponentDigits)
    matchedLength_ = fed_;
  return true;
}

template <typename T>
T DecimalScanner::convert() const {
  if (!matched() || !significantSeen_) return negative_ ? -T{0} : T{0};
  // value = 0.DDDD... x 10^scale, with the first D non-zero.
  std::int64_t scale = integerDigits_ > 0 ? integerDigits_ : -leadingFractionZeros_;
  if (exponentTaken_) scale += exponentNegative_ ? -exponent_ : exponent_;
  // Past +-100000 every value is already infinite or zero.
  if (scale > 100000) scale = 100000;
  if (scale < -100000) scale = -100000;

  std::string text = "0.";
  text.append(kept_.data(), static_cast<std::size_t>(keptCount_));
  if (sticky_) text += '1';  // breaks any false tie left by the dropped digits
  text += 'e';
  text += std::to_string(scale);

  T value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range)
    value = scale > 0 ? std::numeric_limits<T>::infinity() : T{0};
  return negative_ ? -value : value;
}

double DecimalScanner::toDouble() const { return convert<double>(); }
float DecimalScanner::toFloat() const { return convert<float>(); }

std::optional<double> wholeDouble(std::string_view word) {
  DecimalScanner scanner;
  for (char c : word)
    if (!scanner.feed(c)) return std::nullopt;
  if (!scanner.matched() || scanner.unmatchedTail() != 0) return std::nullopt;
  return scanner.toDouble();
}

std::optional<float> wholeNumber(std::string_view word) {
  const std::optional<double> value = wholeDouble(word);
  if (!value) return std::nullopt;
  return static_cast<float>(*value);
}

std::optional<std::int64_t> wholeInteger(std::string_view word) {
  IntegerScanner scanner;
  for (char c : word)
    if (!scanner.feed(c)) return std::nullopt;
  if (!scanner.matched()) return std::nullopt;
  return scanner.value();
}

bool scanFloat(std::string_view text, std::size_t& at, float& value) {
  DecimalScanner scanner;
  std::size_t end = at;
  while (end < text.size() && scanner.feed(text[end])) ++end;
  if (!scanner.matched()) return false;
  at = end - static_cast<std::size_t>(scanner.unmatchedTail());
  value = scanner.toFloat();
  return true;
}

}  // namespace liaison
