// What the planner's server decides from a request's raw header alone,
// before a worker reads it: the refusals answered at once, and the header
// as the worker is to read it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace liaison {

struct GateVerdict {
  int status = 0;      // 0: let through; else the refusal's status
  std::string reason;  // the refusal's, in French
  std::string header;  // let through: the header without Range and If-Range
};

// header: the request line and header lines up to and with the empty line
// that ends them. mostBodyBytes: the largest body taken.
GateVerdict gateHeader(std::string_view header, std::size_t mostBodyBytes);

}  // namespace liaison
