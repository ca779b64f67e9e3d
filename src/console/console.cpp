#include "console/console.h"

#include <istream>
#include <limits>
#include <ostream>
#include <streambuf>

#include "console/decimal.h"
#include "platform/system.h"

namespace liaison {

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
