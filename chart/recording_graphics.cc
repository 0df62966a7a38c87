/*
 * Each window call is logged by name and each message box is kept. windowopen returns the preset
 * window_opens. wmessage hands out queued events in order and notes how much had been drawn at
 * each wait, so a test can tell what was on screen before the program waited.
 */
#include "chart/recording_graphics.h"

#include <stdexcept>

namespace chart::test {

void RecordingGraphics::winitialise(std::string_view initialisation_file) {
  window_calls.push_back("winitialise(\"" + std::string(initialisation_file) +
                         "\")");
}

bool RecordingGraphics::windowopen(const WindowStyle& window_style) {
  window_calls.push_back("windowopen");
  style = window_style;
  return window_opens;
}

std::int32_t RecordingGraphics::wmessage(WindowMessage& message) {
  window_calls.push_back("wmessage");
  // The size is noted before the empty check, so it is kept even for the wait that throws.
  drawn_at_wait.push_back(display_list().size());
  if (events.empty()) throw std::runtime_error("wmessage: no event left");
  message = events.front();
  events.pop_front();
  return kKeyPressed;
}

void RecordingGraphics::message_box(const std::vector<std::string>& lines,
                                    BoxIcon icon, std::string_view caption) {
  boxes.push_back(ShownBox{lines, icon, std::string(caption)});
}

std::vector<std::string> RecordingGraphics::drawing() const {
  std::vector<std::string> calls;
  for (const DrawCommand& command : display_list()) {
    calls.push_back(describe(command));
  }
  return calls;
}

void RecordingGraphics::changed() {
  if (display_list().size() > max_drawing_calls) {
    throw std::length_error("drawing does not end");
  }
}

}  // namespace chart::test
