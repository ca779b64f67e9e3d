// The command line of carte that the planner names for a map: the start's
// arguments in their order, serve's own dropped, the request's in place of
// the start's, ITM's only under ITM, the frame's origin kept, the outputs
// named; quoted as a shell reads it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "serve/carte_command_line.h"

namespace liaison {
namespace {

TEST(CarteCommand, StartArgumentsUpdatedByTheRequest) {
  const auto threshold_z_zone = [] {
    PlanOptions options;
    options.threshold = -85.5;
    options.z = 0.0015f;
    options.zone = Zone{-2, 3, -1, 1.5};
    return options;
  };
  const PlanOptions asked = threshold_z_zone();
  PlanOptions remodelled = threshold_z_zone();
  remodelled.model = "hata";
  remodelled.backHalf = "azimut";
  remodelled.itm = {{"climat", "3"}};
  PlanOptions itmChanged;
  itmChanged.itm = {{"climat", "3"}, {"polarisation", "horizontale"}};
  MapOptions outputs;
  outputs.svg = "sites.svg";
  outputs.kml = "sites.kml";
  const std::vector<std::string> start = {"sites.txt",  "--terrain", "relief.tif", "--port",
                                          "0",          "--adresse", "127.0.0.2",  "--seuil",
                                          "-100",       "--modele",  "itm",        "--geo"};
  const std::vector<std::string> typedItm = {"sites.txt", "--seuil=-100", "--climat", "5",
                                             "--port=0",  "--modele",     "itm"};
  const GeoPoint first{45.2333, 5.0917};
  struct Case {
    const char* what;
    std::vector<std::string> start;
    const PlanOptions* asked;
    bool itm;
    std::optional<GeoPoint> origin;
    const MapOptions* outputs;
    std::vector<std::string> expected;  // worked by hand
  };
  const Case cases[] = {
      {"origin given at start", start, &asked, true, std::nullopt, &outputs,
       {"couverture", "carte", "sites.txt", "--terrain", "relief.tif", "--modele", "itm", "--geo",
        "--zone", "-2,3,-1,1.5", "--seuil", "-85.5", "--z", "0.0015", "-o", "sites.svg", "--kml",
        "sites.kml"}},
      {"origin of the first site", start, &asked, true, first, &outputs,
       {"couverture", "carte", "sites.txt", "--terrain", "relief.tif", "--modele", "itm", "--geo",
        "--zone", "-2,3,-1,1.5", "--seuil", "-85.5", "--z", "0.0015", "--origine", "45.2333,5.0917",
        "-o", "sites.svg", "--kml", "sites.kml"}},
      {"origin typed at start, not given twice", {"sites.txt", "--geo", "--origine", "45,5"}, &asked,
       false, first, nullptr,
       {"couverture", "carte", "sites.txt", "--geo", "--origine", "45,5", "--zone", "-2,3,-1,1.5",
        "--seuil", "-85.5", "--z", "0.0015"}},
      {"another model: no ITM option", typedItm, &remodelled, false, std::nullopt, nullptr,
       {"couverture", "carte", "sites.txt", "--zone", "-2,3,-1,1.5", "--seuil", "-85.5", "--z",
        "0.0015", "--modele", "hata", "--arriere", "azimut"}},
      {"ITM's parameters over the start's", typedItm, &itmChanged, true, std::nullopt, nullptr,
       {"couverture", "carte", "sites.txt", "--seuil", "-100", "--modele", "itm", "--climat", "3",
        "--polarisation", "horizontale"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(carteArguments(c.start, *c.asked, c.itm, c.origin, c.outputs), c.expected) << c.what;
}

TEST(CarteCommand, StartItmOptionsAsTyped) {
  const Arguments itm =
      startItmArguments({"sites.txt", "--climat=5", "--geo", "--temps", "90", "--seuil", "-100"});
  const std::map<std::string, std::string> expected = {{"--climat", "5"}, {"--temps", "90"}};
  EXPECT_EQ(itm.values, expected);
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
