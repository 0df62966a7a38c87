/*
 * Puts the chart on an X11 display through FLTK and turns the toolkit's callbacks into a queue of
 * events. The window, the optional one-item menu bar and the white client area share one Impl.
 * Their handlers and callbacks only push events onto its deque. wmessage pops those events one at
 * a time and runs the toolkit's loop while the deque is empty. Each repaint reads the inherited
 * display list through a canvas that shifts and rounds the renderer's coordinates into window
 * pixels. The display must be opened by has_display before a window or box is made, and both entry
 * points call it first.
 */
#include "chart/fltk_graphics.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "chart/renderer.h"
#include "common/encoding.h"

namespace chart {
namespace {

// Liberation Sans has the metrics of the face the chart was laid out for.
constexpr Fl_Font kChartFont = FL_FREE_FONT;
// Dash pattern for FL_DASH lines: 12 pixels drawn, then 6 skipped; the 0 ends the list, as FLTK
// requires.
char kDashes[] = {12, 6, 0};

// One queued window event: type is an EventType and value1 its single value; x and y stay 0 except
// for mouse buttons, which carry the press position within the client area.
struct Event {
  std::int32_t type;
  std::int32_t value1;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

int whole(double value) { return static_cast<int>(std::lround(value)); }

// Rounds a font size to whole pixels, never below 1: a size of 0.3 rounds to 0 and becomes 1.
Fl_Fontsize font_pixels(double size) {
  return static_cast<Fl_Fontsize>(std::max(1L, std::lround(size)));
}

// Draws the renderer's shapes with FLTK calls. Each coordinate is relative to the client area, is
// rounded on its own and is then shifted by the area's position in the window (ox_, oy_).
class FltkCanvas : public Canvas {
 public:
  FltkCanvas(int origin_x, int origin_y) : ox_(origin_x), oy_(origin_y) {}

  void line(double x0, double y0, double x1, double y1, Rgb colour,
            bool dashed) override {
    fl_color(colour.red, colour.green, colour.blue);
    if (dashed) {
      fl_line_style(FL_DASH, 0, kDashes);
    } else {
      fl_line_style(FL_SOLID);
    }
    fl_line(ox_ + whole(x0), oy_ + whole(y0), ox_ + whole(x1), oy_ + whole(y1));
    // Restores the default style, so later FLTK drawing such as the menu bar is not dashed.
    fl_line_style(0);
  }

  void disc(double cx, double cy, double radius, Rgb colour,
            bool filled) override {
    fl_color(colour.red, colour.green, colour.blue);
    // A tiny radius still draws one pixel: a radius of 0.2 gives whole(0.4) = 0, which is raised
    // to 1.
    const int diameter = std::max(1, whole(2 * radius));
    const int left = ox_ + whole(cx - radius);
    const int top = oy_ + whole(cy - radius);
    if (filled) fl_pie(left, top, diameter, diameter, 0, 360);
    // The outline is drawn in both cases, so a filled disc also gets an edge in the same colour.
    fl_arc(left, top, diameter, diameter, 0, 360);
  }

  double text_width(std::string_view text, double size) override {
    fl_font(kChartFont, font_pixels(size));
    // Measures the UTF-8 form, the same string text() draws, so the widths match what appears.
    return fl_width(qc::utf8_from_cp1252(text).c_str());
  }

  void text(double left, double centre_y, std::string_view text, double size,
            Rgb colour) override {
    fl_font(kChartFont, font_pixels(size));
    fl_color(colour.red, colour.green, colour.blue);
    // Centres the text's height on centre_y: with height 16 and descent 4, a centre of 100 gives a
    // baseline of 104.
    const double baseline = centre_y + fl_height() / 2.0 - fl_descent();
    fl_draw(qc::utf8_from_cp1252(text).c_str(), ox_ + whole(left),
            oy_ + whole(baseline));
  }

 private:
  int ox_, oy_;
};

}  // namespace

// State shared by the graphics object, the window, the client area and the callbacks, which all
// hold a reference or pointer to it, so it must outlive the window.
struct FltkGraphics::Impl {
  std::vector<MenuResource> menus;
  // probed records that opening the display was tried, so a failed try is not repeated;
  // display_open holds the outcome.
  bool probed = false;
  bool display_open = false;
  Fl_Window* window = nullptr;
  Fl_Widget* area = nullptr;
  // These strings keep the label texts alive, because FLTK keeps only a pointer to a label.
  std::string title;
  std::string menu_label;
  // The menu bar's array: entry 0 is the command item, and entry 1 stays zeroed to end the array.
  Fl_Menu_Item menu_items[2] = {};
  // Filled by the handlers during Fl::wait and drained in arrival order by wmessage.
  std::deque<Event> events;
  const DisplayList* list = nullptr;

