#include "dialogue/session.h"

#include <cmath>
#include <optional>

#include "antenna/antenna.h"
#include "console/console.h"
#include "console/format.h"
#include "link/link_budget.h"

namespace liaison {

namespace {

void printBanner(Console& console) {
  const char* const stars = "               ***********************************************\n";
  console.write(stars);
  console.write("               **** TP KV27: Calcul de la puissance recue ****\n");
  console.write(stars);
  console.write("\n");
}

Vector3 askPosition(Console& console) {
  console.write("x: ");
  const float x = console.requireNumber();
  console.write("y: ");
  const float y = console.requireNumber();
  console.write("z: ");
  const float z = console.requireNumber();
  return Vector3(x, y, z);
}

// Asked again, silently, until the value as stored lies in the range.
float askAzimuth(Console& console) {
  for (;;) {
    console.write("\nDonnez l'azimut de l'antenne en degres (entre 0 et 360):\n");
    console.write("a: ");
    const float azimuth = console.requireNumber();
    if (validAzimuth(azimuth)) return azimuth;
  }
}

float askTilt(Console& console) {
  for (;;) {
    console.write("\nDonnez le tilt de l'antenne en degres (entre -90 et 90):\n");
    console.write("t: ");
    const float tilt = console.requireNumber();
    if (validTilt(tilt)) return tilt;
  }
}

void enterAntenna(Console& console, Antenna& antenna) {
  console.write("\n---Saisie des infos de l'antenne---\n");
  console.write("\nDonnez la position de l'antenne :\n");
  const Vector3 position = askPosition(console);
  const float azimuth = askAzimuth(console);
  const float tilt = askTilt(console);
  console.write("\nDonnez la frequence de l'antenne en MHz :\n");
  const float frequency = console.requireNumber();
  console.write("\nDonnez la puissance de l'antenne en W :\n");
  const float power = console.requireNumber();
  console.write("\nDonnez la perte au niveau de l'antenne en dB :\n");
  const float loss = console.requireNumber();
  antenna.set(position, power, frequency, azimuth, tilt, loss);
  antenna.loadPattern(console);
}

void enterMobile(Console& console, Mobile& mobile) {
  console.write("\n---Saisie des infos du mobile---\n");
  console.write("\n\nDonnez la position du mobile :\n");
  const Vector3 position = askPosition(console);
  console.write("\nDonnez le gain au niveau du mobile :\n");
  const float gain = console.requireNumber();
  console.write("\nDonnez la perte au niveau du mobile :\n");
  const float loss = console.requireNumber();
  mobile.set(position, gain, loss);
}

void showRecords(Console& console, const Antenna& antenna, const Mobile& mobile) {
  console.write("---- Caracteristiques de l'antenne ----\n");
  console.write(format("\nPosition : %.2f %.2f %.2f", double{antenna.position.x},
                       double{antenna.position.y}, double{antenna.position.z}));
  console.write(format("\nAzimut et tilt : %.2f deg / %.2f deg", double{antenna.azimuth},
                       double{antenna.tilt}));
  console.write(format("\nFrequence : %.2f MHz", double{antenna.frequency}));
  console.write(format("\nPuissance d'emission : %.2f W", double{antenna.power}));
  console.write(format("\nGain : %.2f dB", double{antenna.gain}));
  console.write(format("\nPerte : %.2f dB", double{antenna.loss}));
  console.write("\n\n---- Caracteristiques du mobile ----\n");
  console.write(format("\nPosition : %.2f %.2f %.2f", double{mobile.position.x},
                       double{mobile.position.y}, double{mobile.position.z}));
  console.write(format("\nGain : %.2f dB", double{mobile.gain}));
  console.write(format("\nPerte : %.2f dB", double{mobile.loss}));
}

// Why a received power has no value, the first cause that applies.
const char* undefinedReason(const Antenna& antenna, const Mobile& mobile) {
  if (distance(antenna, mobile) == 0) return "le mobile est a la position de l'antenne";
  if (!(antenna.frequency > 0)) return "la frequence doit etre positive";
  if (!(antenna.power > 0)) return "la puissance doit etre positive";
  return "valeurs hors limites";
}

void showResult(Console& console, const Antenna& antenna, const Mobile& mobile) {
  const float power = receivedPower(antenna, mobile, console.out());
  if (std::isfinite(power))
    console.write(format("\n\nPuissance recue au niveau du mobile : %.2f dBm\n", double{power}));
  else
    console.write(format("\n\nPuissance recue au niveau du mobile : indefinie (%s)\n",
                         undefinedReason(antenna, mobile)));
}

}  // namespace

int runSession(Console& console) {
  Antenna antenna;
  Mobile mobile;
  bool keepRunning = true;
  bool askAntenna = true;
  bool askMobile = true;

  printBanner(console);
  while (keepRunning) {
    if (askAntenna) enterAntenna(console, antenna);
    console.clearScreen();
    if (askMobile) enterMobile(console, mobile);
    console.clearScreen();
    showRecords(console, antenna, mobile);
    showResult(console, antenna, mobile);

    console.write("\n1: Tout recommencer  2: Nouvelle antenne  3: Nouveau mobile  Autre: Fin ");
    // The end of the input is an answer like any other that is not 1 to 3.
    const std::optional<Word> answer = console.readWord();
    console.write("\n");
    switch (answer ? answer->integer : 0) {
      case 1: askAntenna = true; askMobile = true; break;
      case 2: askAntenna = true; askMobile = false; break;
      case 3: askAntenna = false; askMobile = true; break;
      default: keepRunning = false; break;
    }
    console.clearScreen();
  }
  return console.pause();
}

}  // namespace liaison
