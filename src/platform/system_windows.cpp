#include "platform/system.h"

#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <stdio.h>
#include <windows.h>

#include <ostream>

namespace liaison {

namespace {

bool isConsole(DWORD stream) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

// Whether the console of standard output took the escape sequences.
bool virtualTerminal = false;

}  // namespace

void prepareStandardStreams() {
  // Text mode would end the input at a Ctrl-Z byte and change CR LF.
  _setmode(_fileno(stdin), _O_BINARY);
  // A console that understands the escape sequences clears the screen
  // as a terminal does; standard output keeps its text mode, so "\n" is
  // written CR LF as a Windows console program writes it.
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  if (GetConsoleMode(out, &mode))
    virtualTerminal =
        SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void clearTerminal(std::ostream& out) {
  if (virtualTerminal) {
    out << "\x1b[H\x1b[2J";
    return;
  }
  // An older console: blank its buffer and put the cursor home, once what
  // was written before is on it.
  out.flush();
  const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console, &info)) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  const COORD home = {0, 0};
  DWORD written;
  FillConsoleOutputCharacterA(console, ' ', cells, home, &written);
  FillConsoleOutputAttribute(console, info.wAttributes, cells, home, &written);
  SetConsoleCursorPosition(console, home);
}

bool standardInputIsTerminal() { return isConsole(STD_INPUT_HANDLE); }
bool standardOutputIsTerminal() { return isConsole(STD_OUTPUT_HANDLE); }
bool standardErrorIsTerminal() { return isConsole(STD_ERROR_HANDLE); }

// The console reads one key without echo; nothing of its mode changes.
void waitForKey() { _getch(); }

int processId() { return _getpid(); }

}  // namespace liaison
