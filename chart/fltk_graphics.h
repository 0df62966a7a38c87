// The chart window over FLTK: one window shown maximised with a title and a
// one-item menu bar over a white client area, drawing in user coordinates,
// a blocking wait for the window's events, and message boxes.
//
// Everything drawn is kept in a display list and painted again whenever the
// window system asks (after the window was covered, restored or resized),
// mapped onto the client area as it is then.
#pragma once

#include <memory>
#include <vector>

#include "chart/display_list.h"
#include "chart/graphics.h"

namespace chart {

// Height of the menu bar above the client area, in pixels.
inline constexpr int kMenuBarHeight = 30;

class FltkGraphics : public DisplayListGraphics {
 public:
  // `menus`: the menu resources a window style may name.
  explicit FltkGraphics(std::vector<MenuResource> menus);
  ~FltkGraphics() override;
  FltkGraphics(const FltkGraphics&) = delete;
  FltkGraphics& operator=(const FltkGraphics&) = delete;

  void winitialise(std::string_view initialisation_file) override;
  bool windowopen(const WindowStyle& style) override;
  std::int32_t wmessage(WindowMessage& message) override;
  bool has_display() override;
  void message_box(const std::vector<std::string>& lines, BoxIcon icon,
                   std::string_view caption) override;

 protected:
  void changed() override;

 public:
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace chart
