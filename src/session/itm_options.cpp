/*
 * Fills the ITM model's parameters from the parsed command line, then words them as warnings and
 * as a one-line summary. The option groups are checked one after another, each writing into the
 * caller's parameters, and the first failure stops the chain with its French reason. An option
 * that is absent leaves its field as the caller set it, which is how the defaults come through.
 * The warnings and the summary are made from the finished parameters, so they belong after a
 * successful reading. Both ask the same function which percentages a mode reads, so they cannot
 * disagree.
 */
#include "session/itm_options.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "console/decimal.h"

#include "console/format.h"
#include "console/guillemets.h"

namespace liaison {

namespace {

// The radio climates of the model, numbered 1 to 7 as it numbers them.
constexpr const char* kClimates[7] = {"equatorial",          "continental-subtropical",
                                      "maritime-subtropical", "desertique",
                                      "continental-tempere",  "maritime-tempere-terre",
                                      "maritime-tempere-mer"};


// An absent option counts as success and leaves value untouched; value is written only once the
// text has parsed. An infinity or a NaN is refused with the same message as text that is no
// number.
bool number(const Arguments& a, const char* name, double& value, std::string& problem) {
  const auto found = a.values.find(name);
  if (found == a.values.end()) return true;
  const std::optional<double> parsed = wholeDouble(found->second);
  if (!parsed || !std::isfinite(*parsed)) {
    problem = std::string(name) + " : nombre attendu, " + guillemets(found->second) + " lu";
    return false;
  }
  value = *parsed;
  return true;
}

// Both bounds are accepted: with 250 and 400, 250 passes and 249.9 is refused. A NaN fails both
// comparisons and is refused too. The range text is only for the message and has to be kept in
// step with low and high by hand.
bool within(const char* name, double value, double low, double high, const char* range, std::string& problem) {
  if (value >= low && value <= high) return true;
  problem = std::string(name) + " : " + range + " attendu, " + shortestDouble(value) + " lu";
  return false;
}

// A percentage strictly between 0 and 100: the model's deviates are
// infinite at either end.
bool percent(const Arguments& a, const char* name, double& value, std::string& problem) {
  // This also succeeds when the option is absent, and the test below then applies to the value the
  // caller passed in. That default must itself lie strictly between 0 and 100, because the message
  // looks up the option's text, which exists only when it was given.
  if (!number(a, name, value, problem)) return false;
  if (value > 0 && value < 100) return true;
  problem = std::string(name) + " : pourcentage strictement entre 0 et 100 attendu, " +
            guillemets(a.values.at(name)) + " lu";
  return false;
}

// The percentages a mode of variability reads [Alg. §5]: the single
// message (0) takes the situation's deviate for all three; the accidental
// (1) the situation's for the location; the mobile (2) the time's for the
// location; the broadcast (3) all three, unless its location variability
// is eliminated (13, 33).  Eliminating the situation variability (+20)
// keeps its deviate, which still weighs the others' spread.  The
// reliability is the time's percentage and the confidence the
// situation's.
struct Reads {
  bool time, location, situation;
};
// The units digit is the kind, and an odd tens digit eliminates the location variability. For 12,
// the kind is 2 and the tens digit 1: time and situation are read, location is not. For 23, the
// kind is 3 and the tens digit 2, which is even, so all three are read; 13 and 33 have odd tens
// and lose the location.
Reads readsOf(int variability) {
  const int kind = variability % 10;
  const bool withLocation = (variability / 10) % 2 == 0;
  return {kind != 0, kind == 3 && withLocation, true};
}

// --permittivite and --conductivite.
bool groundOptions(const Arguments& a, itm::Parameters& p, std::string& problem) {
  if (!number(a, "--permittivite", p.permittivity, problem)) return false;
  // The value is already in p when it is tested, so after a failure p holds the refused number.
  // The negated comparison refuses a NaN as well, which a plain "<= 1" would let through.
  if (!(p.permittivity > 1)) {
    problem = "--permittivite : nombre de plus de 1 attendu, " + shortestDouble(p.permittivity) + " lu";
    return false;
  }
  if (!number(a, "--conductivite", p.conductivity, problem)) return false;
  if (!(p.conductivity > 0)) {
    problem = "--conductivite : nombre de plus de 0 (S/m) attendu, " + shortestDouble(p.conductivity) + " lu";
    return false;
  }
  return true;
}

// --refractivite, or --ns in its place.
bool refractivityOptions(const Arguments& a, itm::Parameters& p, std::string& problem) {
  if (a.values.count("--ns") && a.values.count("--refractivite")) {
    problem = "--ns et --refractivite s'excluent";
    return false;
  }
  // The range is tested even when only --ns is given, so the default refractivity has to lie
  // within 250 to 400 too.
  if (!number(a, "--refractivite", p.refractivity, problem) ||
      !within("--refractivite", p.refractivity, 250, 400, "250 a 400 unites N", problem))
    return false;
  if (a.values.count("--ns")) {
    double ns = 0;
    if (!number(a, "--ns", ns, problem) || !within("--ns", ns, 250, 400, "250 a 400 unites N", problem)) return false;
    // Set only when --ns is given; the summary takes its presence as the sign that Ns replaces N0.
    p.surfaceRefractivity = ns;
  }
  return true;
}

bool climateOption(const Arguments& a, itm::Parameters& p, std::string& problem) {
  if (a.values.count("--climat")) {
    const std::string& text = a.values.at("--climat");
    // Stays empty until a name or number matches exactly, which tells a bad text from a good one:
    // "3" and "maritime-subtropical" both give 3, while "03" matches nothing.
    std::optional<int> climate;
    for (int i = 0; i < 7; ++i)
      if (text == kClimates[i] || text == std::to_string(i + 1)) climate = i + 1;
    if (!climate) {
      problem = "--climat : 1 a 7 ou un nom de climat attendu, " + guillemets(text) + " lu";
      return false;
    }
    p.climate = *climate;
  }
  return true;
}

bool polarizationOption(const Arguments& a, itm::Parameters& p, std::string& problem) {
  if (a.values.count("--polarisation")) {
    const std::string& text = a.values.at("--polarisation");
    if (text == "verticale") p.polarization = itm::Polarization::Vertical;
    else if (text == "horizontale") p.polarization = itm::Polarization::Horizontal;
    else {
      problem = "--polarisation : verticale ou horizontale attendu, " + guillemets(text) + " lu";
      return false;
    }
  }
  return true;
}

bool variabilityOption(const Arguments& a, itm::Parameters& p, std::string& problem) {
  if (a.values.count("--variabilite")) {
    const std::string& text = a.values.at("--variabilite");
    const std::optional<std::int64_t> mode = wholeInteger(text);
    // The units digit is limited as well as the whole: 23 passes, 14 is refused for its 4. The
    // sign needs its own test, since -1 % 10 is -1 and would pass the last one. Everything is
    // checked on the 64-bit value, before it is narrowed to int.
    if (!mode || *mode < 0 || *mode > 33 || *mode % 10 > 3) {
      problem = "--variabilite : 0-3, 10-13, 20-23 ou 30-33 attendu, " + guillemets(text) + " lu";
      return false;
    }
    p.variability = static_cast<int>(*mode);
  }
  return true;
}

// --temps, --lieux and --situations, or --fiabilite and --confiance in
// their place.
bool percentageOptions(const Arguments& a, itm::Parameters& p, std::string& problem) {
  // Giving any one of the three is enough to exclude the reliability pair, and the other way
  // round.
  const bool threePercentages = a.values.count("--temps") || a.values.count("--lieux") || a.values.count("--situations");
  const bool reliability = a.values.count("--fiabilite") || a.values.count("--confiance");
  if (threePercentages && reliability) {
    problem = "--fiabilite et --confiance s'excluent avec --temps, --lieux et --situations";
    return false;
  }
  if (reliability) {
    if (!a.values.count("--fiabilite") || !a.values.count("--confiance")) {
      problem = "--fiabilite et --confiance vont ensemble";
      return false;
    }
    // Placeholders only: both options are known to be present here, so each is either overwritten
    // or refused, and the pair is stored once both are good.
    double r = 0, c = 0;
    if (!percent(a, "--fiabilite", r, problem) || !percent(a, "--confiance", c, problem)) return false;
    p.reliabilityConfidence = std::make_pair(r, c);
  }
  // Also reached after a reliability pair, where it only checks the percentages already in p.
  return percent(a, "--temps", p.time, problem) && percent(a, "--lieux", p.location, problem) &&
         percent(a, "--situations", p.situation, problem);
}

}  // namespace

const std::vector<std::string>& itmOptionNames() {
  // Built once, on the first call, so the returned reference can be kept. The spellings must match
  // those looked up in this code.
  static const std::vector<std::string> names = {
      "--permittivite", "--conductivite", "--refractivite", "--ns",     "--climat",      "--polarisation",
      "--variabilite",  "--temps",        "--lieux",        "--situations", "--fiabilite", "--confiance"};
  return names;
}

// The defaults, ranges and modes quoted here are plain text: a change to the checks, to readsOf or
// to the parameters' defaults has to be repeated by hand.
const char* const kItmHelp =
    "Parametres du modele ITM (Longley-Rice) :\n"
    "  --permittivite E   permittivite relative du sol, plus de 1 (15 par defaut)\n"
    "  --conductivite S   conductivite du sol en S/m, plus de 0 (0.005 par defaut)\n"
    "  --refractivite N   refractivite N0 au niveau de la mer, unites N, 250 a 400\n"
    "                     (301 par defaut), reduite par la hauteur moyenne du profil\n"
    "  --ns N             refractivite de surface donnee telle quelle, unites N,\n"
    "                     250 a 400, a la place de --refractivite\n"
    "  --climat C         1 equatorial, 2 continental-subtropical,\n"
    "                     3 maritime-subtropical, 4 desertique, 5 continental-tempere\n"
    "                     (par defaut), 6 maritime-tempere-terre, 7 maritime-tempere-mer\n"
    "  --polarisation P   verticale (par defaut) ou horizontale\n"
    "  --variabilite M    0 message unique, 1 accidentel, 2 mobile, 3 radiodiffusion ;\n"
    "                     plus 10 sans variabilite de lieu, plus 20 sans variabilite\n"
    "                     de situation : 0-3, 10-13, 20-23, 30-33 (12 par defaut)\n"
    "  --temps T --lieux L --situations S\n"
    "                     pourcentages strictement entre 0 et 100 (50 par defaut) :\n"
    "                     les modes 0, 10, 20, 30 n'emploient que --situations ; 1, 2\n"
    "                     et leurs +10, +20, +30, --temps et --situations ; 3 et 23\n"
    "                     les trois ; 13 et 33 --temps et --situations\n"
    "  --fiabilite R --confiance C\n"
    "                     a la place des trois : fiabilite (le temps) et confiance\n"
    "                     (la situation), en pourcentages ; les modes 0, 10, 20, 30\n"
    "                     n'emploient que --confiance\n";

// The order decides which mistake is reported when there are several. On false, p may already hold
// the values of the groups that passed, so it should not be used.
bool itmOptions(const Arguments& a, itm::Parameters& p, std::string& problem) {
  return groundOptions(a, p, problem) && refractivityOptions(a, p, problem) &&
         climateOption(a, p, problem) && polarizationOption(a, p, problem) &&
         variabilityOption(a, p, problem) && percentageOptions(a, p, problem);
}

std::vector<std::string> unreadPercentages(const Arguments& a, const itm::Parameters& p) {
  const Reads reads = readsOf(p.variability);
  const struct {
    const char* name;
    bool read;
  } options[] = {{"--temps", reads.time},         {"--lieux", reads.location}, {"--situations", reads.situation},
                 {"--fiabilite", reads.time},     {"--confiance", reads.situation}};
  std::vector<std::string> warnings;
  for (const auto& option : options) {
    const auto given = a.values.find(option.name);
    // With mode 12, "--lieux 90" gives a warning that quotes 90 as it was typed. --situations and
    // --confiance never do, since every mode reads the situation.
    if (given != a.values.end() && !option.read)
      warnings.push_back(std::string("itm : ") + option.name + " " + given->second +
                         " n'est pas employe par le mode de variabilite " + std::to_string(p.variability));
  }
  return warnings;
}

std::string itmSummary(const itm::Parameters& p) {
  std::string text = "ITM : permittivite " + shortestDouble(p.permittivity) + ", conductivite " +
                     shortestDouble(p.conductivity) + " S/m, ";
  text += p.surfaceRefractivity ? "Ns " + shortestDouble(*p.surfaceRefractivity) + " N"
                                : "N0 " + shortestDouble(p.refractivity) + " N";
  // The climates count from 1 and the table from 0, so 5 gives kClimates[4],
  // "continental-tempere". A number outside 1 to 7 prints "?" instead of reading past the table.
  text += ", climat " + std::string(p.climate >= 1 && p.climate <= 7 ? kClimates[p.climate - 1] : "?");
  text += p.polarization == itm::Polarization::Vertical ? ", polarisation verticale" : ", polarisation horizontale";
  text += ", variabilite " + std::to_string(p.variability);
  const Reads reads = readsOf(p.variability);
  // When present, the pair stands in for all three percentages. In mode 10, which does not read
  // the time, only the confidence is printed.
  if (p.reliabilityConfidence) {
    if (reads.time) text += ", fiabilite " + shortestDouble(p.reliabilityConfidence->first) + " %";
    text += ", confiance " + shortestDouble(p.reliabilityConfidence->second) + " %";
  } else {
    if (reads.time) text += ", temps " + shortestDouble(p.time) + " %";
    if (reads.location) text += ", lieux " + shortestDouble(p.location) + " %";
    text += ", situations " + shortestDouble(p.situation) + " %";
  }
  return text;
}

}  // namespace liaison
