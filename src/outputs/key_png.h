// The colour key of a map laid on a globe, as a PNG drawn by cairo: the
// covered classes with their bounds in dBm, the threshold marked, and the
// classes that the overlay leaves transparent.
#pragma once

#include <iosfwd>

namespace liaison {

// With a reach, the cells beyond it are named among those left
// transparent.  False when cairo or the stream failed.
bool writeKeyPng(std::ostream& out, double threshold, bool reach);

}  // namespace liaison
