#include "couverture/lot_command.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "batch/lot_assembly.h"
#include "batch/lot_plan.h"
#include "batch/lot_prepare.h"
#include "batch/lot_run.h"
#include "batch/lot_state.h"
#include "batch/lot_tile.h"
#include "batch/slurm_jobs.h"
#include "console/arguments.h"
#include "console/decimal.h"
#include "console/guillemets.h"
#include "couverture/carte_command.h"
#include "couverture/command_options.h"
#include "platform/system.h"

namespace liaison {

namespace {

const char* const kLotHelp =
    "usage : couverture lot preparer ANTENNES [options de carte] --tuile KM -d DOSSIER\n"
    "        couverture lot tuile DOSSIER N\n"
    "        couverture lot executer DOSSIER [--fils N]\n"
    "        couverture lot assembler DOSSIER [-o CARTE.tif] [--png F.png] [--kml F.kml]\n"
    "        couverture lot etat DOSSIER\n"
    "        couverture lot slurm DOSSIER [--partition P] [--simultanees N]\n"
    "                             [--sbatch 'OPTIONS'] [--ecrire]\n"
    "La carte de carte calculee en tuiles, sur cette machine ou en taches d'un\n"
    "ordonnanceur, puis assemblee : les memes cellules, au bit pres.\n"
    "\n"
    "  preparer   ecrit le plan DOSSIER/lot.json : les options de carte (sans ses\n"
    "             sorties ; --origine, --geo ou --crs demande), la grille, les tuiles\n"
    "             de KM de cote en cellules entieres, les antennes a portee de\n"
    "             chacune, les empreintes SHA-256 d'ANTENNES, des diagrammes, du MNT\n"
    "             et des options ; un DOSSIER qui tient un autre plan est refuse\n"
    "  tuile      calcule la tuile N (de 0) en DOSSIER/tuiles/N.tif (GeoTIFF float32,\n"
    "             les valeurs de carte --geotiff) et N.json (son decompte) ; une\n"
    "             tuile deja faite pour ce plan est gardee ; un echec laisse son\n"
    "             message dans N.erreur ; --fils des options, sinon 1\n"
    "  executer   calcule chaque tuile manquante ici ; --fils N (par defaut ceux\n"
    "             des options, sinon tous les coeurs)\n"
    "  assembler  verifie chaque tuile, ecrit DOSSIER/carte.vrt (GDAL) sur les tuiles,\n"
    "             avec -o un GeoTIFF optimise pour le nuage (COG, avec apercus), avec\n"
    "             --png l'image des cellules de carte --png, avec --kml le KML de\n"
    "             carte --kml (et ses deux images), et le resume de carte ;\n"
    "             une tuile manquante est nommee avec la\n"
    "             commande qui la reprend, et rien n'est ecrit\n"
    "  etat       les tuiles faites, manquantes et en echec (avec leur message)\n"
    "  slurm      ecrit DOSSIER/lot.sbatch (un tableau de taches Slurm, une tache par\n"
    "             tuile manquante, chacune 'couverture lot tuile DOSSIER N') et\n"
    "             DOSSIER/assembler.sbatch (l'assemblage en DOSSIER/carte.tif, apres\n"
    "             toutes, --dependency=afterok), les soumet par sbatch et donne leurs\n"
    "             numeros ; les journaux en DOSSIER/journaux/\n"
    "  --partition P      la partition des deux travaux\n"
    "  --simultanees N    au plus N taches a la fois\n"
    "  --sbatch 'OPTIONS' d'autres options de sbatch, coupees aux blancs (sans shell :\n"
    "                     guillemets et caracteres speciaux refuses)\n"
    "  --ecrire           ecrit les deux fichiers sans les soumettre\n"
    "\n"
    "Une entree changee depuis le plan (ANTENNES, un diagramme, le MNT, les\n"
    "options) est refusee et nommee. Statut : 0, 1 entree fausse, 2 appel faux.\n";

// The outputs of carte that a lot writes itself.
const char* const kMapOutputs[] = {"-o", "--png", "--grille", "--separateur", "--geotiff", "--kml"};

std::string absolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path made = std::filesystem::absolute(path, error);
  return error ? path : made.lexically_normal().string();
}

// The value of option name taken out of args (NAME V or NAME=V).
std::optional<std::string> takeValue(std::vector<std::string>& args, const std::string& name,
                                     bool& bad) {
  std::optional<std::string> value;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string found;
    if (args[i] == name && i + 1 < args.size()) {
      found = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    } else if (args[i] == name || args[i].rfind(name + "=", 0) == 0) {
      if (args[i] == name) { bad = true; return std::nullopt; }
      found = args[i].substr(name.size() + 1);
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      continue;
    }
    if (value) bad = true;
    value = found;
    --i;
  }
  return value;
}

