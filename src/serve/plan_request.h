// The planner's requests: the page's whole state as JSON (its sites as
// the fields of ANTENNES lines, the map's options, a clicked point),
// decoded into the sites and figures the command line reads, with every
// refusal said in French for the page.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "antenna/pattern_file.h"
#include "coverage/grid.h"
#include "link/path_loss.h"
#include "sites/inputs.h"

namespace liaison {

// Bounds on what one request may ask.
constexpr std::size_t kMostPlanSites = 256;
constexpr std::uint64_t kMostPlanCells = 4194304;  // 2048 x 2048

// The pattern files read when the server started, by their names as
// ANTENNES' lines typed them; a request names one of them, never a file
// of its own.
class PatternShelf {
 public:
  // Every file the sites use, opened and counted; false, with the reason,
  // when one cannot be.
  bool open(const std::vector<SiteAntenna>& sites, std::string& reason);
  // The antenna n of the file named, read into antenna; false, with the
  // reason, for a file not on the shelf or a number out of its range.
  bool read(const std::string& name, std::int64_t n, Antenna& antenna, std::string& reason);
  // The first line of antenna n's block in the file named (its title, as
  // antennes liste shows it); empty for a file not on the shelf.
  std::string title(const std::string& name, std::int64_t n);
  // The name a typed one was opened as; empty for a name not on the shelf.
  std::string opened(const std::string& typed) const;

 private:
  struct Counted {
    PatternFile file;
    std::int64_t count = 0;
    std::string opened;
  };
  std::map<std::string, Counted> files_;  // by the name as typed
  std::mutex reading_;  // a file is read by one request at a time
};

// The map's options a request may change; those it leaves out keep the
// command line's.
struct PlanOptions {
  std::optional<double> threshold;  // dBm
  std::optional<float> z, gain, loss;  // the mobile's
  std::optional<Zone> zone;  // km of the frame
  std::optional<double> step;  // km
  std::optional<double> reach;  // km, carte's --portee; checked by whoever applies it
  // carte's --modele and --arriere as named, and the ITM options by
  // their names without "--", each value as the command line would type
  // it; checked as carte checks them by whoever applies them.
  std::optional<std::string> model, backHalf;
  std::map<std::string, std::string> itm;
};

// What a request asks for, and so the fields it holds beside the sites.
enum class PlanAsk {
  Map,       // "apercu" may be given
  Cell,      // "point": [x, y] km of the frame
  Download,  // "format": the file's; "apercu" may be given
};

struct PlanRequest {
  std::vector<SiteAntenna> sites;  // in the page's order, those switched off marked off
  PlanOptions options;
  std::uint32_t coarser = 1;  // the preview's step over the map's
  std::optional<FramePoint> point;  // the clicked mobile, km of the frame
  std::string format;               // of a download
};

// What the decoder is told of the run: the model whose heights it checks,
// the shelf of pattern files and, on the earth, the converter of the
// sites' own coordinates into the frame (the decoder's alone) with the
// lock its PROJ context needs.
struct PlanContext {
  PathLossModel model = PathLossModel::FreeSpace;
  const HeightDomain* heights = nullptr;
  PatternShelf* patterns = nullptr;
  SiteFrame* sites = nullptr;
  std::mutex* converting = nullptr;
};

// The request of a body, or the reason it is refused (malformed JSON, a
// field unknown or of the wrong type, a number that is not finite or
// does not fit a float, a site as ANTENNES would refuse it, coordinates
// the frame cannot take, a pattern file not of ANTENNES or a number out
// of its range, too many sites, none switched on), with, in field when
// given, the name of the one field the reason is about ("azimut",
// "perte_site" and "z_site" for a site's loss and height, "seuil",
// "climat" for an ITM option), else empty.  A site's x and y are in the sites' own coordinates, as an
// ANTENNES line gives them.
std::optional<PlanRequest> decodePlan(const std::string& body, const PlanContext& context,
                                      PlanAsk ask, std::string& reason,
                                      std::string* field = nullptr);

// The point of {"km": [x, y]}, or the reason it is refused.
std::optional<FramePoint> decodePosition(const std::string& body, std::string& reason);

}  // namespace liaison
