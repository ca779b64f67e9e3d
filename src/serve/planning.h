// The planner's server, on the map of carte's options: the sites read once, then
// the page's requests answered until a signal stops it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "session/map_session.h"

namespace liaison {

struct ServeOptions {
  MapOptions map;  // carte's, but its outputs
  int port = 8080;  // 0: a free one
  std::string address = "127.0.0.1";
  // The arguments after "serve", as typed: the map's command line is
  // written from them.
  std::vector<std::string> arguments;
};

// Reads ANTENNES and its pattern files as carte does, then answers on
// address and port until SIGINT or SIGTERM, ending as the signal would;
// carte's status for an input that cannot be read, 1 when it cannot
// listen.
int serveMaps(const std::string& antennasPath, const ServeOptions& options, std::ostream& out,
              std::ostream& err);

}  // namespace liaison
