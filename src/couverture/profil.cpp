#include "couverture/profil.h"

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <ostream>

#include "console/command_line.h"
#include "console/decimal.h"
#include "console/format.h"
#include "console/guillemets.h"
#include "couverture/arguments.h"
#include "couverture/itm_options.h"
#include "couverture/points.h"
#include "sites/coordinates_text.h"
#include "coverage/ground_link.h"
#include "sites/inputs.h"
#include "sites/message_text.h"
#include "coverage/path_report.h"
#include "outputs/profil_csv.h"
#include "outputs/profil_figures.h"
#include "outputs/profil_pfl.h"
#include "outputs/profil_svg.h"
#include "couverture/terrain_options.h"
#include "ground/ground_library.h"
#include "platform/output_file.h"
#include "platform/output_plan.h"
#include "terrain/frame.h"

namespace liaison {

const char* const kProfileHelp =
    "usage : couverture profil ANTENNES --mobile X,Y,Z --terrain MNT -o PROFIL.svg [options]\n"
    "Le profil du trajet d'une antenne d'ANTENNES au mobile sur le sol d'un modele\n"
    "numerique de terrain : le dessin (sol releve de la courbure de la terre, rayon\n"
    "direct, premier ellipsoide de Fresnel, obstacles, aretes de Deygout), le bilan de\n"
    "liaison dans son titre et sur la sortie standard. Les hauteurs z sont au-dessus\n"
    "du sol, en km.\n"
    "\n"
    "  --mobile X,Y,Z     le mobile, dans les coordonnees des antennes (km du repere,\n"
    "                     ou LAT,LON,Z avec --geo, ou X,Y,Z du SRC avec --crs)\n"
    "  --antenne N        la ligne d'antenne N d'ANTENNES (1 par defaut)\n"
    "  --csv FICHIER      distance_km,sol_m,courbure_m,rayon_m,fresnel_m par point\n"
    "  --pfl FICHIER      le profil au format des outils ITM : np, xi, z0 ... z_np (m)\n"
    "  --modele NOM       un modele de carte (itm, hata-urbain...) : son affaiblissement\n"
    "                     et sa puissance, ceux de la ligne de points, dans le titre et\n"
    "                     en trois lignes de plus (modele, modele_dB,\n"
    "                     puissance_modele_dBm) ; --arriere et les parametres ITM comme\n"
    "                     carte\n";

const std::string& profileHelp() {
  static const std::string help = std::string(kProfileHelp) + kTerrainOptionsHelp + kItmHelp;
  return help;
}

namespace {

constexpr double kMetresPerKm = 1000;

// A figure as points shows it: a model may have no value.
std::string shownFigure(float value) { return std::isfinite(value) ? figure(value) : "indefini"; }

int usage(const std::string& message) { return usageError("couverture", message, kProfileHelp); }

// What the command line asks for.
struct ProfileCall {
  Arguments a;
  TerrainOptions terrain;
  // --modele, when given (deygout is the picture's own): the model whose
  // figures are added; --arriere's rule and the ITM parameters.
  bool modelled = false;
  BudgetChoices choices;
  TerrainModel model = TerrainModel::None;
  itm::Parameters itm;
  TypedMobile mobile;
  std::int64_t antennaNumber = 1;
  std::string antennasPath, mobileText, antennaName;
};

// --modele, --arriere and the ITM options, as carte reads them (profil
// always has its ground).
bool readModel(const Arguments& a, ProfileCall& call, std::string& problem) {
  if (!choicesOption(a, call.choices, problem, &call.model, true)) return false;
  call.modelled = a.values.count("--arriere") ||
                  (a.values.count("--modele") && call.model != TerrainModel::Deygout);
  for (const std::string& name : itmOptionNames())
    if (a.values.count(name) && call.model != TerrainModel::Itm) {
      problem = name + " ne sert qu'avec --modele itm";
      return false;
    }
  return itmOptions(a, call.itm, problem);
}

// The call read and checked; a usage error's status otherwise.
std::optional<int> readCall(const std::vector<std::string>& arguments, ProfileCall& call) {
  std::vector<std::string> args = arguments;
  std::vector<std::string> dems;
  if (!takeTerrain(args, dems)) return usage("--terrain attend une valeur");
  std::string problem;
  std::vector<std::string> valued{"-o", "--mobile", "--antenne", "--csv", "--pfl", "--modele",
                                  "--arriere"};
  for (const std::string& name : terrainValueOptions()) valued.push_back(name);
  for (const std::string& name : itmOptionNames()) valued.push_back(name);
  const std::optional<Arguments> a = parse(args, valued, terrainFlags(), problem);
  if (!a) return usage(problem);
  if (a->positional.size() != 1) return usage("un fichier ANTENNES attendu");
  if (dems.empty()) return usage("un modele numerique de terrain --terrain MNT attendu");
  if (!a->values.count("-o")) return usage("une sortie -o PROFIL.svg attendue");
  if (!a->values.count("--mobile")) return usage("un mobile --mobile X,Y,Z attendu");
  const std::optional<TypedMobile> typedMobile = readMobileOption(a->values.at("--mobile"));
  if (!typedMobile)
    return usage("--mobile : X,Y,Z attendu, " + guillemets(a->values.at("--mobile")) + " lu");
  if (!readTerrainOptions(*a, dems, call.terrain, problem) || !readModel(*a, call, problem))
    return usage(problem);
  if (a->values.count("--antenne")) {
    const std::optional<std::int64_t> n = wholeInteger(a->values.at("--antenne"));
    if (!n || *n < 1) return usage("--antenne : numero de ligne d'antenne (1, 2...) attendu");
    call.antennaNumber = *n;
  }
  call.a = *a;
  call.mobile = *typedMobile;
  call.antennasPath = a->positional[0];
  call.mobileText = a->values.at("--mobile");
  call.antennaName = "antenne " + std::to_string(call.antennaNumber);
  return std::nullopt;
}

// The picture, and the table and the profile when asked for.
struct ProfileOutputs {
  std::unique_ptr<OutputFile> svg, csv, pfl;
  std::vector<OutputFile*> all() const {
    std::vector<OutputFile*> files;
    for (OutputFile* file : {svg.get(), csv.get(), pfl.get()})
      if (file) files.push_back(file);
    return files;
  }
};

// No output onto an input, nor two outputs onto one file; then every
// destination opened before the work.  A status when one fails.
std::optional<int> openOutputs(const ProfileCall& call, ProfileOutputs& outputs, std::ostream& err) {
  const std::map<std::string, std::string>& values = call.a.values;
  OutputPlan plan;
  plan.reads(call.antennasPath);
  for (const std::string& dem : call.terrain.dems) planReadsDem(plan, dem);
  plan.writes(values.at("-o"), "-o");
  for (const char* name : {"--csv", "--pfl"})
    if (values.count(name)) plan.writes(values.at(name), name);
  if (const std::optional<std::string> clash = plan.clash()) return usage(*clash);
  outputs.svg = std::make_unique<OutputFile>(values.at("-o"));
  if (values.count("--csv")) outputs.csv = std::make_unique<OutputFile>(values.at("--csv"));
  if (values.count("--pfl")) outputs.pfl = std::make_unique<OutputFile>(values.at("--pfl"));
  for (const OutputFile* file : outputs.all())
    if (!file->opened()) {
      err << "couverture: " << file->path() << ": ecriture impossible : " << file->reason() << '\n';
      return 1;
    }
  return std::nullopt;
}

// The path's two sites named for the messages, the antenna's name after
// its article ("l'", "le site de l'").
std::vector<NamedPoint> pathSites(const ProfileCall& call, const PathRequest& request,
                                  const SiteSource& mobileSource, const std::string& article) {
  const FramePoint antennaAt{request.site.antenna.position.x, request.site.antenna.position.y};
  const FramePoint mobileAt{request.mobile.position.x, request.mobile.position.y};
  return {{article + call.antennaName, antennaAt, &request.site.source},
          {"le mobile", mobileAt, &mobileSource}};
}

// The call's antenna and mobile in the frame, checked within range; a
// status otherwise.
std::optional<int> readSites(const ProfileCall& call, SiteFrame& sites, PathRequest& request,
                             SiteSource& mobileSource, std::ostream& err) {
  const std::optional<std::vector<SiteAntenna>> antennas =
      readAntennas(call.antennasPath, err, PathLossModel::FreeSpace, &sites);
  if (!antennas) return 1;
  if (call.antennaNumber > static_cast<std::int64_t>(antennas->size())) {
    err << "couverture: " << call.antennasPath << ": antenne " << call.antennaNumber << " demandee, "
        << antennas->size() << " lues\n";
    return 1;
  }
  request.site = (*antennas)[static_cast<std::size_t>(call.antennaNumber - 1)];
  const TypedMobile& typed = call.mobile;
  std::string problem;
  const std::optional<FramePoint> mobilePoint = sites(typed.x, typed.y, problem);
  mobileSource = SiteSource{"--mobile", shownText(call.mobileText), sites.swapped(typed.x, typed.y)};
  if (!mobilePoint)
    return usage("--mobile : " + problem + ", " + guillemets(mobileSource.typed) + " lu" +
                 swappedHint(mobileSource.swapped));
  request.mobile.set(Vector3(static_cast<float>(mobilePoint->x), static_cast<float>(mobilePoint->y),
                             static_cast<float>(typed.z)),
                     0, 0);
  if (!withinRange(pathSites(call, request, mobileSource, "l'"), err)) return 2;
  return std::nullopt;
}

// Why the path has no report, on err.
void sayFailure(const PathFailure& failure, const Ground& ground, std::ostream& err) {
  if (failure.kind == PathFailure::Kind::Layout) {
    err << "couverture: --pas-profil : " << failure.problem << '\n';
    return;
  }
  err << "couverture: MNT " << guillemets(ground.dem.name()) << " : le trajet passe par un vide a "
      << format("%.3f", failure.voidAtM / kMetresPerKm) << " km de l'antenne : profil indefini\n";
}

// Every output written, and whole before any takes its name.
int writeOutputs(const PathReport& report, const ProfileCall& call, const ProfileModel* model,
                 ProfileOutputs& outputs, std::ostream& err) {
  writeProfileSvg(outputs.svg->stream(), report, call.antennaName, model);
  if (outputs.csv) writeProfileCsv(outputs.csv->stream(), report);
  if (outputs.pfl) writeProfilePfl(outputs.pfl->stream(), report);
  const CommitFailure failure = commitTogether(outputs.all());
  if (failure.failed) {
    err << "couverture: " << failure.failed->path()
        << ": ecriture impossible : " << failure.failed->reason() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

ProfileModel pathModel(const Ground& ground, const SiteAntenna& site, const Mobile& mobile,
                       const BudgetChoices& choices, TerrainModel model,
                       const itm::Parameters* itm) {
  // As points works its row: the antenna prepared for the model, the
  // profile read.
  const GroundAntenna antenna =
      groundAntenna(site, ground, model == TerrainModel::Itm ? itm : nullptr);
  PairRequest request;
  request.choices = choices;
  request.model = model;
  request.profile = true;
  std::vector<double> buffer;
  const GroundPair pair = groundPair(ground, antenna, mobile, request, buffer);
  const std::string name = model == TerrainModel::None ? std::string(modelName(choices.model))
                                                       : std::string(terrainModelName(model));
  return {name, pair.budget.propagation, pair.budget.power};
}

int runProfile(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  ProfileCall call;
  if (const std::optional<int> status = readCall(arguments, call)) return *status;
  if (!groundReady(call.terrain, err)) return 1;
  std::string problem;
  std::optional<SiteFrame> sites = siteFrame(call.terrain, problem);
  if (!sites) return usage(problem);
  ProfileOutputs outputs;
  if (const std::optional<int> status = openOutputs(call, outputs, err)) return *status;
  PathRequest request;
  SiteSource mobileSource;
  if (const std::optional<int> status = readSites(call, *sites, request, mobileSource, err)) return *status;
  const std::vector<NamedPoint> named = pathSites(call, request, mobileSource, "le site de l'");
  const std::optional<Ground> ground = loadGround(call.terrain, *sites->frame(), boxOf(named), named, err);
  if (!ground) return 1;
  request.ground = &*ground;
  PathFailure failure;
  const std::optional<PathReport> report = pathReport(request, failure);
  if (!report) {
    sayFailure(failure, *ground, err);
    return 1;
  }
  std::optional<ProfileModel> model;
  if (call.modelled)
    model = pathModel(*ground, request.site, request.mobile, call.choices, call.model, &call.itm);
  if (writeOutputs(*report, call, model ? &*model : nullptr, outputs, err) != 0) return 1;
  writeProfileFigures(out, *report);
  if (model)
    out << "modele " << model->name << '\n'
        << "modele_dB " << shownFigure(model->lossDb) << '\n'
        << "puissance_modele_dBm " << shownFigure(model->powerDbm) << '\n';
  return 0;
}

}  // namespace liaison
