// Where carte's outputs go: its files, each written to a temporary and
// given its name only when every one is whole, or memory.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/map_options.h"
#include "outputs/map_writers.h"
#include "platform/output_file.h"

namespace liaison {

// Opened before the work, committed after it.
class MapDestination {
 public:
  virtual ~MapDestination() = default;
  // False, with the reason on err, when an output cannot be written.
  virtual bool open(const MapOptions& options, std::ostream& err) = 0;
  virtual MapTargets targets() const = 0;
  virtual void report(const MapWriteError& error, std::ostream& err) const = 0;
  virtual bool commit(std::ostream& err) = 0;
};

class MapFiles final : public MapDestination {
 public:
  // Every file opened before the work, so that one that cannot be written
  // fails at once; written in the order they take their names.
  bool open(const MapOptions& options, std::ostream& err) override;
  MapTargets targets() const override;
  // A picture of the KML that could not be written is named with its reason.
  void report(const MapWriteError& error, std::ostream& err) const override;
  // Every output whole before any takes its name.
  bool commit(std::ostream& err) override;

 private:
  OutputFile* add(const std::string& path);
  std::string failure(const OutputFile& file) const;

  std::vector<std::unique_ptr<OutputFile>> files_;
  std::string kml_;
  OutputFile *grid_ = nullptr, *tiff_ = nullptr, *kmlMap_ = nullptr, *kmlKey_ = nullptr,
             *kmlFile_ = nullptr, *png_ = nullptr, *svg_ = nullptr;
};

// The outputs in memory, each option's name only naming the KML's
// pictures (an SVG only when -o names one); bytes given on commit.
class MapMemory final : public MapDestination {
 public:
  explicit MapMemory(std::optional<MapBytes>& bytes) : bytes_(bytes) {}
  bool open(const MapOptions& options, std::ostream& err) override;
  MapTargets targets() const override { return memory_->targets(); }
  void report(const MapWriteError& error, std::ostream& err) const override;
  bool commit(std::ostream& err) override;

 private:
  std::optional<MapBytes>& bytes_;
  std::unique_ptr<MapInMemory> memory_;
};

}  // namespace liaison
