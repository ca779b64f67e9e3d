#include "console/console.h"

#include <istream>
#include <limits>
#include <ostream>
#include <streambuf>

#include "console/decimal.h"
#include "platform/system.h"

namespace liaison {

namespace {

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

 private:
  // Far outside the int range, so that a saturated value stays out of it.
  static constexpr std::int64_t kLimit = std::int64_t{1} << 40;
  bool done_ = false;
  bool signSeen_ = false;
  bool negative_ = false;
  bool digits_ = false;
  std::int64_t magnitude_ = 0;
};

}  // namespace

Console::Console(std::istream& in, std::ostream& out, bool inputIsTerminal,
                 bool outputIsTerminal)
    : in_(in), out_(out), inputIsTerminal_(inputIsTerminal),
      outputIsTerminal_(outputIsTerminal) {}

void Console::write(std::string_view text) {
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void Console::flush() {
  out_.flush();
  if (!out_) throw OutputFailed{};
}

std::optional<Word> Console::readWord() {
  flush();
  std::streambuf* input = in_.rdbuf();
  using Traits = std::streambuf::traits_type;
  int c = input->sgetc();
  while (c != Traits::eof() && isCSpace(c)) c = input->snextc();
  if (c == Traits::eof()) return std::nullopt;

  Word word;
  DecimalScanner decimal;
  IntegerScanner integer;
  bool decimalGoing = true;
  bool integerGoing = true;
  do {
    const char ch = Traits::to_char_type(c);
    if (word.text.size() < Word::kKeptLength) word.text += ch;
    ++word.length;
    if (decimalGoing) decimalGoing = decimal.feed(ch);
    if (integerGoing) integerGoing = integer.feed(ch);
    c = input->snextc();
  } while (c != Traits::eof() && !isCSpace(c));
  word.number = decimal.toDouble();
  word.integer = integer.value();
  return word;
}

Word Console::requireWord() {
  std::optional<Word> word = readWord();
  if (!word) throw InputEnded{};
  return *std::move(word);
}

float Console::requireNumber() {
  // The typed figure is converted to double as atof does, then stored.
  return static_cast<float>(requireWord().number);
}

void Console::clearScreen() {
  if (outputIsTerminal_) clearTerminal(out_);
}

int Console::pause() {
  write("Appuyez sur une touche pour continuer...");
  flush();
  if (inputIsTerminal_) waitForKey();
  write("\n");
  return 0;
}

}  // namespace liaison
