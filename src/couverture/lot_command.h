// couverture lot: a map computed in tiles, on this machine or as a batch
// scheduler's tasks, then put together.
#pragma once

#include <string>
#include <vector>

namespace liaison {

void writeLotHelp();

// The whole command from its arguments (after "lot"): its status.
int lotCommand(const std::vector<std::string>& arguments);

}  // namespace liaison
