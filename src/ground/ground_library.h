// The library of the ground (libliaison-sol.so: what reads a DEM, the
// earth's coordinates and the outputs drawn by GDAL and cairo), opened
// once on first use, from beside the program or from ../lib/liaison/ of
// its folder, so that the build tree, an install under any prefix and a
// moved install all find it.  A run that needs no ground never opens it.
#pragma once

#include <ostream>

#include "ground/ground_table.h"
#include "sites/ground_options.h"

namespace liaison {

// Whether the options' run may go on: true when they need no ground
// (neither a DEM nor the earth's coordinates) or the library is open;
// false, after "couverture: FILE : ..." on err, when it is missing or
// does not match the program (a run then ends with status 1, before it
// writes anything).  Always true in a program that links the ground's
// code in (ground_linked.cpp).
bool groundReady(const TerrainOptions& options, std::ostream& err);

// The library's table, opened if need be: a run that comes to the ground
// without asking groundReady first ends there, with the same message and
// status 1.
const GroundTable& groundTable();

}  // namespace liaison
