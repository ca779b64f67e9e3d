/*
 * Works the terrain profile between one antenna of the file and a typed mobile, then writes it as
 * a picture and, on request, as a table and a profile file. runProfile sets the order: frame,
 * outputs opened, sites read, ground loaded, report computed, files committed, and last the
 * figures on out. PathRequest gathers the antenna, the mobile and a pointer to the ground for
 * pathReport. The steps that can stop the run return a status: faults of the call leave their
 * reason through fault, the others write theirs to err.
 */
#include "session/profile_run.h"

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "console/command_line.h"
#include "console/format.h"
#include "console/guillemets.h"
#include "coverage/path_report.h"
#include "ground/ground_library.h"
#include "outputs/profil_csv.h"
#include "outputs/profil_figures.h"
#include "outputs/profil_pfl.h"
#include "outputs/profil_svg.h"
#include "platform/output_file.h"
#include "platform/output_plan.h"
#include "session/path_model.h"
#include "sites/inputs.h"
#include "sites/message_text.h"
#include "terrain/frame.h"

namespace liaison {

namespace {

constexpr double kMetresPerKm = 1000;

// A figure as points shows it: a model may have no value.
std::string shownFigure(float value) { return std::isfinite(value) ? figure(value) : "indefini"; }

// A fault of the call: its reason kept for the command's usage.
int fault(const ProfileCall& call, const std::string& reason) {
  // callFault is optional: when null the reason is dropped and the status stays the same.
  if (call.callFault) *call.callFault = reason;
  return kUsageStatus;
}

// The picture, and the table and the profile when asked for.
struct ProfileOutputs {
  // After openOutputs svg is set, while csv and pfl stay null unless their path was given. The
  // struct owns the files; the pointers from all() are borrowed and last no longer than it.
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
  // The inputs and outputs are all declared before the first OutputFile is made, so a clash is
  // found while no destination has been opened.
  OutputPlan plan;
  plan.reads(call.antennasPath);
  for (const std::string& dem : call.terrain.dems) planReadsDem(plan, dem);
  plan.writes(call.svgPath, "-o");
  if (!call.csvPath.empty()) plan.writes(call.csvPath, "--csv");
  if (!call.pflPath.empty()) plan.writes(call.pflPath, "--pfl");
  if (const std::optional<std::string> clash = plan.clash()) return fault(call, *clash);
  outputs.svg = std::make_unique<OutputFile>(call.svgPath);
  if (!call.csvPath.empty()) outputs.csv = std::make_unique<OutputFile>(call.csvPath);
  if (!call.pflPath.empty()) outputs.pfl = std::make_unique<OutputFile>(call.pflPath);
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
  // The result keeps the addresses of request's source and of mobileSource, so both must outlive
  // it.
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
  // The number counts from 1 and the caller must give at least 1: with 2 antennas read, 2 picks
  // index 1 and 3 is refused.
  if (call.antennaNumber > static_cast<std::int64_t>(antennas->size())) {
    err << "couverture: " << call.antennasPath << ": antenne " << call.antennaNumber << " demandee, "
        << antennas->size() << " lues\n";
    return 1;
  }
  request.site = (*antennas)[static_cast<std::size_t>(call.antennaNumber - 1)];
  const TypedMobile& typed = call.mobile;
  std::string problem;
  const std::optional<FramePoint> mobilePoint = sites(typed.x, typed.y, problem);
  // Filled before the conversion is tested, since the fault's message quotes the typed text and
  // the swapped hint. It is also what the named mobile points to later on.
  mobileSource = SiteSource{"--mobile", shownText(call.mobileText), sites.swapped(typed.x, typed.y)};
  if (!mobilePoint)
    return fault(call, "--mobile : " + problem + ", " + guillemets(mobileSource.typed) + " lu" +
                           swappedHint(mobileSource.swapped));
  // The mobile has zero gain and zero loss here, so the model's power printed at the end includes
  // neither.
  request.mobile.set(Vector3(static_cast<float>(mobilePoint->x), static_cast<float>(mobilePoint->y),
                             static_cast<float>(typed.z)),
                     0, 0);
  if (!withinRange(pathSites(call, request, mobileSource, "l'"), err)) return 2;
  return std::nullopt;
}

// Why the path has no report, on err.
void sayFailure(const PathFailure& failure, const Ground& ground, std::ostream& err) {
  // A Layout failure brings its own text. Otherwise the path crosses a void, whose distance is
  // turned from metres to kilometres: 12345 m reads 12.345 km.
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
  // The streams are filled first and committed together, so a failure found at the commit names
  // the file concerned and gives status 1.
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

int runProfile(const ProfileCall& call, std::ostream& out, std::ostream& err) {
  if (!groundReady(call.terrain, err)) return 1;
  std::string problem;
  std::optional<SiteFrame> sites = siteFrame(call.terrain, problem);
  if (!sites) return fault(call, problem);
  ProfileOutputs outputs;
  if (const std::optional<int> status = openOutputs(call, outputs, err)) return *status;
  PathRequest request;
  SiteSource mobileSource;
  if (const std::optional<int> status = readSites(call, *sites, request, mobileSource, err)) return *status;
  // The same two points as in readSites, named with another article for the messages of
  // loadGround; boxOf takes from them the area to load.
  const std::vector<NamedPoint> named = pathSites(call, request, mobileSource, "le site de l'");
  const std::optional<Ground> ground = loadGround(call.terrain, *sites->frame(), boxOf(named), named, err);
  if (!ground) return 1;
  // request borrows the ground, which therefore has to stay alive until pathReport is done.
  request.ground = &*ground;
  PathFailure failure;
  const std::optional<PathReport> report = pathReport(request, failure);
  if (!report) {
    sayFailure(failure, *ground, err);
    return 1;
  }
  // Left empty unless asked for: writeOutputs then gets a null model and no model lines are
  // printed.
  std::optional<ProfileModel> model;
  if (call.modelled)
    model = pathModel(*ground, request.site, request.mobile, call.choices, call.model, &call.itm);
  // The figures go to out after the files are committed, so a run that fails to write them prints
  // no figures.
  if (writeOutputs(*report, call, model ? &*model : nullptr, outputs, err) != 0) return 1;
  writeProfileFigures(out, *report);
  if (model)
    out << "modele " << model->name << '\n'
        << "modele_dB " << shownFigure(model->lossDb) << '\n'
        << "puissance_modele_dBm " << shownFigure(model->powerDbm) << '\n';
  return 0;
}

}  // namespace liaison
