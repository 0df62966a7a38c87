/*
 * Turns each drawing call into a stored DrawCommand and turns a stored command back into text.
 * Every DisplayListGraphics method builds one cmd struct from its arguments, copying any
 * string_view into an owned string, and hands it to add, which appends it and then calls
 * changed(). describe goes the other way: std::visit picks the Describer overload for the stored
 * alternative, which writes the call under the name of the method that recorded it, with reals
 * through real and texts through quoted.
 */
#include "chart/display_list.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace chart {
namespace {

std::string real(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
  return buffer;
}

// The arguments arrive already formatted; ", " goes only between them, so an empty list gives
// "name()".
std::string call(std::string_view name, std::initializer_list<std::string> args) {
  std::string text(name);
  text += '(';
  bool first = true;
  for (const std::string& arg : args) {
    if (!first) text += ", ";
    text += arg;
    first = false;
  }
  text += ')';
  return text;
}

// The bytes pass through with no escaping or re-encoding.
std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// One overload for each of the twelve DrawCommand alternatives; std::visit needs all of them
// covered, so a new alternative does not compile until it gets one here.
struct Describer {
  std::string operator()(const cmd::Units& c) const {
    return call("igrunits", {real(c.left), real(c.bottom), real(c.right), real(c.top)});
  }
  std::string operator()(const cmd::LineType& c) const {
    return call("igrlinetype", {std::to_string(c.type)});
  }
  std::string operator()(const cmd::Colour& c) const {
    return call("igrcolourn", {std::to_string(c.number)});
  }
  std::string operator()(const cmd::MoveTo& c) const {
    return call("igrmoveto", {real(c.x), real(c.y)});
  }
  std::string operator()(const cmd::LineTo& c) const {
    return call("igrlineto", {real(c.x), real(c.y)});
  }
  std::string operator()(const cmd::FillPattern& c) const {
    return call("igrfillpattern", {std::to_string(c.style), std::to_string(c.density)});
  }
  std::string operator()(const cmd::Circle& c) const {
    return call("igrcircle", {real(c.x), real(c.y), real(c.radius)});
  }
  std::string operator()(const cmd::CharSpacing& c) const {
    return call("igrcharspacing", {quoted(c.spacing)});
  }
  std::string operator()(const cmd::CharSet& c) const {
    return call("igrcharset", {quoted(c.set)});
  }
  std::string operator()(const cmd::CharSize& c) const {
    return call("igrcharsize", {real(c.width), real(c.height)});
  }
  std::string operator()(const cmd::CharJustify& c) const {
    return call("igrcharjustify", {quoted(c.justify)});
  }
  std::string operator()(const cmd::CharOut& c) const {
    return call("igrcharout", {real(c.x), real(c.y), quoted(c.text)});
  }
};

}  // namespace

std::string describe(const DrawCommand& command) {
  return std::visit(Describer{}, command);
}

// The command is appended before changed() runs, so an override already finds it in
// display_list().
void DisplayListGraphics::add(DrawCommand command) {
  list_.push_back(std::move(command));
  changed();
}

void DisplayListGraphics::igrunits(float left, float bottom, float right, float top) {
  add(cmd::Units{left, bottom, right, top});
}
void DisplayListGraphics::igrlinetype(std::int32_t type) { add(cmd::LineType{type}); }
void DisplayListGraphics::igrcolourn(std::int32_t colour) { add(cmd::Colour{colour}); }
void DisplayListGraphics::igrmoveto(float x, float y) { add(cmd::MoveTo{x, y}); }
void DisplayListGraphics::igrlineto(float x, float y) { add(cmd::LineTo{x, y}); }
void DisplayListGraphics::igrfillpattern(std::int32_t style, std::int32_t density) {
  add(cmd::FillPattern{style, density});
}
void DisplayListGraphics::igrcircle(float x, float y, float radius) {
  add(cmd::Circle{x, y, radius});
}
void DisplayListGraphics::igrcharspacing(std::string_view spacing) {
  add(cmd::CharSpacing{std::string(spacing)});
}
void DisplayListGraphics::igrcharset(std::string_view set) {
  add(cmd::CharSet{std::string(set)});
}
void DisplayListGraphics::igrcharsize(float width, float height) {
  add(cmd::CharSize{width, height});
}
void DisplayListGraphics::igrcharjustify(std::string_view justify) {
  add(cmd::CharJustify{std::string(justify)});
}
void DisplayListGraphics::igrcharout(float x, float y, std::string_view text) {
  add(cmd::CharOut{x, y, std::string(text)});
}

}  // namespace chart