  void post(Event event) { events.push_back(event); }
};

namespace {

// The client area: white, the chart painted from the display list on each
// repaint. Mouse buttons and keys pressed here are reported.
class ChartArea : public Fl_Widget {
 public:
  ChartArea(int x, int y, int w, int h, FltkGraphics::Impl& impl)
      : Fl_Widget(x, y, w, h), impl_(impl) {}

  void draw() override {
    // The clip keeps anything the renderer draws from spilling over the menu bar.
    fl_push_clip(x(), y(), w(), h());
    fl_color(FL_WHITE);
    fl_rectf(x(), y(), w(), h());
    if (impl_.list != nullptr) {
      FltkCanvas canvas(x(), y());
      // The chart is fitted to the area's current size, so after a resize the next repaint maps it
      // onto the new size.
      render(*impl_.list, w(), h(), canvas);
    }
    fl_pop_clip();
  }

  int handle(int event) override {
    switch (event) {
      case FL_PUSH:
        // The position is made relative to the client area, the same frame the canvas draws in.
        impl_.post({kMouseButton, Fl::event_button(), Fl::event_x() - x(),
                    Fl::event_y() - y()});
        // Takes the keyboard focus, so later keys reach the FL_KEYBOARD case below.
        Fl::focus(this);
        return 1;
      // Accepting these events is what lets FLTK give this widget the focus at all.
      case FL_FOCUS:
      case FL_UNFOCUS:
        return 1;
      case FL_KEYBOARD:
        impl_.post({kKeyPressed, Fl::event_key()});
        return 1;
      default:
        return Fl_Widget::handle(event);
    }
  }

 private:
  FltkGraphics::Impl& impl_;
};

// The window reports repaints and resizes, and takes every key itself, so
// that no key (not even Escape) closes it. It is double-buffered: a repaint
// never shows the client area half drawn.
class ChartWindow : public Fl_Double_Window {
 public:
  ChartWindow(int x, int y, int w, int h, const char* title,
              FltkGraphics::Impl& impl)
      : Fl_Double_Window(x, y, w, h, title), impl_(impl) {}

  void flush() override {
    // Reports an expose, with the window width as value1, before the double-buffered redraw;
    // damage set only by redraw(), as after changed(), posts nothing.
    if ((damage() & FL_DAMAGE_EXPOSE) != 0) impl_.post({kExpose, w()});
    Fl_Double_Window::flush();
  }

  void resize(int x, int y, int w, int h) override {
    // This is checked before the base call changes w() and h(). A move alone posts nothing, and
    // neither does sizing before the window is shown.
    const bool sized = w != this->w() || h != this->h();
    Fl_Double_Window::resize(x, y, w, h);
    if (sized && shown()) impl_.post({kResized, w});
  }

  int handle(int event) override {
    if (event == FL_KEYBOARD) {
      impl_.post({kKeyPressed, Fl::event_key()});
      return 1;
    }
    // Shortcuts go to the children first, so the menu bar can take its own. Any other shortcut is
    // reported as a key and consumed, so Escape cannot close the window.
    if (event == FL_SHORTCUT) {
      if (Fl_Double_Window::handle(event)) return 1;
      impl_.post({kKeyPressed, Fl::event_key()});
      return 1;
    }
    return Fl_Double_Window::handle(event);
  }

