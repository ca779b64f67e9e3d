// What the program needs of the operating system besides files: its
// standard streams, one key press, and its process number.  One source
// file a system implements it (system_posix.cpp, system_windows.cpp),
// chosen when the project is configured.
#pragma once

#include <iosfwd>

namespace liaison {

// Before any input or output: a lost reader of standard output is an
// error to report, not a silent death; standard input is read as its
// bytes (CR is white space to the word reader, so LF and CR LF line ends
// read alike, and Ctrl-Z is an ordinary byte); a console shows the escape
// sequences that clear the screen.
void prepareStandardStreams();

bool standardInputIsTerminal();
bool standardOutputIsTerminal();
bool standardErrorIsTerminal();

// Clears the terminal that shows out, a console's screen: ESC [ H ESC [ 2 J
// where the terminal understands it, the console's own calls elsewhere.
void clearTerminal(std::ostream& out);

// Waits for one key press on the terminal of standard input, without
// echo and without waiting for Enter; leaves the terminal as it was, even
// when a signal ends the program meanwhile.
void waitForKey();

int processId();

}  // namespace liaison
