#include "outputs/profil_svg.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>
#include <vector>

#include "console/format.h"
#include "outputs/axis_ticks.h"
#include "outputs/profil_figures.h"

namespace liaison {

namespace {

constexpr double kWidth = 960;   // px
constexpr double kHeight = 540;  // px
constexpr double kLeft = 80, kRight = 30, kTop = 90, kBottom = 60;
constexpr std::int64_t kMostDrawnPoints = 2000;  // the polylines' points; a bucket's highest beyond
constexpr int kMostTicks = 20;
constexpr double kMetresPerKm = 1000;
// A Deygout edge's label: its baseline kLabelRise px above the edge's
// ground, kLabelStagger more for each rank (principal, antenna side,
// mobile side), so that neighbouring edges' labels do not meet.
constexpr double kLabelFont = 12;     // px
constexpr double kLabelRise = 17;     // px
constexpr double kLabelStagger = 14;  // px
constexpr double kLabelAscent = 0.76 * kLabelFont;  // DejaVu Sans's digits reach 0.73 em
// A bound on a label's mean advance, in em: DejaVu Sans, the widest of the
// common sans-serif faces, gives 0.636 to a digit, 0.838 to the sign =,
// 0.559 to the nu and 0.318 to the point and the two spaces, under 0.56
// on the whole.
constexpr double kLabelEm = 0.64;
constexpr double kLabelMargin = 4;  // px a label keeps from the picture's sides

struct Scale {
  double lengthM, low, high;
  double x(double metres) const { return kLeft + metres / lengthM * (kWidth - kLeft - kRight); }
  double y(double height) const {
    return kHeight - kBottom - (height - low) / (high - low) * (kHeight - kTop - kBottom);
  }
};

// The point of the drawing that stands for a bucket of the profile: the
// bucket's highest bulged ground, so that no obstacle is drawn lower.
struct Drawn {
  double distanceM, ground, ray, radius;
};

// A Deygout edge drawn with its nu: its rank (0 the principal, 1 on the
// antenna's side, 2 on the mobile's), its distance and bulged ground, and
// where its label goes: its anchor's x and how much higher than its
// rank's rise it is raised, px.
struct DrawnEdge {
  int rank;
  double distanceM, ground, nu;
  double labelX = 0, raised = 0;
  std::string label() const { return "&#957; = " + format("%.2f", nu); }
  // The label's width at most, the entity counted as one character.
  double width() const {
    return static_cast<double>(label().size() - std::string("&#957;").size() + 1) * kLabelEm *
           kLabelFont;
  }
  // The secondary edges are often the principal's neighbours: their
  // labels lean away from it, towards their own end of the path.
  const char* anchor() const { return rank == 1 ? "end" : rank == 2 ? "start" : "middle"; }
  double start() const { return labelX - (rank == 1 ? width() : rank == 2 ? 0.0 : width() / 2); }
  double baseline(double py) const { return py - kLabelRise - kLabelStagger * rank - raised; }
};

constexpr int kLabelPasses = 4;  // placements of the labels, each on the last's scale

// The scale's top raised so that each label's top, its rise + ascent px
// over its edge, is at the frame's top or under it, below the key's row:
// (top - g) / (top - bottom) >= r, r those px over the frame's height.
void raiseTop(Scale& s, const std::vector<DrawnEdge>& edges) {
  const double frameHeight = kHeight - kTop - kBottom;
  for (const DrawnEdge& e : edges) {
    const double rise = kLabelRise + kLabelStagger * e.rank + e.raised;
    const double r = (rise + kLabelAscent) / frameHeight;
    s.high = std::max(s.high, (e.ground - r * s.low) / (1 - r));
  }
}

// The scale, and each edge's label placed: within the picture's sides,
// over its edge by its rank's rise or over an earlier label it would
// meet, and within the frame's top.
Scale placeLabels(std::vector<DrawnEdge>& edges, double lengthM, double bottomM, double topM) {
  Scale s{lengthM, bottomM, topM};
  for (int pass = 0; pass < kLabelPasses; ++pass) {
    raiseTop(s, edges);
    bool moved = false;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      DrawnEdge& e = edges[i];
      e.labelX = s.x(e.distanceM) + (e.rank == 1 ? -4.0 : e.rank == 2 ? 4.0 : 0.0);
      const double start = e.start();
      e.labelX += std::clamp(start, kLabelMargin, kWidth - kLabelMargin - e.width()) - start;
      // Over every earlier label whose box it meets, checked again after
      // each move.
      const double py = s.y(e.ground);
      for (std::size_t again = 0; again < i; ++again)
        for (std::size_t k = 0; k < i; ++k) {
          const DrawnEdge& d = edges[k];
          const double other = d.baseline(s.y(d.ground));
          const bool across = e.start() < d.start() + d.width() && d.start() < e.start() + e.width();
          if (across && std::abs(e.baseline(py) - other) < kLabelAscent + 2) {
            e.raised += e.baseline(py) - (other - kLabelStagger);
            moved = true;
          }
        }
    }
    if (!moved) return s;
  }
  raiseTop(s, edges);
  return s;
}

// What the picture draws, on its scale.
struct Picture {
  std::vector<Drawn> points;
  std::vector<DrawnEdge> edges;
  Scale s;
  double lengthM;
};

// A point for each bucket of the profile, then the mobile's end if the
// last bucket did not hold it; low and high take every drawn figure.
std::vector<Drawn> drawnPoints(const PathReport& r, double& low, double& high) {
  const double length = static_cast<double>(r.intervals) * r.spacingM;
  const std::int64_t bucket = std::max<std::int64_t>(1, (r.intervals + kMostDrawnPoints - 1) / kMostDrawnPoints);
  std::vector<Drawn> points;
  for (std::int64_t start = 0; start <= r.intervals; start += bucket) {
    const std::int64_t end = std::min(start + bucket, r.intervals + 1);
    std::int64_t best = start;
    double bestGround = -std::numeric_limits<double>::infinity();
    for (std::int64_t i = start; i < end; ++i) {
      const ProfilePoint& p = r.points[static_cast<std::size_t>(i)];
      const double g = p.groundM + p.bulgeM;
      if (g > bestGround) bestGround = g, best = i;
    }
    const ProfilePoint& p = r.points[static_cast<std::size_t>(best)];
    points.push_back({p.distanceM, bestGround, p.rayM, p.fresnelM});
    low = std::min(low, bestGround);
    high = std::max({high, bestGround, p.rayM + p.fresnelM});
  }
  if (points.back().distanceM < length) {
    const double g = r.points.back().groundM;
    points.push_back({length, g, r.mobileTopM, 0});
    low = std::min(low, g);
  }
  return points;
}

// Deygout's edges that cost a loss, by rank.
std::vector<DrawnEdge> drawnEdges(const PathReport& r) {
  const double length = static_cast<double>(r.intervals) * r.spacingM;
  const struct {
    std::int64_t index;
    double nu;
  } found[] = {{r.edges.principal, r.edges.principalNu},
               {r.edges.antennaSide, r.edges.antennaSideNu},
               {r.edges.mobileSide, r.edges.mobileSideNu}};
  std::vector<DrawnEdge> edges;
  for (int rank = 0; rank < 3; ++rank) {
    const auto& e = found[rank];
    if (e.index < 0 || knifeEdgeLossDb(e.nu) == 0) continue;
    const double d1 = static_cast<double>(e.index) * r.spacingM;
    edges.push_back({rank, d1, r.points[static_cast<std::size_t>(e.index)].groundM + bulgeM(d1, length - d1, r.k),
                     e.nu});
  }
  return edges;
}

Picture layOut(const PathReport& r) {
  Picture picture;
  picture.lengthM = static_cast<double>(r.intervals) * r.spacingM;
  double low = std::min(r.antennaTopM, r.mobileTopM), high = std::max(r.antennaTopM, r.mobileTopM);
  picture.points = drawnPoints(r, low, high);
  picture.edges = drawnEdges(r);
  // Room under the lowest ground and over the highest figure, and for
  // the edges' labels.
  const double margin = std::max(10.0, 0.08 * (high - low));
  picture.s = placeLabels(picture.edges, std::max(picture.lengthM, 1.0), low - margin, high + margin);
  return picture;
}

// A model's figure as points shows it: a model may have no value.
std::string modelFigure(float value) { return std::isfinite(value) ? figure(value) : "indefini"; }

// The budget's figures over the picture.
void writeTitles(std::ostream& out, const PathReport& r, const std::string& antennaName,
                 const ProfileModel* model) {
  const LinkBudget& budget = r.freeSpace;
  std::string title = "Profil : " + antennaName + " - mobile, " + figure(budget.distance) +
                      " km, espace libre " + figure(budget.propagation) + " dB, ";
  if (!model)
    title += "Deygout " + figure(static_cast<float>(r.edges.lossDb)) + " dB, puissance " +
             figure(r.deygoutPowerDbm) + " dBm";
  else if (model->name == modelName(PathLossModel::FreeSpace))
    title += "puissance " + modelFigure(model->powerDbm) + " dBm";
  else
    title += model->name + " " + modelFigure(model->lossDb) + " dB, puissance " +
             modelFigure(model->powerDbm) + " dBm";
  const std::string subtitle = format(
      "%s, fresnel %s, sol %.1f m et %.1f m, antenne %s m, mobile %s m, "
      "k = %s, %s MHz, %lld points de %.1f m",
      r.lineOfSight ? "en visibilite" : "sans visibilite", clearanceText(r.fresnel).c_str(), r.antennaGroundM,
      r.mobileGroundM, shortest(static_cast<float>(r.antennaHeightM)).c_str(),
      shortest(static_cast<float>(r.mobileHeightM)).c_str(),
      r.k == kStandardK ? "4/3" : format("%g", r.k).c_str(), shortest(r.frequencyMHz).c_str(),
      static_cast<long long>(r.intervals + 1), r.spacingM);
  out << format("<text x=\"%.1f\" y=\"28\" font-size=\"16\" text-anchor=\"middle\">%s</text>\n",
                kWidth / 2, xmlText(title).c_str())
      << format("<text x=\"%.1f\" y=\"50\" font-size=\"13\" text-anchor=\"middle\" fill=\"#444\">%s</text>\n",
                kWidth / 2, xmlText(subtitle).c_str());
}

// The Fresnel zone, the ground and its obstacles.
void writeGround(std::ostream& out, const Picture& picture) {
  const Scale& s = picture.s;
  const std::vector<Drawn>& points = picture.points;
  // The first Fresnel zone, about the ray.
  out << "<polygon fill=\"#7fb3ff\" fill-opacity=\"0.3\" stroke=\"#7fb3ff\" points=\"";
  for (const Drawn& d : points) out << format("%.2f,%.2f ", s.x(d.distanceM), s.y(d.ray + d.radius));
  for (auto d = points.rbegin(); d != points.rend(); ++d)
    out << format("%.2f,%.2f ", s.x(d->distanceM), s.y(d->ray - d->radius));
  out << "\"/>\n";

  // The ground raised by the bulge, filled down to the frame's bottom.
  out << "<polygon fill=\"#d9c49a\" stroke=\"#7a5c2e\" stroke-width=\"1.5\" points=\"";
  out << format("%.2f,%.2f ", s.x(0), s.y(s.low));
  for (const Drawn& d : points) out << format("%.2f,%.2f ", s.x(d.distanceM), s.y(d.ground));
  out << format("%.2f,%.2f\"/>\n", s.x(picture.lengthM), s.y(s.low));

  // The obstacles: ground above the ray in red, within the Fresnel zone in orange.
  for (const Drawn& d : points) {
    if (d.radius == 0 || d.ground < d.ray - d.radius) continue;
    const char* colour = d.ground >= d.ray ? "#d62728" : "#ff9f1c";
    out << format("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"2.5\" fill=\"%s\"/>\n", s.x(d.distanceM),
                  s.y(d.ground), colour);
  }
}

// The masts, the direct ray and Deygout's edges with their nu.
void writeRay(std::ostream& out, const Picture& picture, const PathReport& r) {
  const Scale& s = picture.s;
  const double length = picture.lengthM;
  out << format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#333\" stroke-width=\"3\"/>\n",
                s.x(0), s.y(r.points.front().groundM), s.x(0), s.y(r.antennaTopM))
      << format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#333\" stroke-width=\"3\"/>\n",
                s.x(length), s.y(r.points.back().groundM), s.x(length), s.y(r.mobileTopM))
      << format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#1f4fb4\" stroke-width=\"1.5\"/>\n",
                s.x(0), s.y(r.antennaTopM), s.x(length), s.y(r.mobileTopM));
  for (const DrawnEdge& e : picture.edges) {
    const double px = s.x(e.distanceM), py = s.y(e.ground);
    out << format("<path d=\"M %.2f %.2f l -6 -11 l 12 0 z\" fill=\"#d62728\"/>\n", px, py - 2)
        << format("<text x=\"%.2f\" y=\"%.2f\" font-size=\"%g\" text-anchor=\"%s\" "
                  "fill=\"#d62728\">%s</text>\n",
                  e.labelX, e.baseline(py), kLabelFont, e.anchor(), e.label().c_str());
  }
}

