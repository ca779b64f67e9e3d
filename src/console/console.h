// The console: whitespace-delimited words in, text out, a screen to clear
// and a pause.  Everything the program says or reads goes through here, so
// a test can drive the whole dialogue with string streams.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace liaison {

// Standard input ran out at a prompt that needs an answer.
struct InputEnded {};
// Writing to standard output failed; the text is lost.
struct OutputFailed {};

struct Word {
  // The word's first characters; a word longer than kKeptLength is known
  // by its length only, so that a word of any size takes bounded memory.
  static constexpr std::size_t kKeptLength = 256;
  std::string text;
  std::uint64_t length = 0;
  // As atof: the leading decimal number, 0 when the word starts otherwise.
  double number = 0;
  // As atoi: the leading integer, 0 when there is none; saturates far
  // outside the int range instead of overflowing.
  std::int64_t integer = 0;
};

class Console {
 public:
  // The flags say whether the streams are a terminal: only then is the
  // screen cleared and does the pause wait for a key.
  Console(std::istream& in, std::ostream& out, bool inputIsTerminal,
          bool outputIsTerminal);

  void write(std::string_view text);
  std::ostream& out() { return out_; }

  // The next word, or nothing at the end of the input.  What was written
  // is on screen before it waits.
  std::optional<Word> readWord();
  // The next word where the dialogue cannot go on without one.
  Word requireWord();
  // A typed figure: atof's value stored in a float (1e39 is infinity).
  float requireNumber();

  void clearScreen();
  // Waits for one key press on a terminal; returns the pause's status.
  int pause();

  // Throws OutputFailed when the output has been lost.
  void flush();

 private:
  std::istream& in_;
  std::ostream& out_;
  bool inputIsTerminal_;
  bool outputIsTerminal_;
};

}  // namespace liaison
