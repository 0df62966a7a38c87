/*
 * Turns a display list into Canvas calls. render walks the commands in order through a Painter,
 * whose State carries the mapping, colour, line type, fill, character size, justification and
 * current point that later commands use. Points go through UserMapping into client pixels. Lines
 * are cut by clip_segment, and discs and texts wholly outside the client area never reach the
 * canvas. The font size follows the client size, so the same list scales with the window.
 */
#include "chart/renderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

namespace chart {
namespace {

// Average character width of an Arial-metric face, as a share of its size.
constexpr double kAverageWidthPerSize = 0.441;

// True only for a finite, strictly increasing range whose width is finite too; -DBL_MAX to DBL_MAX
// fails on the width alone, since the difference overflows to infinity.
bool usable_range(double low, double high) {
  return std::isfinite(low) && std::isfinite(high) && high > low &&
         std::isfinite(high - low);
}

struct State {
  State(int w, int h) : width(w), height(h), mapping(0, 0, 1, 1, w, h) {}
  int width, height;
  UserMapping mapping;
  Rgb colour = colour_of(223);
  bool dashed = false;
  bool filled = false;
  float char_width = 1.0f;
  float char_height = 1.0f;
  char justify = 'l';
  double current_x = 0.0;
  double current_y = 0.0;
};

class Painter {
 public:
  Painter(int width, int height, Canvas& canvas)
      : state_(width, height), canvas_(canvas) {}

  void operator()(const cmd::Units& c) {
    state_.mapping = UserMapping(c.left, c.bottom, c.right, c.top, state_.width,
                                 state_.height);
  }
  // Only line type 2 is dashed; any other number draws solid.
  void operator()(const cmd::LineType& c) { state_.dashed = c.type == 2; }
  void operator()(const cmd::Colour& c) { state_.colour = colour_of(c.number); }
  void operator()(const cmd::MoveTo& c) {
    state_.current_x = c.x;
    state_.current_y = c.y;
  }
  // The current point moves to the target even when nothing of the segment is visible, so the next
  // LineTo still starts from the right place.
  void operator()(const cmd::LineTo& c) {
    double x0 = state_.mapping.px(state_.current_x);
    double y0 = state_.mapping.py(state_.current_y);
    double x1 = state_.mapping.px(c.x);
    double y1 = state_.mapping.py(c.y);
    if (clip_segment(x0, y0, x1, y1, state_.width, state_.height)) {
      canvas_.line(x0, y0, x1, y1, state_.colour, state_.dashed);
    }
    state_.current_x = c.x;
    state_.current_y = c.y;
  }
  void operator()(const cmd::FillPattern& c) { state_.filled = c.style == 4; }
  void operator()(const cmd::Circle& c) {
    const double cx = state_.mapping.px(c.x);
    const double cy = state_.mapping.py(c.y);
    // The radius is scaled by the x axis only, so a disc stays round whatever the y scale; fabs
    // keeps a negative radius usable.
    const double r = std::fabs(c.radius * state_.mapping.pixels_per_x_unit());
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r)) return;
    if (cx + r < 0 || cx - r > state_.width || cy + r < 0 ||
        cy - r > state_.height) {
      return;  // wholly outside the client area
    }
    canvas_.disc(cx, cy, r, state_.colour, state_.filled);
  }
  void operator()(const cmd::CharSpacing&) {}  // always proportional
  void operator()(const cmd::CharSet&) {}      // always the one face
  void operator()(const cmd::CharSize& c) {
    state_.char_width = c.width;
    state_.char_height = c.height;
  }
  void operator()(const cmd::CharJustify& c) {
    // Only the first letter counts: 'c' centres, 'r' right-aligns, any other letter left-aligns.
    state_.justify = c.justify.empty() ? 'l' : c.justify[0];
  }
  void operator()(const cmd::CharOut& c) {
    const double size = font_size(state_.width, state_.height, state_.char_width,
                                  state_.char_height);
    // Written as !(size >= 1.0) so that a NaN size is dropped as well as sizes under one pixel.
    if (!(size >= 1.0) || c.text.empty()) return;
    const double x = state_.mapping.px(c.x);
    const double y = state_.mapping.py(c.y);
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    const double text_width = canvas_.text_width(c.text, size);
    double left = x;
    if (state_.justify == 'c') left = x - text_width / 2;
    if (state_.justify == 'r') left = x - text_width;
    if (left > state_.width || left + text_width < 0 || y - size > state_.height ||
        y + size < 0) {
      return;  // wholly outside the client area
    }
    canvas_.text(left, y, c.text, size, state_.colour);
  }

 private:
  State state_;
  Canvas& canvas_;
};

}  // namespace

Rgb colour_of(std::int32_t number) {
  switch (number) {
    case 180: return Rgb{211, 0, 211};
    case 159: return Rgb{0, 0, 255};
    default: return Rgb{0, 0, 0};
  }
}

UserMapping::UserMapping(double left, double bottom, double right, double top,
                         int width, int height)
    : left_(left), bottom_(bottom), right_(right), top_(top), width_(width),
      height_(height) {
  if (!usable_range(left_, right_)) {
    left_ = 0.0;
    right_ = 1.0;
  }
  if (!usable_range(bottom_, top_)) {
    bottom_ = 0.0;
    top_ = 1.0;
  }
}

double UserMapping::px(double x) const {
  // Example: left -4.2, right 25.2, width 1280 puts x 20 at 24.2 / 29.4 * 1280, about 1053.6
  // pixels.
  return (x - left_) / (right_ - left_) * width_;
}

double UserMapping::py(double y) const {
  return (top_ - y) / (top_ - bottom_) * height_;
}

double UserMapping::pixels_per_x_unit() const {
  return width_ / (right_ - left_);
}

// Example: 1500 by 500 at factor 1 gives 20 by 20 cells; by height 16.42, by width 0.589 * 20 /
// 0.441, about 26.7, so the height decides at 16.42.
double font_size(int width, int height, float width_factor, float height_factor) {
  const double cell_width = width / 75.0 * width_factor;
  const double cell_height = height / 25.0 * height_factor;
  const double by_height = 0.821 * cell_height;
  const double by_width = 0.589 * cell_width / kAverageWidthPerSize;
  return std::min(by_height, by_width);
}

bool clip_segment(double& x0, double& y0, double& x1, double& y1, double width,
                  double height) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) ||
      !std::isfinite(y1)) {
    return false;
  }
  // Liang-Barsky: keep the part t0..t1 of the segment inside every edge.
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  double t0 = 0.0;
  double t1 = 1.0;
  // For the left, right, top and bottom edges, p is the travel across the edge and q the start's
  // distance inside it; p < 0 enters through the edge and raises t0, p > 0 leaves and lowers t1.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0, width - x0, y0, height - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;  // parallel to this edge and outside it
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  // The start is saved first because x0 and y0 are overwritten before the far end is computed from
  // them.
  const double sx = x0;
  const double sy = y0;
  x0 = sx + t0 * dx;
  y0 = sy + t0 * dy;
  x1 = sx + t1 * dx;
  y1 = sy + t1 * dy;
  return true;
}

void render(const DisplayList& list, int width, int height, Canvas& canvas) {
  // An empty or negative client area draws nothing.
  if (width <= 0 || height <= 0) return;
  Painter painter(width, height, canvas);
  for (const DrawCommand& command : list) std::visit(painter, command);
}

}  // namespace chart