// The axes: km along the path, metres of height.
void writeAxes(std::ostream& out, const Scale& s, double length) {
  const double right = kWidth - kRight, bottom = kHeight - kBottom;
  out << format("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" stroke=\"#333\"/>\n",
                kLeft, kTop, right - kLeft, bottom - kTop);
  const double km = length / kMetresPerKm;
  if (km > 0) {
    const double step = tickStep(km);
    for (int k = 0; k < kMostTicks && k * step <= km * (1 + 1e-9); ++k) {
      const double px = s.x(k * step * kMetresPerKm);
      out << format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#333\"/>\n"
                    "<text x=\"%.2f\" y=\"%.2f\" font-size=\"12\" text-anchor=\"middle\">%s</text>\n",
                    px, bottom, px, bottom + 6, px, bottom + 20, drawnNumber(k * step).c_str());
    }
  }
  const double hStep = tickStep(s.high - s.low);
  const double first = std::ceil(s.low / hStep);
  for (int k = 0; k < kMostTicks && (first + k) * hStep <= s.high; ++k) {
    const double h = (first + k) * hStep, py = s.y(h);
    out << format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#333\"/>\n"
                  "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#ddd\"/>\n"
                  "<text x=\"%.2f\" y=\"%.2f\" font-size=\"12\" text-anchor=\"end\">%s</text>\n",
                  kLeft - 6, py, kLeft, py, kLeft, py, right, py, kLeft - 9, py + 4,
                  drawnNumber(h).c_str());
  }
  out << format("<text x=\"%.2f\" y=\"%.2f\" font-size=\"13\" text-anchor=\"middle\">distance depuis l'antenne (km)</text>\n",
                (kLeft + right) / 2, kHeight - 18)
      << format("<text x=\"18\" y=\"%.2f\" font-size=\"13\" text-anchor=\"middle\" "
                "transform=\"rotate(-90 18 %.2f)\">hauteur (m), sol releve de la courbure</text>\n",
                (kTop + bottom) / 2, (kTop + bottom) / 2);
}

