// The drawing calls of a window, kept in order as a display list, so that
// the window can paint the chart again whenever the window system asks
// (after it was covered, restored or resized) rather than lose it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "chart/graphics.h"

namespace chart {

namespace cmd {
struct Units { float left, bottom, right, top; };
struct LineType { std::int32_t type; };
struct Colour { std::int32_t number; };
struct MoveTo { float x, y; };
struct LineTo { float x, y; };
struct FillPattern { std::int32_t style, density; };
struct Circle { float x, y, radius; };
struct CharSpacing { std::string spacing; };
struct CharSet { std::string set; };
struct CharSize { float width, height; };
struct CharJustify { std::string justify; };
struct CharOut { float x, y; std::string text; };
}  // namespace cmd

using DrawCommand =
    std::variant<cmd::Units, cmd::LineType, cmd::Colour, cmd::MoveTo,
                 cmd::LineTo, cmd::FillPattern, cmd::Circle, cmd::CharSpacing,
                 cmd::CharSet, cmd::CharSize, cmd::CharJustify, cmd::CharOut>;
using DisplayList = std::vector<DrawCommand>;

// One call as text, e.g. "igrlineto(1, 0.800000012)": reals with nine
// significant digits (enough to tell single-precision values apart), texts
// between quotes as their bytes.
std::string describe(const DrawCommand& command);

// The drawing half of a layer: every drawing call is appended to the
// display list, then changed() is called.
class DisplayListGraphics : public Graphics {
 public:
  void igrunits(float left, float bottom, float right, float top) override;
  void igrlinetype(std::int32_t type) override;
  void igrcolourn(std::int32_t colour) override;
  void igrmoveto(float x, float y) override;
  void igrlineto(float x, float y) override;
  void igrfillpattern(std::int32_t style, std::int32_t density) override;
  void igrcircle(float x, float y, float radius) override;
  void igrcharspacing(std::string_view spacing) override;
  void igrcharset(std::string_view set) override;
  void igrcharsize(float width, float height) override;
  void igrcharjustify(std::string_view justify) override;
  void igrcharout(float x, float y, std::string_view text) override;

  const DisplayList& display_list() const { return list_; }

 protected:
  virtual void changed() {}

 private:
  void add(DrawCommand command);
  DisplayList list_;
};

}  // namespace chart
