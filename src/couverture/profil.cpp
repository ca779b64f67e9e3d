#include "couverture/profil.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <ostream>

#include "console/command_line.h"
#include "console/decimal.h"
#include "console/format.h"
#include "couverture/arguments.h"
#include "sites/coordinates_text.h"
#include "coverage/ground_link.h"
#include "sites/inputs.h"
#include "sites/message_text.h"
#include "outputs/profil_svg.h"
#include "couverture/terrain_options.h"
#include "ground/ground_library.h"
#include "link/link_budget.h"
#include "platform/output_file.h"
#include "platform/output_plan.h"
#include "terrain/dem.h"
#include "terrain/deygout.h"
#include "terrain/frame.h"
#include "terrain/geometry.h"
#include "terrain/profile.h"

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
    "  --pfl FICHIER      le profil au format des outils ITM : np, xi, z0 ... z_np (m)\n";

const std::string& profileHelp() {
  static const std::string help = std::string(kProfileHelp) + kTerrainOptionsHelp;
  return help;
}

namespace {

constexpr double kMetresPerKm = 1000;

int usage(const std::string& message) { return usageError("couverture", message, kProfileHelp); }

void writeCsv(std::ostream& out, const PathProfile& path, double wavelength) {
  out << "distance_km,sol_m,courbure_m,rayon_m,fresnel_m\n";
  const double length = static_cast<double>(path.intervals) * path.spacingM;
  for (std::int64_t i = 0; i <= path.intervals; ++i) {
    const double d1 = static_cast<double>(i) * path.spacingM;
    const double d2 = length - d1;
    const double radius = i == 0 || i == path.intervals ? 0 : fresnelRadiusM(d1, d2, wavelength);
    out << shortest(static_cast<float>(d1 / kMetresPerKm)) << ','
        << shortest(static_cast<float>(path.ground[i])) << ','
        << shortest(static_cast<float>(bulgeM(d1, d2, path.k))) << ','
        << shortest(static_cast<float>(rayHeightM(path, i))) << ','
        << shortest(static_cast<float>(radius)) << '\n';
  }
}

void writePfl(std::ostream& out, const PathProfile& path) {
  out << path.intervals << ", " << shortest(static_cast<float>(path.spacingM));
  for (std::int64_t i = 0; i <= path.intervals; ++i)
    out << ", " << shortest(static_cast<float>(path.ground[i]));
  out << '\n';
}

}  // namespace