// carte's options of the plan, read by carte's reader; its threads those
// of its --fils, else fallback.
std::optional<int> planOptions(const LotPlan& plan, unsigned fallback, MapOptions& options) {
  std::vector<std::string> words = plan.words;
  words.push_back(plan.antennasPath);
  words.push_back("-o");
  words.push_back("lot.svg");
  std::optional<Arguments> a;
  if (const std::optional<int> stop = readMapOptions(words, false, a, options)) return *stop;
  options.svg.clear();
  if (!a->values.count("--fils") && fallback > 0) options.threads = fallback;
  return std::nullopt;
}

// carte's words of the arguments read: the DEMs and ANTENNES absolute,
// the options in a fixed order.
std::vector<std::string> wordsOf(const Arguments& a, const MapOptions& options) {
  std::vector<std::string> words;
  for (const std::string& dem : options.terrain.dems) {
    words.push_back("--terrain");
    words.push_back(absolutePath(dem));
  }
  for (const auto& [name, value] : a.values)
    if (name != "-o") {
      words.push_back(name);
      words.push_back(value);
    }
  for (const auto& [name, set] : a.flags)
    if (set) words.push_back(name);
  return words;
}

int preparer(std::vector<std::string> args) {
  bool bad = false;
  const std::optional<std::string> tile = takeValue(args, "--tuile", bad);
  const std::optional<std::string> folder = takeValue(args, "-d", bad);
  if (bad || !tile || !folder) return usage("lot preparer : --tuile KM et -d DOSSIER attendus", kLotHelp);
  const std::optional<double> km = wholeDouble(*tile);
  if (!km || !std::isfinite(*km) || !(*km > 0))
    return usage("--tuile : nombre positif de km attendu, " + guillemets(*tile) + " lu", kLotHelp);
  for (const std::string& arg : args)
    for (const char* output : kMapOutputs)
      if (arg == output || arg.rfind(std::string(output) + "=", 0) == 0)
        return usage(std::string("lot preparer : ") + output +
                         " n'est pas une option du lot (les sorties : lot assembler)", kLotHelp);
  args.push_back("-o");
  args.push_back("lot.svg");
  std::optional<Arguments> a;
  MapOptions read;
  if (const std::optional<int> stop = readMapOptions(args, false, a, read)) return *stop;
  if (!read.terrain.earth())
    return usage("lot preparer : --origine LAT,LON ou --geo ou --crs attendu (les tuiles sont des GeoTIFF)",
                 kLotHelp);
  LotPlan words;
  words.words = wordsOf(*a, read);
  words.antennasPath = absolutePath(a->positional[0]);
  MapOptions options;
  if (const std::optional<int> stop = planOptions(words, 0, options)) return *stop;
  return prepareLot(words.antennasPath, options, words.words, *km, absolutePath(*folder),
                    std::cout, std::cerr);
}

// The plan of the folder, its options read; the status to stop with, if any.
std::optional<int> readLot(const std::string& given, unsigned threads, std::string& folder,
                           std::optional<LotPlan>& plan, MapOptions& options) {
  folder = absolutePath(given);
  std::string problem;
  plan = readPlan(folder, problem);
  if (!plan) {
    std::cerr << "couverture: " << problem << '\n';
    return 1;
  }
  return planOptions(*plan, threads, options);
}

// A tile's number: decimal digits only, below the plan's count.
std::optional<std::size_t> tileNumber(const std::string& text, const LotPlan& plan) {
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const std::size_t n = std::stoul(text);
  return n < plan.tiles.size() ? std::optional<std::size_t>(n) : std::nullopt;
}

int tuile(const std::vector<std::string>& args) {
  if (args.size() != 2) return usage("lot tuile : DOSSIER N attendus", kLotHelp);
  std::string folder;
  std::optional<LotPlan> plan;
  MapOptions options;
  if (const std::optional<int> stop = readLot(args[0], 1, folder, plan, options)) return *stop;
  const std::optional<std::size_t> n = tileNumber(args[1], *plan);
  if (!n)
    return usage("lot tuile : N de 0 a " + std::to_string(plan->tiles.size() - 1) +
                     " attendu (le plan a " + std::to_string(plan->tiles.size()) + " tuiles), " +
                     guillemets(args[1]) + " lu",
                 kLotHelp);
  std::ostringstream refused;
  if (const int status = checkInputs(folder, *plan, options, refused)) {
    std::cerr << refused.str();
    writeTileFailure(folder, *n, refused.str(), std::cerr);
    return status;
  }
  return computeTile(folder, *plan, options, *n, std::cout, std::cerr);
}

