#include "platform/system.h"

#include <cerrno>
#include <csignal>
#include <iterator>
#include <ostream>

#include <termios.h>
#include <unistd.h>

namespace liaison {

namespace {

// The terminal's settings while the key wait runs, so that a signal that
// ends the program leaves the terminal as it found it.
struct termios savedTerminal;
volatile std::sig_atomic_t terminalChanged = 0;

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void restoreTerminalAndRaise(int signal) {
  if (terminalChanged) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void prepareStandardStreams() { std::signal(SIGPIPE, SIG_IGN); }

bool standardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void waitForKey() {
  if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
  struct termios raw = savedTerminal;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  void (*previous[std::size(kEndingSignals)])(int);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    previous[i] = std::signal(kEndingSignals[i], restoreTerminalAndRaise);
  terminalChanged = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
    char key;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  terminalChanged = 0;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    std::signal(kEndingSignals[i], previous[i]);
}

void clearTerminal(std::ostream& out) { out << "\x1b[H\x1b[2J"; }

int processId() { return static_cast<int>(getpid()); }

}  // namespace liaison