 private:
  FltkGraphics::Impl& impl_;
};

// A close request is reported and nothing more: the window stays open.
void on_window(Fl_Widget*, void* data) {
  auto& impl = *static_cast<FltkGraphics::Impl*>(data);
  // Other callback reasons are ignored, and the window is never hidden here.
  if (Fl::event() == FL_CLOSE) impl.post({kCloseRequest, -1});
}

void on_menu(Fl_Widget* widget, void* data) {
  auto& impl = *static_cast<FltkGraphics::Impl*>(data);
  // mvalue gives the item just picked; its argument is the command stored in windowopen.
  const Fl_Menu_Item* item = static_cast<Fl_Menu_Bar*>(widget)->mvalue();
  if (item != nullptr) {
    impl.post({kMenuChosen, static_cast<std::int32_t>(item->argument())});
  }
}

std::string without_trailing_blanks(std::string text) {
  // find_last_not_of returns npos for an all-blank or empty string, and npos + 1 wraps to 0, which
  // erases everything: "ab  " keeps "ab", and "   " becomes empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool window_manager_running() {
  // With only_if_exists set to True, the atom is None when no client has ever created it, so no
  // manager can have set it.
  const Atom check = XInternAtom(fl_display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* value = nullptr;
  // Asks for one 32-bit item of type WINDOW; a manager counts as running only when exactly one
  // such window comes back.
  const int status = XGetWindowProperty(
      fl_display, RootWindow(fl_display, fl_screen), check, 0, 1, False,
      XA_WINDOW, &type, &format, &count, &after, &value);
  if (value != nullptr) XFree(value);
  return status == Success && type == XA_WINDOW && count == 1;
}

// Title bar and sizing frame only: no system menu, so no close box, and no
// minimise or maximise box.
void set_frame(Fl_Window& window) {
  struct {
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
  } hints = {1 | 2, 2 | 4, 2 | 4 | 8, 0, 0};
  // Written as five 32-bit items that replace any earlier hints; this needs the window's X id, so
  // it can only happen after show().
  const Atom atom = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(fl_display, fl_xid(&window), atom, atom, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&hints), 5);
}

void maximise(Fl_Window& window, int sx, int sy, int sw, int sh) {
  // Without a manager, nothing would act on the state request below, so the window is resized to
  // the work area directly.
  if (!window_manager_running()) {
    // Nobody else will do it: cover the work area.
    window.resize(sx, sy, sw, sh);
    return;
  }
  // Asks for both maximised states at once, in a message sent to the root window with the
  // substructure masks.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = fl_xid(&window);
  event.xclient.message_type = XInternAtom(fl_display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // add
  event.xclient.data.l[1] = static_cast<long>(
      XInternAtom(fl_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  event.xclient.data.l[2] = static_cast<long>(
      XInternAtom(fl_display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  event.xclient.data.l[3] = 1;
  XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Labels draw "@" as the start of a symbol; "@@" draws it as itself.
std::string plain_label(std::string_view text) {
  // Doubles each '@': "a@b" becomes "a@@b", which is shown as "a@b".
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '@') out += '@';
  }
  return out;
}

}  // namespace

// The display is not opened here; has_display opens it on first use.
FltkGraphics::FltkGraphics(std::vector<MenuResource> menus)
    : impl_(std::make_unique<Impl>()) {
  impl_->menus = std::move(menus);
  // Each repaint reads the list through this pointer, so entries added later appear on the next
  // repaint.
  impl_->list = &display_list();
}

// Deleting the window also deletes the menu bar and client area it holds as children.
FltkGraphics::~FltkGraphics() { delete impl_->window; }

bool FltkGraphics::has_display() {
  if (!impl_->probed) {
    impl_->probed = true;
    // Opened here rather than by the toolkit, which would end the process
    // when there is no display.
    if (Display* display = XOpenDisplay(nullptr)) {
      // Hands the open connection to FLTK, so the toolkit does not open one of its own.
      fl_open_display(display);
      Fl::set_font(kChartFont, " Liberation Sans");
      impl_->display_open = true;
    }
  }
  return impl_->display_open;
}

// The initialisation file is ignored; only the display is opened.
void FltkGraphics::winitialise(std::string_view) { has_display(); }

bool FltkGraphics::windowopen(const WindowStyle& style) {
  // Only one window is made: this fails when there is no display or when a window already exists.
  if (!has_display() || impl_->window != nullptr) return false;

  int sx = 0, sy = 0, sw = 0, sh = 0;
  Fl::screen_work_area(sx, sy, sw, sh);
  // A size of zero or less takes 80 % of the work area: with a work area of 1920 by 1040, the
  // client is 1536 by 832 and the window 862 high.
  const int client_w = style.width > 0 ? style.width : sw * 80 / 100;
  const int client_h = style.height > 0 ? style.height : sh * 80 / 100;
  const int w = client_w;
  const int h = client_h + kMenuBarHeight;
  // A negative position centres the window: in the example above, (1920 - 1536) / 2 = 192 and
  // (1040 - 862) / 2 = 89.
  const int x = style.x < 0 ? sx + (sw - w) / 2 : style.x;
  const int y = style.y < 0 ? sy + (sh - h) / 2 : style.y;

  impl_->title = qc::utf8_from_cp1252(without_trailing_blanks(style.title));
  // Widgets created from here until end() become children of this window.
  auto* window = new ChartWindow(x, y, w, h, impl_->title.c_str(), *impl_);
  impl_->window = window;
  int area_top = 0;
  // Only the first resource with the style's menu id is used. If none matches, no bar is made and
  // the area fills the whole height, including the 30 pixels added for a bar.
  for (const MenuResource& menu : impl_->menus) {
    if (menu.id != style.menu_id) continue;
    impl_->menu_label = plain_label(qc::utf8_from_cp1252(menu.item_text));
    impl_->menu_items[0] = Fl_Menu_Item{};
    impl_->menu_items[0].label(impl_->menu_label.c_str());
    impl_->menu_items[0].argument(menu.command);
    auto* bar = new Fl_Menu_Bar(0, 0, w, kMenuBarHeight);
    bar->menu(impl_->menu_items);
    bar->callback(on_menu, impl_.get());
    area_top = kMenuBarHeight;
    break;
  }
  auto* area = new ChartArea(0, area_top, w, h - area_top, *impl_);
  impl_->area = area;
  // The area takes up all size changes, so the chart keeps all the room beside the bar.
  window->resizable(area);
  window->callback(on_window, impl_.get());
  window->end();
  window->show();
  // The frame hints and maximising both need the X window that show() creates.
  set_frame(*window);
  if ((style.flags & kShowMaximised) != 0) maximise(*window, sx, sy, sw, sh);
  Fl::focus(area);
  // Handles pending events once, so the window is mapped before success is reported.
  Fl::check();
  return window->shown() != 0;
}

// Blocks in the toolkit's loop until a handler has queued an event, then hands out the oldest one;
// window is always 1, and value2 to value4 stay 0.
std::int32_t FltkGraphics::wmessage(WindowMessage& message) {
  while (impl_->events.empty()) Fl::wait(1e20);
  const Event event = impl_->events.front();
  impl_->events.pop_front();
  message = WindowMessage{};
  message.window = 1;
  message.value1 = event.value1;
  message.x = event.x;
  message.y = event.y;
  return event.type;
}

void FltkGraphics::changed() {
  if (impl_->area != nullptr) impl_->area->redraw();
}

// Shows a modal box and runs the toolkit's loop until the box is hidden; it does nothing without a
// display.
void FltkGraphics::message_box(const std::vector<std::string>& lines,
                               BoxIcon icon, std::string_view caption) {
  if (!has_display()) return;
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  const std::string label = plain_label(qc::utf8_from_cp1252(text));
  const std::string title = qc::utf8_from_cp1252(caption);

  // A fixed-pitch face, so that the mark under an invalid character stands
  // under it.
  constexpr Fl_Font kFace = FL_COURIER;
  constexpr Fl_Fontsize kSize = 14;
  fl_font(kFace, kSize);
  int text_w = 0, text_h = 0;
  // A width of 0 going in means no wrapping, so each line is measured whole.
  fl_measure(label.c_str(), text_w, text_h, 0);
  // Leaves 80 pixels for the icon column and 20 on the right, with at least 260 in all: text 300
  // wide gives a box 400 wide.
  const int w = std::max(260, 80 + text_w + 20);
  // Leaves room below for the OK button: text 40 high gives max(60, 40) + 70 = 130.
  const int h = std::max(60, text_h) + 70;

  Fl_Window box(w, h, title.c_str());
  Fl_Box symbol(15, 15, 44, 44, icon == BoxIcon::information ? "i" : "X");
  symbol.box(FL_OVAL_BOX);
  symbol.color(icon == BoxIcon::information ? FL_BLUE : FL_RED);
  symbol.labelcolor(FL_WHITE);
  symbol.labelfont(FL_TIMES_BOLD);
  symbol.labelsize(30);
  Fl_Box message(80, 15, text_w, std::max(44, text_h), label.c_str());
  message.labelfont(kFace);
  message.labelsize(kSize);
  message.align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
  // Sits 15 pixels in from the right edge and 12 above the bottom: in a 400 by 130 box, at (305,
  // 90).
  Fl_Return_Button ok(w - 95, h - 40, 80, 28, "OK");
  // Hiding the box ends the wait loop below; closing the box through its frame hides it too.
  ok.callback([](Fl_Widget* widget, void*) { widget->window()->hide(); });
  box.end();
  box.set_modal();
  int sx = 0, sy = 0, sw = 0, sh = 0;
  Fl::screen_work_area(sx, sy, sw, sh);
  box.position(sx + (sw - w) / 2, sy + (sh - h) / 2);
  box.show();
  while (box.shown()) Fl::wait(1e20);
}

}  // namespace chart
