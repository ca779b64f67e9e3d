#include "batch/whole_file.h"

#include <ostream>

#include "platform/output_file.h"

namespace liaison {

bool writeWholeFile(const std::string& path, const std::string& bytes, std::ostream& err) {
  OutputFile file(path);
  if (file.opened()) file.stream() << bytes;
  if (file.opened() && file.commit()) return true;
  err << "couverture: " << path << ": ecriture impossible : " << file.reason() << '\n';
  return false;
}

}  // namespace liaison
