// The planner's downloads: which outputs of carte a format asks for, and
// the file's bytes from the map's, as carte would write them.
#pragma once

#include <optional>
#include <string>

#include "couverture/carte.h"

namespace liaison {

struct DownloadFormat {
  const char* name;         // as the page asks for it
  const char* extension;    // of the file
  const char* contentType;  // its media type
  bool earthOnly;           // a GeoTIFF or a KMZ needs the frame tied to the earth
};

// The map's formats ("svg", "png", "csv", "geotiff", "kmz") and
// ANTENNES' ("antennes"); nothing for another name.
const DownloadFormat* downloadFormat(const std::string& name);

// The outputs that write format's file named after stem, and -o, which
// carte always asks for; the others cleared.
void askFormat(MapOptions& options, const DownloadFormat& format, const std::string& stem);

// The file of format among the map's outputs (a KMZ: the KML and its two
// pictures zipped, named as carte names them beside it); nothing when
// the archive cannot be made.
std::optional<std::string> formatBytes(const MapBytes& bytes, const DownloadFormat& format,
                                       const std::string& stem);

// A file's name as a Content-Disposition header may quote it: quotes,
// backslashes and control characters made '_'.
std::string attachmentName(const std::string& name);

// The base name of a path without its extension, for the map files named
// after ANTENNES.
std::string fileStem(const std::string& path);

}  // namespace liaison
