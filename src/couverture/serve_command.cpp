#include "couverture/serve_command.h"

#include <cstdint>
#include <iostream>

#include "console/decimal.h"
#include "couverture/carte_command.h"
#include "couverture/command_options.h"
#include "serve/planning.h"
#include "session/itm_options.h"
#include "session/terrain_options.h"

namespace liaison {

const char* const kServeHelp =
    "usage : couverture serve ANTENNES [options]\n"
    "La page de planification dans le navigateur : les antennes d'ANTENNES et la\n"
    "carte des options de carte, recalculees a chaque demande de la page. Une ligne\n"
    "sur la sortie standard donne son adresse ; Ctrl-C l'arrete.\n"
    "\n"
    "  --port N           le port (8080 par defaut ; 0 en prend un libre)\n"
    "  --adresse A        l'adresse d'ecoute (127.0.0.1 par defaut : cette machine\n"
    "                     seule)\n"
    "  --zone XMIN,XMAX,YMIN,YMAX, --pas KM, --z KM, --gain DB, --perte DB,\n"
    "  --seuil DBM, --portee KM, --fils N, --modele NOM, --arriere NOM et les\n"
    "  parametres ITM :   comme carte (la page peut changer zone, pas, portee,\n"
    "                     seuil, z, gain, perte, modele, arriere et parametres ITM\n"
    "                     a chaque demande ; deygout et itm seulement avec\n"
    "                     --terrain)\n"
    "Le repere est fixe au depart (--origine, ou la premiere antenne) : la page\n"
    "donne ses sites dans les coordonnees d'ANTENNES.\n";

namespace {

// --port N and --adresse A of serve.
std::optional<int> serveOptions(const Arguments& a, ServeOptions& serving) {
  if (a.values.count("--port")) {
    const std::optional<std::int64_t> n = wholeInteger(a.values.at("--port"));
    if (!n || *n < 0 || *n > 65535) return usage("--port : nombre de 0 a 65535 attendu", kServeHelp);
    serving.port = static_cast<int>(*n);
  }
  if (a.values.count("--adresse")) serving.address = a.values.at("--adresse");
  if (serving.address.empty()) return usage("--adresse : adresse vide", kServeHelp);
  return std::nullopt;
}

}  // namespace

void writeServeHelp() { std::cout << kServeHelp << choicesHelp() << kTerrainOptionsHelp << kItmHelp; }

int serveCommand(const std::vector<std::string>& arguments) {
  std::optional<Arguments> a;
  ServeOptions serving;
  if (const std::optional<int> stop = readMapOptions(arguments, true, a, serving.map)) return *stop;
  if (const std::optional<int> stop = serveOptions(*a, serving)) return *stop;
  serving.arguments = arguments;
  return serveMaps(a->positional[0], serving, std::cout, std::cerr);
}

}  // namespace liaison
