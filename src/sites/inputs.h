// couverture's inputs: the antennas of a site and the mobiles, a line
// each, read with liaison's number rules but strictly, since nobody is
// there to answer again.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "antenna/antenna.h"
#include "link/link_budget.h"
#include "link/path_loss.h"
#include "sites/site_frame.h"
#include "platform/byte_source.h"

namespace liaison {

// Where a site was given, for the messages that name it once its line is
// read (off the ground's extent, too far from the origin).
struct SiteSource {
  std::string where;  // "sites.txt:3", "entree standard:2", "--mobile"
  std::string typed;  // its x and y as typed, through shownText
  SwappedPair swapped;  // SiteFrame::swapped of them, for swappedHint
  // x and y as read, in the sites' own coordinates (latitude and
  // longitude, a CRS's, or frame km), before the frame's conversion.
  double givenX = 0, givenY = 0;
};

struct SiteAntenna {
  Antenna antenna;     // the ten answers and the chosen block of its pattern file
  AntennaTerms terms;  // worked once for every mobile
  std::string patternFile;  // the pattern file read, as opened
  std::string patternTyped;        // its name as the line typed it, relative to ANTENNES' folder
  std::int64_t patternNumber = 0;  // of the antenna in it
  SiteSource source;
  // Switched off ("eteinte" after its ten fields): read and checked like
  // the others, keeping its number, but it computes nothing.
  bool off = false;
};

// The word of an eleventh field that switches an antenna off.
inline constexpr const char* kSwitchedOff = "eteinte";

// The fields of a line of ANTENNES or MOBILES are split by the rule of
// line_fields.h: ';', else ',' (with a blank after it, or no blank on the
// line), else blanks, a comma between two digits a decimal comma where
// ',' does not separate.  A number must fit a float.

// ANTENNES: "x y z azimut tilt frequence puissance perte fichier numero" a
// line, then "eteinte" for an antenna switched off; blank lines and lines
// starting with '#' skipped.  The pattern file
// is named relative to the folder of ANTENNES, as given when that file
// exists, else with ".txt", and read once however many lines use it; its
// block must be whole.  Under a model with no value at a height of zero or
// less (every model but espace-libre), such an antenna height is refused.
// On the first error, a message naming the file and line goes to err and
// nothing is returned.  With sites, x and y are the sites' coordinates
// (latitude and longitude, a CRS's, or frame km), converted into the
// frame as each line is read: one out of range is an error at its line.
//
// A terrain model with a domain of heights (ITM's 0.5 to 3000 m) refuses,
// at its line, an antenna it has no value for, as a path-loss model does.
struct HeightDomain {
  const char* model;  // its name on the command line
  double low, high;   // m
};
std::optional<std::vector<SiteAntenna>> readAntennas(
    const std::string& path, std::ostream& err, PathLossModel model = PathLossModel::FreeSpace,
    SiteFrame* sites = nullptr, const HeightDomain* heights = nullptr);

// "MODEL n'a pas de valeur a une hauteur WHAT de H m (domaine de validite
// : LOW a HIGH m)" for a height outside the domain; nothing inside it.
std::optional<std::string> outsideDomain(const HeightDomain& domain, const char* what,
                                         double metres);

// What is wrong with an antenna's azimuth, tilt or height (z, km) for the
// run's model and, when given, the heights a terrain model takes: the
// checks of an ANTENNES line, in their order; nothing when all are right.
std::optional<std::string> antennaFiguresProblem(float azimuth, float tilt, float z,
                                                 PathLossModel model, const HeightDomain* heights);

struct MobileDefaults {
  float gain = 0;  // dB, for lines of three fields
  float loss = 0;  // dB
};

// MOBILES: "x y z gain perte" or "x y z" a line; "-" reads standardInput
// through the same line reader, to its first Ctrl-Z.  x and y converted
// by sites, when given, as readAntennas does; each mobile's source in
// sources, when given.
std::optional<std::vector<Mobile>> readMobiles(const std::string& path, MobileDefaults defaults,
                                               ByteSource& standardInput, std::ostream& err,
                                               SiteFrame* sites = nullptr,
                                               std::vector<SiteSource>* sources = nullptr);

}  // namespace liaison