int runProfile(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  std::vector<std::string> args = arguments;
  std::vector<std::string> dems;
  if (!takeTerrain(args, dems)) return usage("--terrain attend une valeur");
  std::string problem;
  std::vector<std::string> valued{"-o", "--mobile", "--antenne", "--csv", "--pfl"};
  for (const std::string& name : terrainValueOptions()) valued.push_back(name);
  const std::optional<Arguments> a = parse(args, valued, terrainFlags(), problem);
  if (!a) return usage(problem);
  if (a->positional.size() != 1) return usage("un fichier ANTENNES attendu");
  if (dems.empty()) return usage("un modele numerique de terrain --terrain MNT attendu");
  if (!a->values.count("-o")) return usage("une sortie -o PROFIL.svg attendue");
  if (!a->values.count("--mobile")) return usage("un mobile --mobile X,Y,Z attendu");
  const std::optional<TypedMobile> typedMobile = readMobileOption(a->values.at("--mobile"));
  if (!typedMobile) return usage("--mobile : X,Y,Z attendu, « " + a->values.at("--mobile") + " » lu");
  TerrainOptions terrain;
  if (!readTerrainOptions(*a, dems, terrain, problem)) return usage(problem);
  std::int64_t antennaNumber = 1;
  if (a->values.count("--antenne")) {
    const std::optional<std::int64_t> n = wholeInteger(a->values.at("--antenne"));
    if (!n || *n < 1) return usage("--antenne : numero de ligne d'antenne (1, 2...) attendu");
    antennaNumber = *n;
  }
  if (!groundReady(terrain, err)) return 1;
  std::optional<SiteFrame> sites = siteFrame(terrain, problem);
  if (!sites) return usage(problem);

  const std::string& antennasPath = a->positional[0];
  // No output onto an input, nor two outputs onto one file.
  OutputPlan plan;
  plan.reads(antennasPath);
  for (const std::string& dem : dems) planReadsDem(plan, dem);
  plan.writes(a->values.at("-o"), "-o");
  for (const char* name : {"--csv", "--pfl"})
    if (a->values.count(name)) plan.writes(a->values.at(name), name);
  if (const std::optional<std::string> clash = plan.clash()) return usage(*clash);
  // Every destination opened before the work.
  OutputFile svg(a->values.at("-o"));
  std::unique_ptr<OutputFile> csv, pfl;
  if (a->values.count("--csv")) csv = std::make_unique<OutputFile>(a->values.at("--csv"));
  if (a->values.count("--pfl")) pfl = std::make_unique<OutputFile>(a->values.at("--pfl"));
  for (const OutputFile* file : {&svg, csv.get(), pfl.get()})
    if (file && !file->opened()) {
      err << "couverture: " << file->path() << ": ecriture impossible : " << file->reason() << '\n';
      return 1;
    }

  const std::optional<std::vector<SiteAntenna>> antennas =
      readAntennas(antennasPath, err, PathLossModel::FreeSpace, &*sites);
  if (!antennas) return 1;
  if (antennaNumber > static_cast<std::int64_t>(antennas->size())) {
    err << "couverture: " << antennasPath << ": antenne " << antennaNumber << " demandee, "
        << antennas->size() << " lues\n";
    return 1;
  }
  const SiteAntenna& site = (*antennas)[static_cast<std::size_t>(antennaNumber - 1)];
  const std::string antennaName = "antenne " + std::to_string(antennaNumber);
  const std::string& mobileText = a->values.at("--mobile");
  const std::optional<FramePoint> mobilePoint = (*sites)(typedMobile->x, typedMobile->y, problem);
  if (!mobilePoint)
    return usage("--mobile : " + problem + ", « " + shownText(mobileText) + " » lu" +
                 (sites->longitudeFirst(typedMobile->x, typedMobile->y) ? kSwappedHint : ""));
  const SiteSource mobileSource{"--mobile", shownText(mobileText),
                                sites->swapped(typedMobile->x, typedMobile->y)};
  Mobile mobile;
  mobile.set(Vector3(static_cast<float>(mobilePoint->x), static_cast<float>(mobilePoint->y),
                     static_cast<float>(typedMobile->z)),
             0, 0);
  const FramePoint antennaPoint{site.antenna.position.x, site.antenna.position.y};
  const FramePoint mobileAt{mobile.position.x, mobile.position.y};
  if (!withinRange({{"l'" + antennaName, antennaPoint, &site.source},
                    {"le mobile", mobileAt, &mobileSource}},
                   err))
    return 2;
  const FrameBox box{std::min(antennaPoint.x, mobileAt.x), std::max(antennaPoint.x, mobileAt.x),
                     std::min(antennaPoint.y, mobileAt.y), std::max(antennaPoint.y, mobileAt.y)};
  const std::optional<Ground> ground =
      loadGround(terrain, *sites->frame(), box,
                 {{"le site de l'" + antennaName, antennaPoint, &site.source},
                  {"le mobile", mobileAt, &mobileSource}},
                 err);
  if (!ground) return 1;
  const std::optional<ProfileLayout> layout = pairLayout(*ground, site.antenna, mobileAt, problem);
  if (!layout) {
    err << "couverture: --pas-profil : " << problem << '\n';
    return 1;
  }

  // The budget: liaison's, on the offset whose z is the vertical offset
  // over the bulge, the antenna at z = 0; then Deygout's diffraction.
  const GroundAntenna antenna = groundAntenna(site, *ground);
  std::vector<double> heights(static_cast<std::size_t>(layout->intervals + 1));
  PairRequest request;
  request.profile = true;
  const GroundPair direct = groundPair(*ground, antenna, mobile, request, heights);
  request.model = TerrainModel::Deygout;
  const GroundPair withEdges = groundPair(*ground, antenna, mobile, request, heights);
  if (!withEdges.profiled) {
    const std::int64_t voidAt = fillProfile(ground->region, antennaPoint, mobileAt, *layout, heights.data());
    err << "couverture: MNT « " << ground->dem.name() << " » : le trajet passe par un vide a "
        << format("%.3f", static_cast<double>(std::max<std::int64_t>(voidAt, 0)) * layout->spacingM / kMetresPerKm)
        << " km de l'antenne : profil indefini\n";
    return 1;
  }
  const LinkBudget& budget = direct.budget;
  const double antennaZ = antenna.heightM;
  const double mobileZ = double{mobile.position.z} * kMetresPerKm;
  const double groundA = antenna.groundM, groundM = direct.groundMobileM;
  const PathProfile path{heights.data(), layout->intervals, layout->spacingM, groundA + antennaZ,
                         groundM + mobileZ, terrain.k};
  const DeygoutEdges& edges = withEdges.edges;
  const double frequency = site.antenna.frequency;
  const float diffraction = static_cast<float>(edges.lossDb);
  const float withDiffraction = withEdges.budget.power;
  const double k = terrain.k;

  ProfileDrawing drawing;
  drawing.path = path;
  drawing.wavelengthM = wavelengthM(frequency);
  drawing.edges = edges;
  drawing.title = "Profil : " + antennaName + " - mobile, " + figure(budget.distance) +
                  " km, espace libre " + figure(budget.propagation) + " dB, Deygout " +
                  figure(diffraction) + " dB, puissance " + figure(withDiffraction) + " dBm";
  const std::string fresnelText = std::isfinite(direct.fresnel) ? format("%.2f", direct.fresnel) : "indefini";
  drawing.subtitle = format("%s, fresnel %s, sol %.1f m et %.1f m, antenne %s m, mobile %s m, "
                            "k = %s, %s MHz, %lld points de %.1f m",
                            direct.lineOfSight ? "en visibilite" : "sans visibilite", fresnelText.c_str(),
                            groundA, groundM, shortest(static_cast<float>(antennaZ)).c_str(),
                            shortest(static_cast<float>(mobileZ)).c_str(),
                            k == kStandardK ? "4/3" : format("%g", k).c_str(),
                            shortest(site.antenna.frequency).c_str(),
                            static_cast<long long>(layout->intervals + 1), layout->spacingM);

  writeProfileSvg(svg.stream(), drawing);
  if (csv) writeCsv(csv->stream(), path, drawing.wavelengthM);
  if (pfl) writePfl(pfl->stream(), path);
  // Every output whole before any takes its name.
  std::vector<OutputFile*> files{&svg};
  for (OutputFile* file : {csv.get(), pfl.get()})
    if (file) files.push_back(file);
  const CommitFailure failure = commitTogether(files);
  if (failure.failed) {
    err << "couverture: " << failure.failed->path()
        << ": ecriture impossible : " << failure.failed->reason() << '\n';
    return 1;
  }

  out << "sol_antenne_m " << shortest(static_cast<float>(groundA)) << '\n'
      << "sol_mobile_m " << shortest(static_cast<float>(groundM)) << '\n'
      << "decalage_vertical_km " << shortest(direct.offsetKm) << '\n'
      << "visibilite " << (direct.lineOfSight ? "oui" : "non") << '\n'
      << "fresnel " << fresnelText << '\n'
      << "affaiblissement_horizontal_dB " << figure(budget.horizontal) << '\n'
      << "affaiblissement_vertical_dB " << figure(budget.vertical) << '\n'
      << "distance_km " << figure(budget.distance) << '\n'
      << "distance_sol_km " << figure(static_cast<float>(layout->lengthM / kMetresPerKm)) << '\n'
      << "espace_libre_dB " << figure(budget.propagation) << '\n'
      << "deygout_dB " << figure(diffraction) << '\n'
      << "puissance_dBm " << figure(budget.power) << '\n'
      << "puissance_deygout_dBm " << figure(withDiffraction) << '\n';
  return 0;
}

}  // namespace liaison
