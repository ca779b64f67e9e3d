// The whole dialogue: banner, antenna, pattern file, mobile, records,
// results and menu, until the user ends it.
#pragma once

namespace liaison {

class Console;

// Runs the session on the console and returns the final pause's status.
// Throws InputEnded when the input runs out where an answer is needed,
// OutputFailed when the output is lost.
int runSession(Console& console);

}  // namespace liaison
