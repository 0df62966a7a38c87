// The window and graphics operations the chart program calls, as one
// abstract interface: the real window (fltk_graphics.h) and a recording
// stand-in for tests both implement it.
//
// Texts handed to the layer (titles, menu items, chart texts, message lines)
// are Windows-1252 bytes; an implementation converts them at its own edge.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chart {

// window_style: what windowopen makes of the window.
struct WindowStyle {
  std::int32_t flags = 0;   // kShowMaximised
  std::int32_t x = 0;       // negative: centred horizontally
  std::int32_t y = 0;       // negative: centred vertically
  std::int32_t width = 0;   // zero or less: 80 % of the screen width
  std::int32_t height = 0;  // zero or less: 80 % of the screen height
  std::int32_t menu_id = 0; // the menu resource that becomes the menu bar
  std::string title;        // 80 characters; trailing blanks are dropped
};

inline constexpr std::int32_t kShowMaximised = 8;

// A menu resource: a menu bar of one command item, no drop-down.
struct MenuResource {
  std::int32_t id = 0;
  std::string item_text;
  std::int32_t command = 0;
};

// window_message: filled by wmessage for each event.
struct WindowMessage {
  std::int32_t window = 0;
  std::int32_t value1 = 0;
  std::int32_t value2 = 0;
  std::int32_t value3 = 0;
  std::int32_t value4 = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Event types returned by wmessage. value1 then holds: the key code, the
// menu item's command, the mouse button (1 left, 2 middle, 3 right), the
// width of the area repainted, the new client width, or -1.
enum EventType : std::int32_t {
  kKeyPressed = 1,
  kMenuChosen = 2,
  kMouseButton = 3,
  kExpose = 4,
  kResized = 5,
  kCloseRequest = 6,
};

enum class BoxIcon { information, stop };

class Graphics {
 public:
  virtual ~Graphics() = default;

  // Window and wait.
  virtual void winitialise(std::string_view initialisation_file) = 0;
  // True when the window is open; false when it could not be made.
  virtual bool windowopen(const WindowStyle& style) = 0;
  // Blocks until the window has an event to report; returns its type.
  virtual std::int32_t wmessage(WindowMessage& message) = 0;

  // Drawing, in user coordinates. Every setting holds until changed.
  virtual void igrunits(float left, float bottom, float right, float top) = 0;
  virtual void igrlinetype(std::int32_t type) = 0;
  virtual void igrcolourn(std::int32_t colour) = 0;
  virtual void igrmoveto(float x, float y) = 0;
  virtual void igrlineto(float x, float y) = 0;
  virtual void igrfillpattern(std::int32_t style, std::int32_t density) = 0;
  virtual void igrcircle(float x, float y, float radius) = 0;
  virtual void igrcharspacing(std::string_view spacing) = 0;
  virtual void igrcharset(std::string_view set) = 0;
  virtual void igrcharsize(float width, float height) = 0;
  virtual void igrcharjustify(std::string_view justify) = 0;
  virtual void igrcharout(float x, float y, std::string_view text) = 0;

  // The windowing system's message box. has_display tells whether one can be
  // shown at all; message_box blocks until the operator has closed it.
  virtual bool has_display() = 0;
  virtual void message_box(const std::vector<std::string>& lines, BoxIcon icon,
                           std::string_view caption) = 0;
};

}  // namespace chart
