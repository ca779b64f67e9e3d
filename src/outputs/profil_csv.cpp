/*
 * Writes a path report's points as CSV under a fixed header; the in-memory form runs the same
 * writer over a string stream.
 */
#include "outputs/profil_csv.h"

#include <ostream>
#include <sstream>

#include "console/format.h"

namespace liaison {

namespace {

constexpr double kMetresPerKm = 1000;

}  // namespace

void writeProfileCsv(std::ostream& out, const PathReport& report) {
  out << "distance_km,sol_m,courbure_m,rayon_m,fresnel_m\n";
  // Distances are held in metres and written in km, so 2500 becomes 2.5. A report without points
  // gives the header alone.
  for (const ProfilePoint& p : report.points)
    out << shortest(static_cast<float>(p.distanceM / kMetresPerKm)) << ','
        << shortest(static_cast<float>(p.groundM)) << ',' << shortest(static_cast<float>(p.bulgeM)) << ','
        << shortest(static_cast<float>(p.rayM)) << ',' << shortest(static_cast<float>(p.fresnelM)) << '\n';
}

std::string profileCsv(const PathReport& report) {
  std::ostringstream text;
  writeProfileCsv(text, report);
  return text.str();
}

}  // namespace liaison
