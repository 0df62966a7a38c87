// The real chart program on a display: what it shows, what it ignores, how
// it ends. The display comes from QC_TEST_DISPLAY (the test script starts a
// private X server); without it these tests are skipped, except the one
// that runs without any display.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "chart/fltk_graphics.h"
#include "chart/renderer.h"
#include "tests/support/lab.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the test
// framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/x11/x_windows.h"

extern char** environ;

namespace chart {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const char* test_display() {
  const char* display = std::getenv("QC_TEST_DISPLAY");
  return display != nullptr && *display != '\0' ? display : nullptr;
}

// The chart of these files: target 0.8, e 0.02, 25 results of which the
// last 20 are drawn; none lies on a control line.
constexpr float kCible = 0.8f;
constexpr float kE = 0.02f;
double result(int i) { return 0.8 + 0.01 * ((i % 4) - 1.5); }

void write_lab(const qc::test::TempLab& lab) {
  lab.write("Cibles.txt", "   0.80000   0.02000   20010303  \r\n");
  std::string history;
  for (int i = 1; i <= 25; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%8.4f     20010303       0.8000  0.0200\r\n",
                  result(i));
    history += line;
  }
  lab.write("Ref_mat.txt", history);
}

// The chart program as a child process; killed when the test ends.
class Child {
 public:
  // `display` nullptr: started with no DISPLAY at all.
  Child(const fs::path& folder, const char* display, const fs::path& out,
        const fs::path& err) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    }
    if (display != nullptr) env.push_back(std::string("DISPLAY=") + display);
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string binary = QC_RAVLIN_BINARY;
    const std::string dir = folder.string();
    const std::string out_name = out.string();
    const std::string err_name = err.string();

    pid_ = fork();
    if (pid_ == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int o = open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || o < 0 || e < 0 || chdir(dir.c_str()) != 0) _exit(127);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
      execve(binary.c_str(), argv, envp.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool running() {
    poll();
    return !status_;
  }
  // The exit status, once the child has ended within `timeout`; -1 when it
  // died by a signal.
  std::optional<int> exit_status(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!poll() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(20ms);
    }
    return status_;
  }

 private:
  bool poll() {
    if (status_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return status_.has_value();
  }
  pid_t pid_ = -1;
  std::optional<int> status_;
};

std::string contents(const fs::path& path) {
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
  }
  return text;
}

bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = 10000ms) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

struct Rect {
  int x, y, width, height;
};

// The test's own connection to the display: finds the chart window, reads
// pixels of the screen, covers windows and sends requests.
class Screen {
 public:
  explicit Screen(const char* name) : display_(XOpenDisplay(name)) {}
  ~Screen() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  bool open() const { return display_ != nullptr; }
  Display* display() const { return display_; }
  Window root() const { return DefaultRootWindow(display_); }

  // The mapped top-level window whose title holds `title`; the topmost one
  // if there are several.
  std::optional<Window> top_level(const char* title) {
    const Window window = qc::test::viewable_top_level(display_, title);
    return window != 0 ? std::optional<Window>(window) : std::nullopt;
  }

  std::optional<Window> chart_window() { return top_level("inter-s"); }

