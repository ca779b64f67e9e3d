// The planner's page as the server hands it out: its own files and
// Leaflet's, compiled into couverture so that the server reads no file
// of the machine to answer a browser.
#pragma once

#include <span>
#include <string_view>

namespace liaison {

struct PageFile {
  std::string_view path;  // the URL path it is served at
  std::string_view type;  // its Content-Type
  std::string_view bytes;
};

// Every file of the page, each at one fixed path.
std::span<const PageFile> pageFiles();

}  // namespace liaison
