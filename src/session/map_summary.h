// carte's summary of a map: its grid, its undefined cells and why, the
// power's range and the cells at the threshold, by antenna.
#pragma once

#include <iosfwd>

#include "coverage/map_run.h"
#include "session/map_inputs.h"

namespace liaison {

// The summary of the map the inputs ran with options, whose result's
// tally counts each antenna by its number in ANTENNES.
void writeMapSummary(std::ostream& out, const MapOptions& options, const MapInputs& inputs,
                     const MapResult& result);

}  // namespace liaison
