// The figures the program exists for: pattern attenuations towards the
// mobile, free-space loss and received power.
#pragma once

#include <iosfwd>

#include "antenna/antenna.h"
#include "link/path_loss.h"

namespace liaison {

// dB read from the horizontal pattern at the clockwise angle from the
// antenna's azimuth to the mobile.  NaN, with no table read, when that
// angle is undefined.
float horizontalAttenuation(const Antenna& antenna, const Mobile& mobile);

// dB read from the vertical pattern at the mobile's elevation less the
// tilt.  NaN, with no table read, when the angle is undefined (a mobile
// at the antenna's position).
float verticalAttenuation(const Antenna& antenna, const Mobile& mobile);

// The antenna-mobile distance in km.
float distance(const Antenna& antenna, const Mobile& mobile);

// 20 log10(f) + 32.4 + 20 log10(r), f in MHz and r in km.
float freeSpaceLoss(float frequency, float distance);

// The five figures of one antenna and one mobile, each as stored.
struct LinkBudget {
  float horizontal = 0;   // dB, horizontal pattern attenuation
  float vertical = 0;     // dB, vertical pattern attenuation
  float distance = 0;     // km
  float propagation = 0;  // dB, the free-space loss
  float power = 0;        // dBm received at the mobile
};

// The terms of the budget that depend on the antenna alone, in double as
// the formulas hold them, so that many mobiles need not work them again.
struct AntennaTerms {
  double frequencyTerms = 0;  // 20 log10(f) + 32.4, summed first in the free-space loss
  double transmitDbm = 0;     // 10 log10(power x 1000)
  float azimuthTerm = 0;      // 90 - azimuth, folded into [0, 360), as stored
};
AntennaTerms antennaTerms(const Antenna& antenna);

// Where the vertical pattern's back half is read: as liaison does, when
// the offset's y component is negative, whatever the azimuth; or when the
// mobile lies more than 90 degrees from the azimuth, so that the vertical
// pattern turns with the antenna.
enum class BackHalf { NegativeY, Azimuth };

// What couverture may choose; the defaults are liaison's figures.
struct BudgetChoices {
  PathLossModel model = PathLossModel::FreeSpace;  // the propagation figure
  BackHalf backHalf = BackHalf::NegativeY;
};

// The budget, without printing; with the default choices, the same
// figures as receivedPower.
LinkBudget linkBudget(const Antenna& antenna, const AntennaTerms& terms, const Mobile& mobile,
                      const BudgetChoices& choices = {});
LinkBudget linkBudget(const Antenna& antenna, const Mobile& mobile);

// What of the offset from an antenna to a mobile its azimuth, tilt,
// power and loss leave alone: its horizontal angle and its elevation
// (Vector3's, before the back half's fold), worked as linkBudget works
// them, and the sign of its y.
struct OffsetAngles {
  float horizontal = 0;
  float elevation = 0;
  bool negativeY = false;
};
OffsetAngles offsetAngles(const Antenna& antenna, const Mobile& mobile);

// The budget's pattern attenuations alone from an offset's angles, as
// linkBudget works them (its distance, propagation and power left 0):
// with a propagation figure kept from an earlier run and budgetPower, the
// same power, bit for bit, as linkBudget's.
LinkBudget pointingFigures(const Antenna& antenna, const AntennaTerms& terms,
                           const OffsetAngles& angles, BackHalf backHalf);

// The received power from a budget's four figures, summed as linkBudget
// sums them: for a budget whose propagation figure another model gives.
float budgetPower(const Antenna& antenna, const AntennaTerms& terms, const Mobile& mobile,
                  const LinkBudget& budget);

// The inputs of a path-loss model for a pair: the frequency, the two z
// turned into metres, the horizontal distance of the stored offset.
PathLossInputs pathLossInputs(const Antenna& antenna, const Mobile& mobile);

// The intermediate results as the program shows them; a figure that is
// not finite is shown as "indefini".
void printIntermediateResults(std::ostream& out, const LinkBudget& budget);

// dBm at the mobile: linkBudget, with its intermediate results printed to
// out.
float receivedPower(const Antenna& antenna, const Mobile& mobile, std::ostream& out);

}  // namespace liaison
