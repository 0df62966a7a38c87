// A stand-in for the chart window in tests: it keeps every drawing call,
// the window calls and the message boxes, and answers wmessage from a list
// of events given in advance.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "chart/display_list.h"
#include "chart/graphics.h"

namespace chart::test {

struct ShownBox {
  std::vector<std::string> lines;
  BoxIcon icon;
  std::string caption;
};

class RecordingGraphics : public DisplayListGraphics {
 public:
  // What the window system is made to do.
  bool display = true;
  bool window_opens = true;
  std::deque<WindowMessage> events;  // handed out by wmessage, in order
  std::size_t max_drawing_calls = 100000;

  // What the program did.
  std::vector<std::string> window_calls;  // winitialise, windowopen, wmessage
  std::optional<WindowStyle> style;
  std::vector<ShownBox> boxes;
  // Size of the display list at each wmessage call.
  std::vector<std::size_t> drawn_at_wait;

  void winitialise(std::string_view initialisation_file) override;
  bool windowopen(const WindowStyle& style) override;
  // Throws std::runtime_error when no event is left: the program would wait
  // for ever.
  std::int32_t wmessage(WindowMessage& message) override;
  bool has_display() override { return display; }
  void message_box(const std::vector<std::string>& lines, BoxIcon icon,
                   std::string_view caption) override;

  // The drawing calls as text (see describe()).
  std::vector<std::string> drawing() const;

 protected:
  // Throws std::length_error past max_drawing_calls, so that a drawing that
  // would not end fails the test instead of filling the memory.
  void changed() override;
};

}  // namespace chart::test
