#include "couverture/carte.h"

#include <cmath>
#include <cstdio>
#include <future>
#include <limits>
#include <memory>
#include <system_error>
#include <ostream>
#include <vector>

#include "console/command_line.h"
#include "console/format.h"
#include "coverage/classes.h"
#include "outputs/aeqd_corners.h"
#include "outputs/contour.h"
#include "outputs/geotiff.h"
#include "coverage/ground_rows.h"
#include "outputs/hillshade.h"
#include "couverture/itm_options.h"
#include "outputs/key_png.h"
#include "outputs/kml.h"
#include "outputs/csv.h"
#include "outputs/map_svg.h"
#include "sites/message_text.h"
#include "outputs/png_raster.h"
#include "couverture/progress.h"
#include "couverture/points.h"
#include "coverage/row_pipeline.h"
#include "outputs/scratch_file.h"
#include "sites/validity.h"
#include "platform/output_file.h"
#include "platform/output_plan.h"

namespace liaison {

namespace {

constexpr std::size_t kMostAntennas = 65535;  // a cell's best antenna is kept in 16 bits

// What the summary needs, gathered row by row.
struct Tally {
  std::uint64_t cells = 0;
  std::uint64_t undefined = 0;
  std::uint64_t covered = 0;
  std::vector<std::uint64_t> coveredBy;  // per antenna, as best server
  float lowest = std::numeric_limits<float>::infinity();
  float highest = -std::numeric_limits<float>::infinity();
};

// What the summary says of the ground, when there is one.
struct GroundSummary {
  bool shown = false;
  bool visibility = false;
  std::uint64_t voidCells = 0;   // undefined cells with a void on a path
  std::uint64_t modelCells = 0;  // undefined cells where the model gave no value
  std::string model;             // "itm" when it counts
  std::string parameters;        // the ITM line, under itm
  const UndefinedPaths* paths = nullptr;  // the pairs without a value, by antenna
};

// Under the undefined cells, the pairs without a value by antenna and
// reason, and the cells that took another antenna's value: nothing when
// every pair has one.
void writeUndefinedPairs(std::ostream& out, const UndefinedPaths& paths) {
  const std::vector<UndefinedCounts>& byAntenna = paths.byAntenna();
  for (std::size_t a = 0; a < byAntenna.size(); ++a)
    for (std::size_t reason = 0; reason <= UndefinedCounts::kReasons; ++reason) {
      const std::uint64_t n =
          reason == 0 ? byAntenna[a].voids : byAntenna[a].itmReasons[reason - 1];
      if (n > 0)
        out << "  antenne " << a + 1 << " : " << counted(n, "trajet", "trajets")
            << " sans valeur (" << undefinedReason(reason) << ")\n";
    }
  if (paths.servedWithout() > 0)
    out << "  " << counted(paths.servedWithout(), "cellule", "cellules")
        << " au meilleur serveur choisi sans "
        << (paths.all().total() == 1 ? "ce trajet" : "ces trajets") << '\n';
}

void writeSummary(std::ostream& out, const Grid& grid, const Tally& tally, double threshold,
                  const GroundSummary& ground) {
  const double cellArea = grid.step * grid.step;
  auto share = [&](std::uint64_t n) {
    // No cell has no area, even where a cell's own is beyond a double.
    const double area = n == 0 ? 0 : static_cast<double>(n) * cellArea;
    return counted(n, "cellule", "cellules") +
           format(" (%.2f %%), ", 100.0 * static_cast<double>(n) / static_cast<double>(tally.cells)) +
           (std::isfinite(area) ? format("%.2f km2", area) : std::string("surface indefinie"));
  };
  out << format("Grille : %u x %u cellules de %g km (", grid.width, grid.height, grid.step)
      << counted(tally.cells, "cellule", "cellules") << ")\n";
  out << "Cellules indefinies : " << tally.undefined;
  if (ground.shown) {
    out << " (dont " << ground.voidCells << " sur un vide du modele de terrain";
    if (!ground.model.empty())
      out << ", " << ground.modelCells << " sans valeur du modele " << ground.model;
    out << ')';
  }
  out << '\n';
  if (ground.paths) writeUndefinedPairs(out, *ground.paths);
  if (!ground.parameters.empty()) out << ground.parameters << '\n';
  if (ground.visibility) {
    out << "Visibilite : " << share(tally.covered) << " en vue d'au moins une antenne\n";
    for (std::size_t a = 0; a < tally.coveredBy.size(); ++a)
      out << "  antenne " << a + 1 << " : " << share(tally.coveredBy[a]) << '\n';
    return;
  }
  if (tally.undefined == tally.cells)
    out << "Puissance : indefinie dans toutes les cellules\n";
  else
    out << format("Puissance : de %.2f a %.2f dBm\n", double{tally.lowest}, double{tally.highest});
  out << "Seuil " << format("%g", threshold) << " dBm : " << share(tally.covered) << '\n';
  for (std::size_t a = 0; a < tally.coveredBy.size(); ++a)
    out << "  antenne " << a + 1 << " : " << share(tally.coveredBy[a]) << '\n';
}

// The classes a line-of-sight map draws: seen in a green of the power
// scale, hidden in a grey, undefined as on every map.
constexpr int kSeenClass = 6;
constexpr int kHiddenClass = 2;

// The box of the cells' centres.
Zone cellCentres(const Grid& grid) {
  return {double{grid.x.front()}, double{grid.x.back()}, double{grid.y(grid.height - 1)},
          double{grid.y(0)}};
}

}  // namespace

int drawMap(const std::string& antennasPath, const MapOptions& options, std::ostream& out,
            std::ostream& err) {
  // A model without a value at the mobile's height would leave every
  // cell undefined.
  if (const auto problem = heightWithoutValue(options.choices.model, Parameter::MobileHeight,
                                              double{options.mobile.z} * 1000)) {
    err << "couverture: --z : " << *problem << " ; --z est en km (0.0015 pour 1.5 m)\n";
    return kUsageStatus;
  }
  const HeightDomain* heights = terrainHeights(options.terrainModel);
  if (heights)
    if (const auto problem = outsideDomain(*heights, "du mobile", double{options.mobile.z} * 1000)) {
      err << "couverture: --z : " << *problem << " ; --z est en km (0.0015 pour 1.5 m)\n";
      return kUsageStatus;
    }
  std::string reason;
  // Sites in the earth's coordinates are converted line by line.
  std::optional<SiteFrame> sites;
  if (options.terrain.earth()) {
    sites = siteFrame(options.terrain, reason);
    if (!sites) {
      err << "couverture: " << reason << '\n';
      return kUsageStatus;
    }
  }
  const std::optional<std::vector<SiteAntenna>> antennas =
      readAntennas(antennasPath, err, options.choices.model, sites ? &*sites : nullptr, heights);
  if (!antennas) return 1;
  if (antennas->size() > kMostAntennas) {
    err << "couverture: " << antennasPath << ": " << kMostAntennas << " antennes au plus\n";
    return 1;
  }
  const Zone zone = options.zone.value_or(defaultZone(*antennas));
  const double step = options.step.value_or((zone.xMax - zone.xMin) / 1000);
  const std::optional<Grid> grid = makeGrid(zone, step, reason);
  if (!grid) {
    err << "couverture: " << reason << '\n';
    return kUsageStatus;
  }

  // The frame is exact only near its centre; the ground is read once, for
  // the zone and the sites.
  std::optional<Ground> ground;
  GroundMap groundMap;
  if (options.terrain.earth()) {
    std::vector<NamedPoint> named;
    for (std::size_t a = 0; a < antennas->size(); ++a)
      named.push_back({"le site de l'antenne " + std::to_string(a + 1),
                       {(*antennas)[a].antenna.position.x, (*antennas)[a].antenna.position.y},
                       &(*antennas)[a].source});
    std::vector<NamedPoint> reach = named;
    for (const Corner corner : {Corner::NorthWest, Corner::NorthEast, Corner::SouthWest, Corner::SouthEast}) {
      const bool west = corner == Corner::NorthWest || corner == Corner::SouthWest;
      const bool north = corner == Corner::NorthWest || corner == Corner::NorthEast;
      reach.push_back({std::string("le coin ") + cornerName(corner) + " de la zone",
                       {west ? zone.xMin : zone.xMax, north ? zone.yMax : zone.yMin}});
    }
    if (!withinRange(reach, err)) return kUsageStatus;
    if (options.terrain.terrain()) {
      // The cells' centres, the last row's and column's of which may pass
      // the zone by half a cell.
      const Zone cells = cellCentres(*grid);
      std::vector<NamedPoint> box = named;
      box.push_back({"", {cells.xMin, cells.yMin}});
      box.push_back({"", {cells.xMax, cells.yMax}});
      ground = loadGround(options.terrain, *sites->frame(), boxOf(box), named, err);
      if (!ground) return 1;
      groundMap.ground = &*ground;
      const itm::Parameters* itmRun =
          options.terrainModel == TerrainModel::Itm ? &options.itm : nullptr;
      for (const SiteAntenna& site : *antennas)
        groundMap.antennas.push_back(groundAntenna(site, *ground, itmRun));
      groundMap.request.choices = options.choices;
      groundMap.request.model = options.terrainModel;
      groundMap.request.profile = options.visibility;
      groundMap.request.sightOnly = options.visibility;
      groundMap.visibility = options.visibility;
      if (options.visibility || options.terrainModel != TerrainModel::None) {
        const std::optional<std::size_t> longest =
            longestProfile(*ground, *antennas, cellCentres(*grid), reason);
        if (!longest) {
          err << "couverture: --pas-profil : " << reason << '\n';
          return 1;
        }
        groundMap.longestProfile = *longest;
      }
    }
  }

  OutputPlan plan;
  plan.reads(antennasPath);
  for (const SiteAntenna& site : *antennas) plan.reads(site.patternFile);
  for (const std::string& dem : options.terrain.dems) planReadsDem(plan, dem);
  plan.writes(options.svg, "-o");
  if (!options.png.empty()) plan.writes(options.png, "--png");
  if (!options.grid.empty()) plan.writes(options.grid, "--grille");
  if (!options.geotiff.empty()) plan.writes(options.geotiff, "--geotiff");
  const KmlCompanions companions = kmlCompanions(options.kml);
  if (!options.kml.empty()) {
    plan.writes(options.kml, "--kml");
    plan.writes(companions.map, "--kml");
    plan.writes(companions.key, "--kml");
  }
  if (const std::optional<std::string> clash = plan.clash()) {
    err << "couverture: " << *clash << '\n';
    return kUsageStatus;
  }

  // Every destination opened before the work, so that one that cannot be
  // written fails at once; written in the order they take their names.
  std::vector<std::unique_ptr<OutputFile>> outputs;
  auto open = [&](const std::string& path) -> OutputFile* {
    if (path.empty()) return nullptr;
    outputs.push_back(std::make_unique<OutputFile>(path));
    return outputs.back().get();
  };
  OutputFile* const gridFile = open(options.grid);
  OutputFile* const tiffFile = open(options.geotiff);
  OutputFile* const kmlMapFile = options.kml.empty() ? nullptr : open(companions.map);
  OutputFile* const kmlKeyFile = options.kml.empty() ? nullptr : open(companions.key);
  OutputFile* const kmlFile = open(options.kml);
  OutputFile* const pngFile = open(options.png);
  OutputFile& svg = *open(options.svg);
  // A file that fails, named as its option names it: a picture of the KML
  // after the KML.
  const auto writeFailure = [&](const OutputFile& file) {
    std::string named = file.path() + ": ";
    if (&file == kmlMapFile) named = options.kml + ": son image " + file.path() + " : ";
    if (&file == kmlKeyFile) named = options.kml + ": sa legende " + file.path() + " : ";
    return "couverture: " + named + "ecriture impossible : " + file.reason() + "\n";
  };
  for (const std::unique_ptr<OutputFile>& file : outputs) {
    if (!file->opened()) {
      err << writeFailure(*file);
      return 1;
    }
  }

  const ScratchFile png = makeScratchFile();
  const ScratchFile contour = makeScratchFile();
  const ScratchFile overlay = kmlFile ? makeScratchFile() : ScratchFile();
  if (!png || !contour || (kmlFile && !overlay)) {
    err << "couverture: fichier temporaire impossible a creer\n";
    return 1;
  }
  // The relief's shading, on its own thread while the cells are computed
  // (it only reads the region of terrain, as the rows do, and the grid),
  // taken before the SVG is written; the future's end waits for it on
  // every way out.
  ScratchFile relief;
  std::string reliefReason;
  std::future<bool> shading;
  if (ground) {
    relief = makeScratchFile();
    if (!relief) {
      err << "couverture: fichier temporaire impossible a creer\n";
      return 1;
    }
    const auto shade = [&] {
      return writeHillshadePng(ground->region, *grid, relief.get(), reliefReason);
    };
    try {
      shading = std::async(std::launch::async, shade);
    } catch (const std::system_error&) {
      // No thread to spare: shaded on this one, when it is taken.
      shading = std::async(std::launch::deferred, shade);
    }
  }
  const CsvFormat csv{options.separator};
  std::vector<std::string> columns = {"x", "y", "antenne",
                                      options.visibility ? "visibilite" : "puissance_dBm"};
  const std::vector<std::string> choices = choiceColumns(options.choices, columns, options.terrainModel);
  if (gridFile) {
    CsvRow header(gridFile->stream(), csv);
    for (const std::string& name : columns) header.word(name);
  }
  const GeoPoint origin = sites && sites->frame() ? sites->frame()->origin() : GeoPoint{};
  std::unique_ptr<GeoTiffWriter> tiff;
  if (tiffFile)
    tiff = std::make_unique<GeoTiffWriter>(tiffFile->temporary(), *grid, origin.latitude,
                                           origin.longitude);
  std::unique_ptr<PngRaster> overlayRaster;
  if (kmlFile)
    overlayRaster = std::make_unique<PngRaster>(overlay.get(), grid->width, grid->height,
                                                BelowThreshold::Transparent);

  const Frame* const earth = sites ? sites->frame() : nullptr;
  const MapFrame frame = mapFrame(*grid, earth != nullptr);
  PngRaster raster(png.get(), grid->width, grid->height);
  ThresholdContour tracer(grid->width, [&](ContourPoint a, ContourPoint b) {
    const ContourPoint p = framed(frame, a);
    const ContourPoint q = framed(frame, b);
    std::fprintf(contour.get(), "M%.2f %.2fL%.2f %.2f", p.x, p.y, q.x, q.y);
  });
  Tally tally;
  tally.coveredBy.assign(antennas->size(), 0);
  GroundSummary groundSummary;
  groundSummary.shown = ground.has_value();
  groundSummary.visibility = options.visibility;
  std::vector<std::uint8_t> classes(grid->width);
  std::vector<std::uint8_t> covered(grid->width);
  std::vector<float> powers(tiff ? grid->width : 0);
  Progress progress(err, options.progressOnTerminal, grid->height);
  ValidityWarnings warnings(options.choices.model);
  ValidityWarnings* checking =
      options.choices.model == PathLossModel::FreeSpace ? nullptr : &warnings;
  // The grid's records a row at a time, its columns' x written once.
  CsvText gridRow(csv);
  std::vector<std::string> gridXs;
  if (gridFile)
    for (std::uint32_t i = 0; i < grid->width; ++i) gridXs.push_back(shortest(grid->x[i]));
  const RowTaker take = [&](std::uint32_t row, const Cell* cells) {
    const std::string y = shortest(grid->y(row));
    for (std::uint32_t i = 0; i < grid->width; ++i) {
      const Cell& cell = cells[i];
      if (options.visibility)
        classes[i] = static_cast<std::uint8_t>(cell.antenna == 0 ? kUndefinedClass
                                               : cell.power > 0  ? kSeenClass
                                                                 : kHiddenClass);
      else
        classes[i] = static_cast<std::uint8_t>(powerClass(cell.power, options.threshold));
      covered[i] = classes[i] >= kFirstCoveredClass;
      ++tally.cells;
      if (cell.antenna == 0) {
        ++tally.undefined;
        if (cell.undefined == static_cast<std::uint8_t>(PairUndefined::Void)) ++groundSummary.voidCells;
        if (cell.undefined == static_cast<std::uint8_t>(PairUndefined::Model)) ++groundSummary.modelCells;
      } else {
        tally.lowest = std::min(tally.lowest, cell.power);
        tally.highest = std::max(tally.highest, cell.power);
        if (covered[i]) {
          ++tally.covered;
          ++tally.coveredBy[cell.antenna - 1u];
        }
      }
      if (tiff) powers[i] = cell.antenna == 0 ? std::numeric_limits<float>::quiet_NaN() : cell.power;
      if (gridFile) {
        gridRow.number(gridXs[i]).number(y).number(std::to_string(cell.antenna));
        if (cell.antenna == 0)
          gridRow.word("indefini");
        else if (options.visibility)
          gridRow.word(cell.power > 0 ? "oui" : "non");
        else
          gridRow.number(shortest(cell.power));
        for (const std::string& choice : choices) gridRow.word(choice);
        gridRow.endRecord();
      }
    }
    if (gridFile) {
      gridFile->stream() << gridRow.text();
      gridRow.clear();
    }
    raster.writeRow(classes.data());
    if (overlayRaster) overlayRaster->writeRow(classes.data());
    if (tiff) tiff->writeRow(powers.data());
    tracer.addRow(covered.data());
    progress.update(row + 1u);
  };
  UndefinedPaths undefinedPaths;
  try {
    if (ground)
      computeGroundRows(groundMap, *grid, options.mobile, options.threads, take, checking,
                        undefinedPaths);
    else
      computeRows(*antennas, *grid, options.mobile, options.choices, options.threads, take,
                  checking);
  } catch (const std::system_error& error) {
    // No thread could start (a limit on threads or on memory); the
    // outputs' temporaries go with their destructors.
    progress.finish();
    err << "couverture: fil de calcul impossible a lancer (" << error.what()
        << "), essayer un --fils plus petit\n";
    return 1;
  }
  progress.finish();
  tracer.finish();
  warnings.print(err);
  // The model's warnings, once per kind; the undefined cells are counted
  // in the summary.
  undefinedPaths.printWarnings(err);
  if (!raster.finish() || std::fflush(png.get()) != 0 || std::fflush(contour.get()) != 0 ||
      std::ferror(contour.get()) || (overlayRaster && !overlayRaster->finish()) ||
      (overlay && std::fflush(overlay.get()) != 0)) {
    err << "couverture: ecriture du fichier temporaire impossible\n";
    return 1;
  }
  if (tiff && !tiff->finish()) {
    err << "couverture: " << tiffFile->path() << ": ecriture du GeoTIFF impossible\n";
    return 1;
  }

  MapText text;
  if (earth) text.earth = MapOnEarth{earth->origin(), lonLatCorners(*earth, overlayCorners(*grid))};
  text.title = (options.visibility ? "Visibilite : " : "Couverture : ") + antennasPath;
  if (!defaultChoices(options.choices, options.terrainModel))
    text.title += " (" + choicesText(options.choices, options.terrainModel) + ")";
  text.subtitle = format("seuil %g dBm, mobile a z = %s km, gain %s dB, perte %s dB, pas %s km",
                         options.threshold, shortest(options.mobile.z).c_str(),
                         shortest(options.mobile.gain).c_str(),
                         shortest(options.mobile.loss).c_str(),
                         format("%g", grid->step).c_str());
  if (options.visibility)
    text.subtitle = format("mobile a %s km du sol, pas %s km", shortest(options.mobile.z).c_str(),
                           format("%g", grid->step).c_str());
  if (ground) {
    text.subtitle += format(", terrain, k = %s",
                            options.terrain.k == kStandardK ? "4/3" : format("%g", options.terrain.k).c_str());
    if (options.terrainModel == TerrainModel::Itm) {
      groundSummary.model = "itm";
      groundSummary.parameters = itmSummary(options.itm);
      // Every parameter, on two lines split at the comma nearest the middle.
      const std::string& line = groundSummary.parameters;
      std::size_t split = line.find(", ", line.size() / 2);
      if (split == std::string::npos) split = line.size();
      text.subtitle += "\n" + line.substr(0, split);
      if (split < line.size()) text.subtitle += "\n" + line.substr(split + 2);
    }
  }
  if (shading.valid() && !shading.get()) {
    err << "couverture: " << reliefReason << '\n';
    return 1;
  }
  const MapKey key = options.visibility ? MapKey::Visibility : MapKey::Power;
  // Over the ground, the relief under translucent classes.
  if (!writeMapSvg(svg.stream(), text, *grid, options.threshold, *antennas, png.get(),
                   contour.get(), key, relief ? relief.get() : nullptr)) {
    err << "couverture: lecture du fichier temporaire impossible\n";
    return 1;
  }
  if (pngFile && !copyScratchFile(png.get(), pngFile->stream())) {
    err << "couverture: lecture du fichier temporaire impossible\n";
    return 1;
  }
  if (kmlFile) {
    const std::optional<std::array<LonLat, 4>> corners =
        sites && sites->frame() ? lonLatCorners(*sites->frame(), overlayCorners(*grid))
                                : std::nullopt;
    if (!corners || !copyScratchFile(overlay.get(), kmlMapFile->stream()) ||
        !writeKeyPng(kmlKeyFile->stream(), options.threshold)) {
      // A picture that could not be written is named with its reason.
      for (const OutputFile* file : {kmlMapFile, kmlKeyFile})
        if (file->reason() != "" && corners) {
          err << writeFailure(*file);
          return 1;
        }
      err << "couverture: " << options.kml << ": ecriture du KML impossible\n";
      return 1;
    }
    writeKml(kmlFile->stream(), {text.title, companions.map, companions.key, *corners});
  }
  // Every output whole before any takes its name.
  std::vector<OutputFile*> files;
  for (const std::unique_ptr<OutputFile>& file : outputs) files.push_back(file.get());
  const CommitFailure failure = commitTogether(files);
  if (failure.failed) {
    err << writeFailure(*failure.failed);
    if (!failure.replaced.empty()) {
      err << "couverture: sorties deja remplacees :";
      for (const OutputFile* file : failure.replaced) err << ' ' << file->path();
      err << '\n';
    }
    return 1;
  }
  if (ground) groundSummary.paths = &undefinedPaths;
  writeSummary(out, *grid, tally, options.threshold, groundSummary);
  return 0;
}

}  // namespace liaison