int executer(const std::vector<std::string>& args) {
  std::string problem;
  const std::optional<Arguments> a = parse(args, {"--fils"}, {}, problem);
  if (!a) return usage(problem, kLotHelp);
  if (a->positional.size() != 1) return usage("lot executer : DOSSIER attendu", kLotHelp);
  std::string folder;
  std::optional<LotPlan> plan;
  MapOptions options;
  if (const std::optional<int> stop = readLot(a->positional[0], 0, folder, plan, options)) return *stop;
  if (a->values.count("--fils")) {
    const std::optional<std::int64_t> n = wholeInteger(a->values.at("--fils"));
    if (!n || *n < 1 || *n > 1024) return usage("--fils : nombre de 1 a 1024 attendu", kLotHelp);
    options.threads = static_cast<unsigned>(*n);
  }
  options.progressOnTerminal = standardErrorIsTerminal();
  if (const int status = checkInputs(folder, *plan, options, std::cerr)) return status;
  return executeLot(folder, *plan, options, std::cout, std::cerr);
}

int assembler(const std::vector<std::string>& args) {
  std::string problem;
  const std::optional<Arguments> a = parse(args, {"-o", "--png", "--kml"}, {}, problem);
  if (!a) return usage(problem, kLotHelp);
  if (a->positional.size() != 1) return usage("lot assembler : DOSSIER attendu", kLotHelp);
  std::string folder;
  std::optional<LotPlan> plan;
  MapOptions options;
  if (const std::optional<int> stop = readLot(a->positional[0], 1, folder, plan, options)) return *stop;
  const std::string cog = a->values.count("-o") ? a->values.at("-o") : std::string();
  const std::string png = a->values.count("--png") ? a->values.at("--png") : std::string();
  const std::string kml = a->values.count("--kml") ? a->values.at("--kml") : std::string();
  if (!kml.empty() && options.visibility)
    return usage("--visibilite et --kml : la cle du KML est celle des puissances", kLotHelp);
  return assembleLot(folder, *plan, options, cog, png, kml, std::cout, std::cerr);
}

// This program's absolute path, for the tasks to run.
std::string thisProgram() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("couverture") : self.string();
}

int slurm(const std::vector<std::string>& args) {
  std::string problem;
  const std::optional<Arguments> a =
      parse(args, {"--partition", "--simultanees", "--sbatch"}, {"--ecrire"}, problem);
  if (!a) return usage(problem, kLotHelp);
  if (a->positional.size() != 1) return usage("lot slurm : DOSSIER attendu", kLotHelp);
  SlurmOptions options;
  options.couverture = thisProgram();
  options.writeOnly = a->flags.count("--ecrire") > 0;
  if (a->values.count("--partition")) options.partition = a->values.at("--partition");
  if (options.partition.find_first_of(" \t\n'\"\\") != std::string::npos)
    return usage("--partition : un nom sans blanc attendu", kLotHelp);
  if (a->values.count("--simultanees")) {
    const std::optional<std::int64_t> n = wholeInteger(a->values.at("--simultanees"));
    if (!n || *n < 1 || *n > 100000) return usage("--simultanees : nombre de 1 a 100000 attendu", kLotHelp);
    options.simultaneous = static_cast<unsigned>(*n);
  }
  if (a->values.count("--sbatch")) {
    const std::optional<std::vector<std::string>> words = sbatchWords(a->values.at("--sbatch"), problem);
    if (!words) return usage(problem, kLotHelp);
    options.sbatch = *words;
  }
  const std::string folder = absolutePath(a->positional[0]);
  const std::optional<LotPlan> plan = readPlan(folder, problem);
  if (!plan) {
    std::cerr << "couverture: " << problem << '\n';
    return 1;
  }
  return submitLot(folder, *plan, options, std::cout, std::cerr);
}

int etat(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage("lot etat : DOSSIER attendu", kLotHelp);
  const std::string folder = absolutePath(args[0]);
  std::string problem;
  const std::optional<LotPlan> plan = readPlan(folder, problem);
  if (!plan) {
    std::cerr << "couverture: " << problem << '\n';
    return 1;
  }
  return writeLotState(folder, *plan, std::cout);
}

}  // namespace

void writeLotHelp() { std::cout << kLotHelp; }

int lotCommand(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return usage("lot : preparer, tuile, executer, assembler, etat ou slurm attendu", kLotHelp);
  const std::string& what = arguments[0];
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  if (what == "preparer") return preparer(rest);
  if (what == "tuile") return tuile(rest);
  if (what == "executer") return executer(rest);
  if (what == "assembler") return assembler(rest);
  if (what == "etat") return etat(rest);
  if (what == "slurm") return slurm(rest);
  return usage("lot : sous-commande inconnue : " + what, kLotHelp);
}

}  // namespace liaison
