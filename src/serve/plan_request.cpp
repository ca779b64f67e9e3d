/*
 * Turns a JSON body into a PlanRequest or one French reason, stopping at the first value it cannot
 * take. The small field readers throw Refused, and decodePlan and decodePosition catch it, so no
 * refusal leaves as an exception. Each reader is handed a label such as "antenne 2, tilt", which
 * serves both as the message's start and as the source of the field name. Sites pass through
 * position, the figures check and the pattern shelf before the options are read. Requests share
 * the shelf and the coordinate converter, each under its own lock; PatternShelf::open must have
 * filled the shelf first.
 */
#include "serve/plan_request.h"

#include <cmath>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "console/format.h"
#include "console/guillemets.h"
#include "sites/antennes_text.h"
#include "sites/validity.h"

namespace liaison {

namespace {

using Json = nlohmann::json;

// A refusal, with the reason the page shows and, when the reason is one
// field's, that field's name as the page sends it.
struct Refused {
  // With about left out, field stays empty and the page gets a message tied to no single input.
  explicit Refused(std::string why, std::string about = {})
      : reason(std::move(why)), field(std::move(about)) {}
  std::string reason;
  std::string field;
};

// The field a refusal of one named value is about: the last name of
// what ("antenne 2, azimut", "options, itm, climat"), a site's loss and
// height named apart from the options' ("perte_site", "z_site"); none
// for a name that is no field ("options", "requete").
std::string fieldOf(const std::string& what) {
  // "antenne 2, perte" gives "perte_site", while "options, perte" stays "perte": the prefix
  // "antenne " decides, so that label's wording is part of the contract with site().
  const std::size_t comma = what.rfind(", ");
  if (comma == std::string::npos) return {};
  const std::string name = what.substr(comma + 2);
  return (name == "perte" || name == "z") && what.rfind("antenne ", 0) == 0 ? name + "_site" : name;
}

// Refuses a value that is no object before looking at its keys, so callers may then use find and
// contains on it. A misspelt optional field is refused here rather than silently left at its
// default.
void knownFields(const Json& object, const std::vector<std::string>& names, const std::string& what) {
  if (!object.is_object()) throw Refused{what + " : objet JSON attendu"};
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (const std::string& name : names) known = known || key == name;
    if (!known) throw Refused{what + " : champ inconnu " + guillemets(key)};
  }
}

// A number as ANTENNES stores it: finite and within a float.
float floatField(const Json& value, const std::string& what) {
  if (!value.is_number()) throw Refused{what + " : nombre attendu", fieldOf(what)};
  const double read = value.get<double>();
  // Compared as a double, before the cast: converting a value beyond float's range is undefined.
  // 1e39 is refused here; 0.1 passes and is rounded to the nearest float.
  if (!std::isfinite(read) || std::fabs(read) > double{std::numeric_limits<float>::max()})
    throw Refused{what + " : nombre trop grand pour un float (3.4e38 au plus)", fieldOf(what)};
  return static_cast<float>(read);
}

double doubleField(const Json& value, const std::string& what) {
  if (!value.is_number()) throw Refused{what + " : nombre attendu", fieldOf(what)};
  const double read = value.get<double>();
  // For figures kept in double precision: only finiteness is asked, and ranges are left to the
  // code that uses the value.
  if (!std::isfinite(read)) throw Refused{what + " : nombre fini attendu", fieldOf(what)};
  return read;
}

std::int64_t integerField(const Json& value, const std::string& what) {
  // The parser stores 2.0 as a floating number, so it is refused here though its value is whole; 2
  // is accepted.
  if (!value.is_number_integer()) throw Refused{what + " : nombre entier attendu", fieldOf(what)};
  return value.get<std::int64_t>();
}

// Hands back a reference into object, which must outlive it. A missing field is tied to an input
// only for a site: "antenne 3" lacking "z" reports "z_site", whereas a body lacking "sites"
// reports no field.
const Json& required(const Json& object, const char* name, const std::string& what) {
  const auto found = object.find(name);
  if (found == object.end())
    throw Refused{what + " : champ " + guillemets(name) + " attendu",
                  what.rfind("antenne ", 0) == 0 ? fieldOf(what + ", " + name) : ""};
  return *found;
}

// x and y in the sites' own coordinates into frame km, as an ANTENNES
// line's are converted; where they were given in source.
Vector3 position(const Json& fields, float z, const std::string& what, const PlanContext& context,
                 SiteSource& source) {
  // Without a site frame the coordinates are already the plane's km, so they are read as floats
  // and used unconverted, with no lock taken.
  if (!context.sites) {
    const float x = floatField(required(fields, "x", what), what + ", x");
    const float y = floatField(required(fields, "y", what), what + ", y");
    source.givenX = x;
    source.givenY = y;
    source.typed = shortest(x) + " " + shortest(y);
    return Vector3(x, y, z);
  }
  // As the ANTENNES the planner writes gives them back: its map is that
  // file's.
  const SiteCoordinates kind = context.sites->coordinates();
  // Kept in double until after the conversion: a float's seven or so digits would shift a position
  // given in large or finely divided coordinates.
  const double x = writtenCoordinate(doubleField(required(fields, "x", what), what + ", x"), kind);
  const double y = writtenCoordinate(doubleField(required(fields, "y", what), what + ", y"), kind);
  source.givenX = x;
  source.givenY = y;
  source.typed = shortestDouble(x) + " " + shortestDouble(y);
  // Held to the end of the function, since both the conversion and the swapped test go through the
  // shared converter.
  std::lock_guard<std::mutex> lock(*context.converting);
  std::string problem;
  const std::optional<FramePoint> point = (*context.sites)(x, y, problem);
  // Asked before the failure test because the refusal's hint needs it; a site that converts
  // carries the answer in its source too.
  source.swapped = context.sites->swapped(x, y);
  // The refusal concerns the pair of coordinates, but only one field can be named, so x stands for
  // both.
  if (!point)
    throw Refused{what + " : " + problem + ", " + guillemets(source.typed) + " lu" +
                  swappedHint(source.swapped), "x"};
  // Finite doubles can still be too large for the frame's floats, so the narrowed values are
  // tested before they can enter a site.
  const auto frameX = static_cast<float>(point->x), frameY = static_cast<float>(point->y);
  if (!std::isfinite(frameX) || !std::isfinite(frameY))
    throw Refused{what + " : position : nombre trop grand pour un float (3.4e38 au plus)", "x"};
  return Vector3(frameX, frameY, z);
}

// The field of antennaFiguresProblem's problem, which names the azimuth
// or the tilt first, else is the site's height's.
std::string figureField(const std::string& problem) {
  // The trailing space makes the whole first word match. This relies on the wording of
  // antennaFiguresProblem: a message that begins otherwise is put down to the height.
  for (const char* name : {"azimut", "tilt"})
    if (problem.rfind(std::string(name) + " ", 0) == 0) return name;
  return "z_site";
}

// A site as an ANTENNES line gives it, checked as that line is; whether
// it is switched on in active.  Its "km", which /api/etat adds for the
// page's display, may come back: x and y alone place it.
SiteAntenna site(const Json& fields, std::size_t index, const PlanContext& context, bool& active) {
  // index counts from 0 and the label from 1: the first site is "antenne 1". fieldOf and required
  // recognise a site by this "antenne " prefix.
  const std::string what = "antenne " + std::to_string(index + 1);
  knownFields(fields,
              {"x", "y", "z", "azimut", "tilt", "frequence", "puissance", "perte", "fichier",
               "numero", "actif", "km"},
              what);
  auto number = [&](const char* name) {
    return floatField(required(fields, name, what), what + ", " + name);
  };
  // Declarators are initialised left to right, so with several bad figures the page hears of the
  // first in this order: z, azimut, tilt, frequence, puissance, perte.
  const float z = number("z"), azimuth = number("azimut"), tilt = number("tilt"),
              frequency = number("frequence"), power = number("puissance"), loss = number("perte");
  SiteAntenna made;
  made.source.where = what;
  const Vector3 at = position(fields, z, what, context, made.source);
  // Runs after position, so a site with both a bad place and a bad tilt is refused for its place.
  // A site switched off goes through the same checks as the others.
  if (const auto problem = antennaFiguresProblem(azimuth, tilt, z, context.model, context.heights))
    throw Refused{what + " : " + *problem, figureField(*problem)};
  const Json& file = required(fields, "fichier", what);
  if (!file.is_string()) throw Refused{what + ", fichier : texte attendu", "fichier"};
  // Only the type is checked here; the range depends on the file and is checked by
  // PatternShelf::read.
  const std::int64_t n = integerField(required(fields, "numero", what), what + ", numero");
  // A site without "actif" counts as switched on.
  active = true;
  if (fields.contains("actif")) {
    if (!fields["actif"].is_boolean())
      throw Refused{what + ", actif : true ou false attendu", "actif"};
    active = fields["actif"].get<bool>();
  }
  made.antenna.set(at, power, frequency, azimuth, tilt, loss);
  std::string reason;
  // The prefix test below depends on the shelf's own words: its out-of-range message starts with
  // "numero ", while an unknown file or an incomplete block is reported against "fichier".
  if (!context.patterns->read(file.get<std::string>(), n, made.antenna, reason))
    throw Refused{what + " : " + reason, reason.rfind("numero ", 0) == 0 ? "numero" : "fichier"};
  // Derived from the antenna once its figures and its pattern are both in; a later change to
  // either would call for computing the terms again.
  made.terms = antennaTerms(made.antenna);
  made.patternTyped = file.get<std::string>();
  made.patternFile = context.patterns->opened(made.patternTyped);
  made.patternNumber = n;
  return made;
}

std::string textField(const Json& value, const std::string& what) {
  if (!value.is_string()) throw Refused{what + " : texte attendu", fieldOf(what)};
  return value.get<std::string>();
}

// An ITM option's value as typed: a name, or a number in the shortest
// digits that give it back.
std::string itmValue(const Json& value, const std::string& what) {
  if (value.is_string()) return value.get<std::string>();
  // Tested before the signed case because is_number_integer is true of unsigned numbers too:
  // 18446744073709551615 read as signed would be typed as -1.
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  return shortestDouble(doubleField(value, what));
}

// A field left out leaves its optional empty, which tells the caller to keep the command line's
// value. A null is not the same as an absence: {"z": null} holds the field and is refused as no
// number.
PlanOptions options(const Json& fields) {
  knownFields(fields,
              {"seuil", "z", "gain", "perte", "zone", "pas", "portee", "modele", "arriere", "itm"},
              "options");
  PlanOptions read;
  if (fields.contains("seuil")) read.threshold = doubleField(fields["seuil"], "options, seuil");
  if (fields.contains("z")) read.z = floatField(fields["z"], "options, z");
  if (fields.contains("gain")) read.gain = floatField(fields["gain"], "options, gain");
  if (fields.contains("perte")) read.loss = floatField(fields["perte"], "options, perte");
  if (fields.contains("pas")) read.step = doubleField(fields["pas"], "options, pas");
  if (fields.contains("portee")) read.reach = doubleField(fields["portee"], "options, portee");
  if (fields.contains("modele")) read.model = textField(fields["modele"], "options, modele");
  if (fields.contains("arriere")) read.backHalf = textField(fields["arriere"], "options, arriere");
  if (fields.contains("itm")) {
    const Json& itm = fields["itm"];
    if (!itm.is_object()) throw Refused{"options, itm : objet JSON attendu", "itm"};
    // Option names are taken as they come, without a list to check them against; a value that is
    // neither text nor a finite number is refused under its option's name.
    for (const auto& [name, value] : itm.items())
      read.itm[name] = itmValue(value, "options, itm, " + name);
  }
  if (fields.contains("zone")) {
    const Json& zone = fields["zone"];
    // Checks the shape only; whether the bounds are in order is not tested at this point.
    if (!zone.is_array() || zone.size() != 4)
      throw Refused{"options, zone : [xmin, xmax, ymin, ymax] attendu", "zone"};
    read.zone = Zone{doubleField(zone[0], "options, zone"), doubleField(zone[1], "options, zone"),
                     doubleField(zone[2], "options, zone"), doubleField(zone[3], "options, zone")};
  }
  return read;
}

// Goes from the cheap checks to the costly ones: field names, then the list's size, then each site
// with its conversion and pattern reading, and the options last.
PlanRequest plan(const Json& body, const PlanContext& context, PlanAsk ask) {
  knownFields(body, {"sites", "options", "apercu", "point", "format"}, "requete");
  const Json& sites = required(body, "sites", "requete");
  if (!sites.is_array()) throw Refused{"sites : liste attendue"};
  if (sites.empty()) throw Refused{"sites : aucune antenne"};
  // Bounded before the loop, so an overlong list costs no conversion and no pattern read.
  if (sites.size() > kMostPlanSites)
    throw Refused{"sites : " + std::to_string(kMostPlanSites) + " antennes au plus, " +
                  std::to_string(sites.size()) + " recues"};
  PlanRequest request;
  bool someActive = false;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    bool active = true;
    SiteAntenna made = site(sites[i], i, context, active);
    // Switched off, it keeps its place: the others keep their numbers.
    made.off = !active;
    someActive = someActive || active;
    request.sites.push_back(std::move(made));
  }
  // Needs the whole loop first: a request whose sites are all switched off has nothing to draw,
  // though each is valid.
  if (!someActive) throw Refused{"sites : aucune antenne active"};
  if (body.contains("options")) request.options = options(body["options"]);
  // Finds a field that belongs to one kind of request: refused in the other kinds, required in its
  // own, null when rightly absent. The contains test before body[name] matters, as indexing a
  // const object by a missing key is undefined.
  const auto only = [&](const char* name, PlanAsk asking) -> const Json* {
    if (ask != asking && body.contains(name))
      throw Refused{"requete : champ inconnu " + guillemets(name)};
    if (ask == asking && asking != PlanAsk::Map) return &required(body, name, "requete");
    return body.contains(name) ? &body[name] : nullptr;
  };
  // A map's preview, or the file of the preview shown.
  if (ask == PlanAsk::Cell && body.contains("apercu"))
    throw Refused{"requete : champ inconnu « apercu »"};
  if (body.contains("apercu")) {
    const std::int64_t coarser = integerField(body["apercu"], "apercu");
    // A preview coarser than a map is wide gives no grid worth drawing.
    constexpr std::int64_t kMostCoarser = 64;
    // Tested while still 64-bit and signed, so that -1 or 4294967297 is refused instead of
    // wrapping into an acceptable step when narrowed.
    if (coarser < 1 || coarser > kMostCoarser)
      throw Refused{"apercu : nombre de 1 a " + std::to_string(kMostCoarser) + " attendu", "apercu"};
    request.coarser = static_cast<std::uint32_t>(coarser);
  }
  // The point is already in the frame's km, unlike a site's x and y, so it is not passed through
  // the converter.
  if (const Json* point = only("point", PlanAsk::Cell)) {
    if (!point->is_array() || point->size() != 2) throw Refused{"point : [x, y] attendu (km)"};
    request.point =
        FramePoint{doubleField((*point)[0], "point, x"), doubleField((*point)[1], "point, y")};
  }
  if (const Json* format = only("format", PlanAsk::Download)) {
    if (!format->is_string()) throw Refused{"format : texte attendu"};
    request.format = format->get<std::string>();
  }
  return request;
}

}  // namespace

