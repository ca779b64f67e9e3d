// The command line of carte that writes a planner's map: the start's
// arguments as typed, the request's options over them, quoted as a shell
// reads them back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/arguments.h"
#include "session/map_session.h"
#include "serve/plan_request.h"

namespace liaison {

// The ITM options among the start's arguments (those after "serve"), as
// carte's reader of them takes them.
Arguments startItmArguments(const std::vector<std::string>& start);

// "couverture carte" and the start's arguments in their order (ANTENNES
// and the DEMs as typed), but serve's own (--port, --adresse) and those
// the request gives again, which follow with its values; the ITM options,
// the start's and the request's, only where the map's model is ITM
// (itm); --origine at the frame's origin where the first site fixed it
// (so that a saved ANTENNES keeps the frame, whichever its first line);
// then the outputs outputs names, when given.
std::vector<std::string> carteArguments(const std::vector<std::string>& start,
                                        const PlanOptions& asked, bool itm,
                                        std::optional<GeoPoint> firstSiteOrigin,
                                        const MapOptions* outputs = nullptr);

// The words as a POSIX shell reads them back: each with a character
// beyond letters, digits and "_./,:=+-@%" between single quotes.
std::string shellCommand(const std::vector<std::string>& words);

}  // namespace liaison
