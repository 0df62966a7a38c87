// Paints a display list onto a client area of a given size in pixels: the
// mapping of user coordinates, colours, line types, discs, the size and
// placement of texts, and clipping to the client area. The pixels
// themselves are a Canvas's, so the geometry can be checked without a
// window.
#pragma once

#include <cstdint>
#include <string_view>

#include "chart/display_list.h"

namespace chart {

struct Rgb {
  unsigned char red, green, blue;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour of a colour number: 223 black, 180 magenta, 159 blue; the
// chart uses no others, and they are drawn black.
Rgb colour_of(std::int32_t number);

// User coordinates mapped onto the whole client area: left edge at `left`,
// right edge at `right`, bottom edge at `bottom`, top edge at `top`, y
// upwards, each axis scaled on its own. An axis whose range is empty,
// reversed or not finite is given the range 0 to 1 instead.
class UserMapping {
 public:
  UserMapping(double left, double bottom, double right, double top, int width,
              int height);
  double px(double x) const;  // pixels from the left edge
  double py(double y) const;  // pixels from the top edge
  double pixels_per_x_unit() const;

  double left() const { return left_; }
  double bottom() const { return bottom_; }
  double right() const { return right_; }
  double top() const { return top_; }

 private:
  double left_, bottom_, right_, top_;
  int width_, height_;
};

// The pixel size of the font for a character size: at factor 1 a character
// cell is 1/75 of the client width wide and 1/25 of its height high; the
// font is 0.821 of the cell high, narrowed where needed so that its average
// character width stays within 0.589 of the cell width.
double font_size(int width, int height, float width_factor, float height_factor);

// Cuts the segment to the rectangle [0, width] x [0, height]; false when
// nothing of it lies inside or an end is not a finite number.
bool clip_segment(double& x0, double& y0, double& x1, double& y1, double width,
                  double height);

class Canvas {
 public:
  virtual ~Canvas() = default;
  // Coordinates are pixels of the client area, y downwards.
  virtual void line(double x0, double y0, double x1, double y1, Rgb colour,
                    bool dashed) = 0;
  virtual void disc(double centre_x, double centre_y, double radius,
                    Rgb colour, bool filled) = 0;
  // Width in pixels of a (Windows-1252) text at a font size.
  virtual double text_width(std::string_view text, double size) = 0;
  // Draws the text with its left end at `left`, centred vertically on
  // `centre_y`, on a transparent background.
  virtual void text(double left, double centre_y, std::string_view text,
                    double size, Rgb colour) = 0;
};

// Paints every command of the list, from the default state (user
// coordinates 0 to 1, black, solid lines, no fill, left-justified texts of
// size factor 1), onto a client area of width x height pixels.
void render(const DisplayList& list, int width, int height, Canvas& canvas);

}  // namespace chart
