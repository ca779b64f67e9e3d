/*
 * Gives a map's writers their targets, in files or in memory, and completes the outputs once they
 * are written. A destination is opened first, then asked for its targets, and committed last. For
 * files, one list owns every output and the named pointers only refer into it, staying null for
 * outputs not asked for.
 */
#include "session/map_files.h"

#include <ostream>

namespace liaison {

bool MapFiles::open(const MapOptions& options, std::ostream& err) {
  kml_ = options.kml;
  const KmlCompanions companions = kmlCompanions(options.kml);
  // The order of these calls is the order in which commit passes the files on; the KML's two
  // pictures come before the KML itself.
  grid_ = add(options.grid);
  tiff_ = add(options.geotiff);
  kmlMap_ = kml_.empty() ? nullptr : add(companions.map);
  kmlKey_ = kml_.empty() ? nullptr : add(companions.key);
  kmlFile_ = add(options.kml);
  png_ = add(options.png);
  svg_ = add(options.svg);
  for (const std::unique_ptr<OutputFile>& file : files_)
    if (!file->opened()) {
      err << failure(*file);
      return false;
    }
  return true;
}

MapTargets MapFiles::targets() const {
  MapTargets targets;
  // Taken without a test, unlike the others: open must have been given an SVG name.
  targets.svg = &svg_->stream();
  if (png_) targets.png = &png_->stream();
  if (grid_) targets.grid = &grid_->stream();
  if (tiff_) {
    // The GeoTIFF is handed over as the temporary's path, not as a stream, with its final name
    // beside it.
    targets.geotiff = tiff_->temporary();
    targets.geotiffName = tiff_->path();
  }
  if (kmlFile_) {
    targets.kml = &kmlFile_->stream();
    targets.kmlMap = &kmlMap_->stream();
    targets.kmlKey = &kmlKey_->stream();
    targets.kmlName = kml_;
    targets.kmlPictures = {kmlMap_->path(), kmlKey_->path()};
  }
  return targets;
}

void MapFiles::report(const MapWriteError& error, std::ostream& err) const {
  // The first picture with a reason is reported; if neither has one, the error's own message is
  // used.
  if (error.kmlPictures)
    for (const OutputFile* file : {kmlMap_, kmlKey_})
      if (file->reason() != "") {
        err << failure(*file);
        return;
      }
  err << "couverture: " << error.message << '\n';
}

bool MapFiles::commit(std::ostream& err) {
  std::vector<OutputFile*> files;
  for (const std::unique_ptr<OutputFile>& file : files_) files.push_back(file.get());
  const CommitFailure failed = commitTogether(files);
  if (!failed.failed) return true;
  err << failure(*failed.failed);
  if (!failed.replaced.empty()) {
    err << "couverture: sorties deja remplacees :";
    for (const OutputFile* file : failed.replaced) err << ' ' << file->path();
    err << '\n';
  }
  return false;
}

// Each file is held by pointer, so its address survives the list's growth; the named members and
// failure() depend on that.
OutputFile* MapFiles::add(const std::string& path) {
  if (path.empty()) return nullptr;
  files_.push_back(std::make_unique<OutputFile>(path));
  return files_.back().get();
}

// A file that fails, named as its option names it: a picture of the KML
// after the KML.
std::string MapFiles::failure(const OutputFile& file) const {
  std::string named = file.path() + ": ";
  if (&file == kmlMap_) named = kml_ + ": son image " + file.path() + " : ";
  if (&file == kmlKey_) named = kml_ + ": sa legende " + file.path() + " : ";
  return "couverture: " + named + "ecriture impossible : " + file.reason() + "\n";
}

bool MapMemory::open(const MapOptions& options, std::ostream&) {
  memory_ = std::make_unique<MapInMemory>(MapWanted{
      !options.png.empty(), !options.grid.empty(), !options.geotiff.empty(), options.kml,
      !options.svg.empty()});
  return true;
}

void MapMemory::report(const MapWriteError& error, std::ostream& err) const {
  err << "couverture: " << error.message << '\n';
}

bool MapMemory::commit(std::ostream& err) {
  // bytes_ refers to the caller's optional, so the result, or its absence on failure, is seen
  // there directly.
  bytes_ = memory_->bytes();
  if (!bytes_) err << "couverture: carte en memoire incomplete (GeoTIFF illisible ou memoire pleine)\n";
  return bytes_.has_value();
}

}  // namespace liaison
