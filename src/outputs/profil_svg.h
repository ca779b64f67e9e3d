// The picture of a path's profile: the ground raised by the earth's
// bulge, the direct ray, the first Fresnel zone, the obstacles, Deygout's
// edges, the budget's figures in the title.
#pragma once

#include <iosfwd>
#include <string>

#include "coverage/path_report.h"

namespace liaison {

// The loss and power of the path under a model of its run's choosing
// (itm, hata-urbain, espace-libre...), as points gives them in its row.
struct ProfileModel {
  std::string name;     // as --modele names it
  float lossDb = 0;     // its propagation loss
  float powerDbm = 0;   // the power received with it
};

// antennaName: how the title names the antenna ("antenne 2"); with
// model, the title gives its loss and power in place of Deygout's.
void writeProfileSvg(std::ostream& out, const PathReport& report, const std::string& antennaName,
                     const ProfileModel* model = nullptr);
// The same picture, in memory.
std::string profileSvg(const PathReport& report, const std::string& antennaName,
                       const ProfileModel* model = nullptr);

}  // namespace liaison
