// Arbitrary bytes as standard input to the whole dialogue, in a folder of
// pattern files: a valid one with LF line ends (lf), the same with CR LF
// (crlf), one without markers (vide), one cut short (tronque) and one with
// a Ctrl-Z inside its second block (ctrlz).  The session must end by
// itself, and never show an undefined figure as a number.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "dialogue/session.h"
#include "pattern_generator.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

std::string patternText(bool crlf) {
  std::ostringstream out;
  liaison::writePatternFile(out, 2, crlf);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("liaison-fuzz-" + std::to_string(getpid()));
  fs::create_directories(folder);
  fs::current_path(folder);
  const std::string lf = patternText(false);
  std::ofstream("lf.txt", std::ios::binary) << lf;
  std::ofstream("crlf.txt", std::ios::binary) << patternText(true);
  std::ofstream("vide.txt", std::ios::binary) << "Aucune antenne ici\nantenne\nANTENN\n";
  std::ofstream("tronque.txt", std::ios::binary) << lf.substr(0, lf.size() * 3 / 4);
  std::string stopped = lf;
  stopped.insert(lf.size() * 2 / 3, "\x1a");
  std::ofstream("ctrlz.txt", std::ios::binary) << stopped;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  liaison::Console console(in, out, false, false);
  bool ended = false;
  try {
    check(liaison::runSession(console) == 0);
    ended = true;
  } catch (const liaison::InputEnded&) {
    ended = true;
  }
  check(ended);
  const std::string text = out.str();
  check(text.find("nan ") == std::string::npos && text.find("nan\n") == std::string::npos);
  return 0;
}