// Takes no lock, so it has to finish before other threads use the shelf. On failure the files
// opened so far stay on it.
bool PatternShelf::open(const std::vector<SiteAntenna>& sites, std::string& reason) {
  for (const SiteAntenna& s : sites) {
    // Sites typing the same name share one entry, opened and counted once.
    if (files_.count(s.patternTyped)) continue;
    std::string opened;
    std::optional<PatternFile> file = openPatternFile(s.patternFile, opened);
    if (!file) {
      reason = "fichier de diagrammes " + guillemets(s.patternFile) + " illisible";
      return false;
    }
    // Counted before the file is moved into its entry; the number is kept so that read can check a
    // range without counting again.
    const std::int64_t count = file->countAntennas();
    files_.emplace(s.patternTyped, Counted{std::move(*file), count, s.patternFile});
  }
  return true;
}

// Each refusal comes before readBlock, so antenna is left untouched when the result is false. The
// lock covers the lookup and the reading alike.
bool PatternShelf::read(const std::string& name, std::int64_t n, Antenna& antenna,
                        std::string& reason) {
  std::lock_guard<std::mutex> lock(reading_);
  const auto found = files_.find(name);
  if (found == files_.end()) {
    reason = "fichier de diagrammes " + guillemets(name) + " inconnu (ceux d'ANTENNES seulement)";
    return false;
  }
  Counted& counted = found->second;
  // Antennas are numbered from 1: with a count of 3, numbers 1 to 3 pass, 0 and 4 are refused.
  if (n < 1 || n > counted.count) {
    reason = "numero " + std::to_string(n) + " hors de 1 a " + std::to_string(counted.count) +
             " (" + guillemets(name) + ")";
    return false;
  }
  // A number within the count may still name a block cut short, so its lines are counted before
  // any is read into the antenna.
  if (counted.file.blockLines(n) < static_cast<std::uint64_t>(PatternFile::kLinesPerBlock)) {
    reason = "le bloc de l'antenne " + std::to_string(n) + " de " + guillemets(name) +
             " est incomplet";
    return false;
  }
  counted.file.readBlock(n, antenna);
  return true;
}

