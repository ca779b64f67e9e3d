/*
 * Builds the converter for site coordinates from the run's options, and enters the elevation data
 * in an output plan as inputs.
 */
#include "sites/ground_options.h"

#include <filesystem>

namespace liaison {

std::optional<SiteFrame> siteFrame(const TerrainOptions& options, std::string& problem) {
  return SiteFrame::create(options.coordinates, options.crs, options.origin, problem);
}

void planReadsDem(OutputPlan& plan, const std::string& path) {
  std::error_code error;
  // A missing path gives false here instead of throwing, so it is planned as a single file.
  if (!std::filesystem::is_directory(path, error)) {
    plan.reads(path);
    return;
  }
  plan.readsFolder(path, "--terrain");
  for (const auto& entry : std::filesystem::directory_iterator(path, error))
    if (entry.is_regular_file(error)) plan.reads(entry.path().string());
}

}  // namespace liaison
