// Writes pattern files in the layout liaison reads: the sample shipped in
// data/, the CR LF fixture, and the large files of the benchmark.
#pragma once

#include <iosfwd>

namespace liaison {

// The file's first line describes it; then `antennas` blocks of 742 lines,
// cycling through four shapes (three sectors and an omnidirectional one).
// With crlf, lines end with CR LF and the headings are one character
// shorter, so that the byte moves still skip them exactly.
void writePatternFile(std::ostream& out, int antennas, bool crlf);

}  // namespace liaison
