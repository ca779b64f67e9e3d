#include "outputs/profil_pfl.h"

#include <ostream>
#include <sstream>

#include "console/format.h"

namespace liaison {

void writeProfilePfl(std::ostream& out, const PathReport& report) {
  out << report.intervals << ", " << shortest(static_cast<float>(report.spacingM));
  for (const ProfilePoint& p : report.points) out << ", " << shortest(static_cast<float>(p.groundM));
  out << '\n';
}

std::string profilePfl(const PathReport& report) {
  std::ostringstream text;
  writeProfilePfl(text, report);
  return text.str();
}

}  // namespace liaison
