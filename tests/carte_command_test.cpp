// The command line of carte that the planner names for a downloaded map:
// serve's own options dropped, the request's in place of the start's,
// the frame's origin kept, the outputs named; quoted as a shell reads it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "couverture/serve_files.h"

namespace liaison {
namespace {

TEST(CarteCommand, StartOptionsUpdatedByTheRequest) {
  Arguments start;
  start.positional = {"sites.txt"};
  start.values = {
      {"--port", "0"}, {"--adresse", "127.0.0.2"}, {"--seuil", "-100"}, {"--modele", "itm"}};
  start.flags = {{"--geo", true}};
  PlanOptions asked;
  asked.threshold = -85.5;
  asked.z = 0.0015f;
  asked.zone = Zone{-2, 3, -1, 1.5};
  MapOptions outputs;
  outputs.svg = "sites.svg";
  outputs.kml = "sites.kml";
  struct Case {
    const char* what;
    std::optional<GeoPoint> origin;
    std::vector<std::string> expected;  // worked by hand: the map's values in the options' order
  };
  const Case cases[] = {
      {"origin given at start",
       std::nullopt,
       {"couverture", "carte", "sites.txt", "--terrain", "relief.tif", "--modele", "itm", "--seuil",
        "-85.5", "--z", "0.0015", "--zone", "-2,3,-1,1.5", "--geo", "-o", "sites.svg", "--kml",
        "sites.kml"}},
      {"origin of the first site",
       GeoPoint{45.2333, 5.0917},
       {"couverture", "carte", "sites.txt", "--terrain",      "relief.tif",
        "--modele",   "itm",   "--origine", "45.2333,5.0917", "--seuil",
        "-85.5",      "--z",   "0.0015",    "--zone",         "-2,3,-1,1.5",
        "--geo",      "-o",    "sites.svg", "--kml",          "sites.kml"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(carteArguments("sites.txt", start, {"relief.tif"}, asked, c.origin, outputs),
              c.expected)
        << c.what;
}

TEST(CarteCommand, QuotedAsAShellReadsIt) {
  struct Case {
    std::vector<std::string> words;
    const char* command;
  };
  const Case cases[] = {
      {{"couverture", "carte", "sites.txt", "--zone", "-2,3,-1,1.5"},
       "couverture carte sites.txt --zone -2,3,-1,1.5"},
      {{"mes sites.txt", "l'antenne", ""}, "'mes sites.txt' 'l'\\''antenne' ''"},
      {{"$HOME", "a;b", "é"}, "'$HOME' 'a;b' 'é'"},
  };
  for (const Case& c : cases) EXPECT_EQ(shellCommand(c.words), c.command);
}

}  // namespace
}  // namespace liaison