  // The title as the window shows it (UTF-8).
  std::string title(Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    std::string text;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False),
                           0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &after, &value) == Success &&
        value != nullptr) {
      text.assign(reinterpret_cast<const char*>(value), count);
    }
    if (value != nullptr) XFree(value);
    return text;
  }

  // The client area of the chart window, in screen pixels.
  Rect client_area(Window window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, root(), 0, 0, &x, &y, &child);
    return Rect{x, y + kMenuBarHeight, attributes.width,
                attributes.height - kMenuBarHeight};
  }

  Rgb pixel(int x, int y) {
    XImage* image = XGetImage(display_, root(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return Rgb{1, 2, 3};
    const unsigned long value = XGetPixel(image, 0, 0);
    const Rgb rgb{component(value, image->red_mask), component(value, image->green_mask),
                  component(value, image->blue_mask)};
    XDestroyImage(image);
    return rgb;
  }

  // One row of pixels, from x0 to x1 inclusive.
  std::vector<Rgb> row(int x0, int x1, int y) {
    std::vector<Rgb> pixels;
    XImage* image = XGetImage(display_, root(), x0, y, static_cast<unsigned>(x1 - x0 + 1),
                              1, AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    for (int x = 0; x <= x1 - x0; ++x) {
      const unsigned long value = XGetPixel(image, x, 0);
      pixels.push_back(Rgb{component(value, image->red_mask),
                           component(value, image->green_mask),
                           component(value, image->blue_mask)});
    }
    XDestroyImage(image);
    return pixels;
  }

  // A request to close the window, as a window manager sends it.
  void request_close(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
  }

  // Maps a black window over the whole screen; destroy it with uncover.
  Window cover() {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
    const Window window = XCreateWindow(
        display_, root(), 0, 0, static_cast<unsigned>(DisplayWidth(display_, 0)),
        static_cast<unsigned>(DisplayHeight(display_, 0)), 0, CopyFromParent,
        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, window);
    XSync(display_, False);
    return window;
  }
  void uncover(Window window) {
    XDestroyWindow(display_, window);
    XSync(display_, False);
  }

  void resize(Window window, unsigned width, unsigned height) {
    XResizeWindow(display_, window, width, height);
    XSync(display_, False);
  }

 private:
  static unsigned char component(unsigned long value, unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++shift;
    }
    return static_cast<unsigned char>((value >> shift) & mask);
  }
  Display* display_;
};

// A busy X server may refuse a connection for a moment: try again.
bool open_screen(std::optional<Screen>& screen, const char* display) {
  return eventually([&] {
    screen.emplace(display);
    return screen->open();
  }, 5000ms);
}

// Where user coordinates of this chart land on the screen.
struct ChartGeometry {
  Rect area;
  UserMapping mapping;
  ChartGeometry(const Rect& client)
      : area(client),
        mapping(-4.2, double{kCible} - 9 * double{kE}, 25.2,
                double{kCible} + 9 * double{kE}, client.width, client.height) {}
  int x(double user_x) const { return area.x + static_cast<int>(std::lround(mapping.px(user_x))); }
  int y(double user_y) const { return area.y + static_cast<int>(std::lround(mapping.py(user_y))); }
};

void xdotool(const char* display, const std::string& arguments) {
  const std::string command =
      std::string("DISPLAY=") + display + " xdotool " + arguments + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kMagenta{211, 0, 211};
constexpr Rgb kBlue{0, 0, 255};

// A test with the chart program running on the test display.
class ChartOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = test_display();
    if (display_ == nullptr) GTEST_SKIP() << "QC_TEST_DISPLAY is not set";
    ASSERT_TRUE(open_screen(screen_, display_)) << display_;
    write_lab(lab_);
    child_.emplace(lab_.path(), display_, output_.file("out"), output_.file("err"));
    ASSERT_TRUE(eventually([this] { return (window_ = screen_->chart_window()).has_value(); }))
        << "no chart window; stderr: " << contents(output_.file("err"));
    ASSERT_TRUE(eventually([this] { return newest_disc_shown(); }));
  }

  ChartGeometry geometry() { return ChartGeometry(screen_->client_area(*window_)); }

  // The newest result's disc, at x = 20.
  bool newest_disc_shown() {
    const ChartGeometry g = geometry();
    return screen_->pixel(g.x(20), g.y(result(25))) == kMagenta;
  }

  // Share of the pixels of the line at height y, from x = 0.5 to 19.5, that
  // have the colour; the best of the rows next to where it should lie.
  double line_share(double y, Rgb colour) {
    const ChartGeometry g = geometry();
    double best = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      const std::vector<Rgb> pixels = screen_->row(g.x(0.5), g.x(19.5), g.y(y) + dy);
      int count = 0;
      for (const Rgb& p : pixels) count += p == colour ? 1 : 0;
      if (!pixels.empty()) best = std::max(best, double(count) / double(pixels.size()));
    }
    return best;
  }

  void expect_chart_shown() {
    const ChartGeometry g = geometry();
    for (int k = 1; k <= 20; ++k) {
      EXPECT_EQ(screen_->pixel(g.x(k), g.y(result(k + 5))), kMagenta) << "disc " << k;
    }
    EXPECT_GT(line_share(kCible, kBlack), 0.99);  // solid target line
    for (const int i : {-3, -2, -1, 1, 2, 3}) {
      const double share = line_share(double{kCible} + i * double{kE}, kBlue);
      EXPECT_GT(share, 0.4) << i;  // dashed: blue with gaps
      EXPECT_LT(share, 0.9) << i;
    }
  }

  const char* display_ = nullptr;
  qc::test::TempLab lab_;
  qc::test::TempLab output_;
  std::optional<Screen> screen_;
  std::optional<Child> child_;
  std::optional<Window> window_;
};

