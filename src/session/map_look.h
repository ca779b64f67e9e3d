// How a map is shown: its title and subtitle, its key's threshold, its
// sites, its relief and the CSV's columns.
#pragma once

#include <string>

#include "outputs/map_writers.h"
#include "session/map_inputs.h"

namespace liaison {

MapLook mapLook(const std::string& antennasPath, const MapOptions& options, const MapInputs& inputs);

}  // namespace liaison