void writeKey(std::ostream& out) {
  const double kx = kLeft + 10, ky = kTop - 18;
  out << format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#1f4fb4\" stroke-width=\"1.5\"/>"
                "<text x=\"%.2f\" y=\"%.2f\" font-size=\"12\">rayon direct</text>\n",
                kx, ky, kx + 24, ky, kx + 30, ky + 4)
      << format("<rect x=\"%.2f\" y=\"%.2f\" width=\"24\" height=\"10\" fill=\"#7fb3ff\" fill-opacity=\"0.3\" stroke=\"#7fb3ff\"/>"
                "<text x=\"%.2f\" y=\"%.2f\" font-size=\"12\">premier ellipsoide de Fresnel</text>\n",
                kx + 120, ky - 5, kx + 150, ky + 4)
      << format("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"2.5\" fill=\"#d62728\"/>"
                "<text x=\"%.2f\" y=\"%.2f\" font-size=\"12\">obstacle au-dessus du rayon</text>\n",
                kx + 340, ky, kx + 348, ky + 4)
      << format("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"2.5\" fill=\"#ff9f1c\"/>"
                "<text x=\"%.2f\" y=\"%.2f\" font-size=\"12\">dans l'ellipsoide</text>\n",
                kx + 530, ky, kx + 538, ky + 4);
}

}  // namespace

void writeProfileSvg(std::ostream& out, const PathReport& report, const std::string& antennaName,
                     const ProfileModel* model) {
  const Picture picture = layOut(report);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\">\n",
                kWidth, kHeight, kWidth, kHeight)
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  writeTitles(out, report, antennaName, model);
  writeGround(out, picture);
  writeRay(out, picture, report);
  writeAxes(out, picture.s, picture.lengthM);
  writeKey(out);
  out << "</svg>\n";
}

std::string profileSvg(const PathReport& report, const std::string& antennaName,
                       const ProfileModel* model) {
  std::ostringstream text;
  writeProfileSvg(text, report, antennaName, model);
  return text.str();
}

}  // namespace liaison