TEST_F(ChartOnDisplay, ShowsTheChartOnAWhiteClientArea) {
  expect_chart_shown();
  EXPECT_EQ(screen_->title(*window_),
            std::string(24, ' ') + "Contrôle de qualité inter-séries");
  // Maximised: with no window manager on the test display, the window
  // covers the screen itself, its menu bar at the top.
  const ChartGeometry g = geometry();
  EXPECT_EQ(g.area.x, 0);
  EXPECT_EQ(g.area.y, kMenuBarHeight);
  EXPECT_EQ(g.area.width, DisplayWidth(screen_->display(), 0));
  EXPECT_EQ(g.area.height + kMenuBarHeight, DisplayHeight(screen_->display(), 0));
  // Corners of the client area and the space between title and axis.
  EXPECT_EQ(screen_->pixel(g.area.x + 2, g.area.y + 2), kWhite);
  EXPECT_EQ(screen_->pixel(g.area.x + g.area.width - 3, g.area.y + g.area.height - 3), kWhite);
  EXPECT_EQ(screen_->pixel(g.x(10), g.y(0.955)), kWhite);
  // Mostly white: the chart is lines and small texts.
  int white = 0, total = 0;
  for (int y = g.area.y; y < g.area.y + g.area.height; y += 7) {
    for (const Rgb& p : screen_->row(g.area.x, g.area.x + g.area.width - 1, y)) {
      white += p == kWhite ? 1 : 0;
      ++total;
    }
  }
  EXPECT_GT(double(white) / total, 0.9);
}

TEST_F(ChartOnDisplay, KeysClicksAndCloseRequestsLeaveItRunningTheMenuCommandEndsIt) {
  const ChartGeometry g = geometry();
  const std::string inside =
      "mousemove " + std::to_string(g.x(10)) + " " + std::to_string(g.y(0.7));
  xdotool(display_, inside + " key a Escape Return alt+F4");
  xdotool(display_, inside + " click 1 click 2 click 3");
  screen_->request_close(*window_);
  std::this_thread::sleep_for(700ms);
  ASSERT_TRUE(child_->running());
  EXPECT_TRUE(screen_->chart_window().has_value());
  expect_chart_shown();

  const ChartGeometry now = geometry();
  xdotool(display_, "mousemove " + std::to_string(now.area.x + 80) + " " +
                        std::to_string(now.area.y - kMenuBarHeight / 2) + " click 1");
  EXPECT_EQ(child_->exit_status(10000ms), 0);
  EXPECT_EQ(contents(output_.file("out")), "");
  EXPECT_EQ(contents(output_.file("err")), "");
}

TEST_F(ChartOnDisplay, ChartIsStillThereAfterTheWindowWasCoveredOrResized) {
  const Window cover = screen_->cover();
  const ChartGeometry g = geometry();
  ASSERT_TRUE(eventually([&] { return screen_->pixel(g.x(20), g.y(result(25))) == kBlack; }));
  screen_->uncover(cover);
  ASSERT_TRUE(eventually([this] { return newest_disc_shown(); }));
  expect_chart_shown();

  screen_->resize(*window_, 900, 700);
  ASSERT_TRUE(eventually([this] { return geometry().area.width == 900; }));
  ASSERT_TRUE(eventually([this] { return newest_disc_shown(); }));
  expect_chart_shown();
  EXPECT_TRUE(child_->running());
}

TEST(RavlinFailure, DiagnosticIsShownInABoxAndTheRunEndsWhenItIsClosed) {
  const char* display = test_display();
  if (display == nullptr) GTEST_SKIP() << "QC_TEST_DISPLAY is not set";
  std::optional<Screen> open;
  ASSERT_TRUE(open_screen(open, display)) << display;
  Screen& screen = *open;
  qc::test::TempLab lab;
  qc::test::TempLab output;
  fs::create_directory(lab.file("Cibles.txt"));  // cannot be opened as a file
  Child child(lab.path(), display, output.file("out"), output.file("err"));
  ASSERT_TRUE(eventually([&] { return screen.top_level("ravlin").has_value(); }))
      << contents(output.file("err"));
  ASSERT_TRUE(child.running());
  EXPECT_FALSE(screen.chart_window().has_value());
  const int middle_x = DisplayWidth(screen.display(), 0) / 2;
  const int middle_y = DisplayHeight(screen.display(), 0) / 2;
  xdotool(display, "mousemove " + std::to_string(middle_x) + " " +
                       std::to_string(middle_y) + " key Return");
  EXPECT_EQ(child.exit_status(10000ms), 12);
  EXPECT_EQ(contents(output.file("err")), "");
  EXPECT_EQ(contents(output.file("out")), "");
}

TEST(RavlinWithoutDisplay, SaysTheWindowCannotBeMadeAndEndsWithStatusTwelve) {
  qc::test::TempLab lab;
  qc::test::TempLab output;
  write_lab(lab);
  Child child(lab.path(), nullptr, output.file("out"), output.file("err"));
  EXPECT_EQ(child.exit_status(20000ms), 12);
  EXPECT_EQ(contents(output.file("err")).rfind("Failed to create window - aborting.", 0), 0u)
      << contents(output.file("err"));
  EXPECT_EQ(contents(output.file("out")), "");
}

}  // namespace
}  // namespace chart
