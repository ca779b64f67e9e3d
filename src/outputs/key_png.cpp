/*
 * Draws the colour key on an in-memory cairo surface and sends it to a stream as a PNG.
 * writeKeyPng creates the surface, has draw paint it from top to bottom, and encodes it only if
 * cairo reports no error; toStream passes the encoded bytes on. In draw, a running y places each
 * row under the last, so its steps must add up to kHeight.
 */
#include "outputs/key_png.h"

#include <memory>
#include <ostream>
#include <string>

#include <cairo.h>

#include "outputs/axis_ticks.h"
#include "coverage/classes.h"

namespace liaison {

namespace {

// px
constexpr int kWidth = 220;
// With a reach, wide enough for "hors de portee : transparent" in 12 px
// DejaVu Sans (about 175 px after the box).
constexpr int kWidthWithReach = 240;
constexpr double kPadding = 10;
constexpr double kBoxWidth = 32;
constexpr double kBoxHeight = 22;
constexpr double kTitleHeight = 26;
constexpr int kCoveredRows = kClassCount - kFirstCoveredClass;
constexpr double kThresholdGap = 26;  // from the threshold's line to the last box
// The padding at top and bottom, then the rows in the order draw lays them out. Six covered rows
// give 20 + 26 + 132 + 26 + 22 = 226 px.
constexpr int kHeight = static_cast<int>(2 * kPadding + kTitleHeight + kCoveredRows * kBoxHeight +
                                         kThresholdGap + kBoxHeight);

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Cairo calls this with successive pieces of the PNG; an error status makes the whole write fail.
cairo_status_t toStream(void* closure, const unsigned char* data, unsigned int length) {
  std::ostream& out = *static_cast<std::ostream*>(closure);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
  return out ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

void setColour(cairo_t* cr, int index) {
  const Rgb c = kClassColours[static_cast<std::size_t>(index)];
  cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

// Text whose middle height is y.
void label(cairo_t* cr, double x, double y, const std::string& text) {
  // Cairo places text by its baseline, so the baseline goes below y by half of ascent less
  // descent: 11 and 3 put it 4 px lower, and the text spans y - 7 to y + 7. The font must be
  // selected before the call.
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  cairo_move_to(cr, x, y + (font.ascent - font.descent) / 2);
  cairo_show_text(cr, text.c_str());
}

void draw(cairo_t* cr, double threshold, bool reach) {
  // A pale card that the globe's ground does not show through.
  cairo_rectangle(cr, 0.5, 0.5, (reach ? kWidthWithReach : kWidth) - 1, kHeight - 1);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);

  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 14);
  cairo_set_source_rgb(cr, 0, 0, 0);
  label(cr, kPadding, kPadding + kTitleHeight / 2 - 2, "Puissance (dBm)");

  auto level = [&](int steps) { return drawnNumber(threshold + steps * kClassWidth); };
  const double x = kPadding;
  const double textX = x + kBoxWidth + 8;
  double y = kPadding + kTitleHeight;
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  // Strongest class first, so that y ends on the lower edge of class 0, where the threshold's line
  // goes.
  for (int k = kCoveredRows - 1; k >= 0; --k) {
    cairo_rectangle(cr, x, y, kBoxWidth, kBoxHeight);
    setColour(cr, kFirstCoveredClass + k);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    label(cr, textX, y + kBoxHeight / 2,
          k == kCoveredRows - 1 ? "\u2265 " + level(k) : level(k) + " a " + level(k + 1));
    y += kBoxHeight;
  }
  // The threshold: the lower edge of the covered classes.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, x - 4, y);
  cairo_line_to(cr, x + kBoxWidth + 4, y);
  cairo_stroke(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  label(cr, textX, y + 10, "seuil " + level(0) + " dBm");
  y += kThresholdGap;

  // What the overlay leaves out: an empty, dashed box.
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  const double dash[] = {3, 2};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_set_line_width(cr, 1);
  // Inset by half a pixel, the 1 px stroke covers whole pixels and stays inside the box.
  cairo_rectangle(cr, x + 0.5, y + 0.5, kBoxWidth - 1, kBoxHeight - 1);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  label(cr, textX, y + 4, reach ? "sous le seuil, indefini ou" : "sous le seuil ou indefini :");
  label(cr, textX, y + kBoxHeight - 4, reach ? "hors de portee : transparent" : "transparent");
}

}  // namespace

bool writeKeyPng(std::ostream& out, double threshold, bool reach) {
  const std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, reach ? kWidthWithReach : kWidth, kHeight));
  // Cairo returns an error object rather than null when creation fails, so the status is what
  // tells.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  {
    // A context keeps its first error and ignores later drawing, so one check after draw covers
    // every call in it. The scope releases the context before the surface is encoded.
    const std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    draw(cr.get(), threshold, reach);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
  }
  cairo_surface_flush(surface.get());
  return cairo_surface_write_to_png_stream(surface.get(), toStream, &out) == CAIRO_STATUS_SUCCESS &&
         static_cast<bool>(out);
}

}  // namespace liaison