// Shares read's lock because it reads the same open file. A block without a first line gives an
// empty title, as an unknown name does.
std::string PatternShelf::title(const std::string& name, std::int64_t n) {
  std::lock_guard<std::mutex> lock(reading_);
  const auto found = files_.find(name);
  if (found == files_.end()) return {};
  const std::vector<std::string> head = found->second.file.blockHead(n, 1);
  return head.empty() ? std::string() : head[0];
}

// Needs no lock: it only looks up the map, which read and title leave unchanged, and never touches
// the file.
std::string PatternShelf::opened(const std::string& typed) const {
  const auto found = files_.find(typed);
  return found == files_.end() ? std::string() : found->second.opened;
}

std::optional<PlanRequest> decodePlan(const std::string& body, const PlanContext& context,
                                      PlanAsk ask, std::string& reason, std::string* field) {
  // NaN and infinities are no JSON: the parser refuses them as malformed.
  Json parsed = Json::parse(body, nullptr, false);
  // With exceptions switched off, the parser reports malformed text as a discarded value, which
  // must be tested before any other use.
  if (parsed.is_discarded()) {
    reason = "JSON mal forme";
    return std::nullopt;
  }
  try {
    return plan(parsed, context, ask);
  } catch (const Refused& refused) {
    reason = refused.reason;
    // Written only here: after malformed JSON or a library exception, field keeps whatever the
    // caller put in it.
    if (field) *field = refused.field;
  } catch (const Json::exception&) {
    reason = "JSON : valeur hors des bornes";
  }
  return std::nullopt;
}

// Takes a body of exactly one field: {"km": [1.5, -2]} gives the point (1.5, -2), still in km. No
// converter or shelf is involved, so no lock is needed.
std::optional<FramePoint> decodePosition(const std::string& body, std::string& reason) {
  Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_discarded()) {
    reason = "JSON mal forme";
    return std::nullopt;
  }
  try {
    knownFields(parsed, {"km"}, "requete");
    const Json& km = required(parsed, "km", "requete");
    if (!km.is_array() || km.size() != 2) throw Refused{"km : [x, y] attendu"};
    return FramePoint{doubleField(km[0], "km, x"), doubleField(km[1], "km, y")};
  } catch (const Refused& refused) {
    reason = refused.reason;
  }
  return std::nullopt;
}

}  // namespace liaison
