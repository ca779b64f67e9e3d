#include "outputs/zip_archive.h"

#include <climits>

#include <cpl_conv.h>
#include <cpl_vsi.h>

#include "outputs/gdal_errors.h"
#include "outputs/geotiff.h"

namespace liaison {

std::optional<std::string> zipInMemory(const std::vector<ZipMember>& members) {
  for (const ZipMember& member : members)
    if (member.bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const std::string path = memoryFilePath("archive.zip");
  GdalErrors errors;
  void* zip = CPLCreateZip(path.c_str(), nullptr);
  if (!zip) return std::nullopt;
  bool whole = true;
  for (const ZipMember& member : members) {
    whole = whole && CPLCreateFileInZip(zip, member.name.c_str(), nullptr) == CE_None;
    // GDAL takes a member's length as an int.
    whole = whole && CPLWriteFileInZip(zip, member.bytes.data(),
                                       static_cast<int>(member.bytes.size())) == CE_None;
    whole = whole && CPLCloseFileInZip(zip) == CE_None;
  }
  whole = CPLCloseZip(zip) == CE_None && whole && !errors.failed();
  std::optional<std::string> bytes = whole ? memoryFileBytes(path) : std::nullopt;
  removeMemoryFile(path);
  return bytes;
}

}  // namespace liaison
