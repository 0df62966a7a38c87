// Times whole runs of one program and reads its peak memory.
//
//   bench_run [--runs N] [--warmup N] [--lab DIR] [--input FILE]
//             [--window TITLE --colour RRGGBB] [--floor FLOOR]
//             -- PROGRAM [ARGS...]
//
// Before every run the work folder is emptied and refilled from the files of
// --lab, so that each run meets the same lab folder (a run that trims or
// files a record would otherwise change what the next one reads); this is
// not timed. A run is timed from just before the fork to the return of
// wait4, with standard input from --input (else /dev/null) and both output
// streams to /dev/null. Any run that does not end with status 0 is an error.
// The work folder is made under $TMPDIR, else /tmp.
//
// With --window, a run ends when a viewable top-level window whose title
// holds TITLE first shows a pixel of the colour: the time to the first
// painted chart. The program is then ended with SIGTERM.
//
// With --floor, every run of the program follows a run of FLOOR, a program
// that only starts and exits, so that both see the same load of the machine
// and their ratio holds even when that load drifts.
//
// Prints one line: median, minimum and maximum milliseconds over the timed
// runs, and the largest peak resident set size in KiB; with --floor the same
// four figures for FLOOR follow on the line.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifdef QC_BENCH_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/x11/x_windows.h"
#endif

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// One program to run, and how its run ends.
struct Program {
  std::vector<std::string> command;
  fs::path input = "/dev/null";
  std::string window_title;  // empty: the run ends when the program exits
  unsigned long colour = 0;
};

struct Options {
  int runs = 50;
  int warmup = 3;
  fs::path lab;
  Program program;
  fs::path floor;
};

fs::path work_base;  // removed on every way out

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "bench_run: %s\n", message.c_str());
  if (!work_base.empty()) {
    std::error_code ignored;
    fs::remove_all(work_base, ignored);
  }
  std::exit(1);
}

Options parse(int argc, char** argv) {
  Options options;
  int i = 1;
  auto value = [&](const char* name) -> std::string {
    if (i + 1 >= argc) fail(std::string(name) + " needs a value");
    return argv[++i];
  };
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs") {
      options.runs = std::stoi(value("--runs"));
    } else if (arg == "--warmup") {
      options.warmup = std::stoi(value("--warmup"));
    } else if (arg == "--lab") {
      options.lab = value("--lab");
    } else if (arg == "--input") {
      options.program.input = value("--input");
    } else if (arg == "--window") {
      options.program.window_title = value("--window");
    } else if (arg == "--colour") {
      options.program.colour = std::stoul(value("--colour"), nullptr, 16);
    } else if (arg == "--floor") {
      options.floor = value("--floor");
    } else if (arg == "--") {
      for (++i; i < argc; ++i) options.program.command.emplace_back(argv[i]);
    } else {
      fail("unknown argument " + arg);
    }
  }
  if (options.program.command.empty()) fail("no program given after --");
  if (options.runs < 1) fail("--runs must be at least 1");
  return options;
}

void refill(const fs::path& work, const fs::path& lab) {
  for (const auto& entry : fs::directory_iterator(work)) fs::remove_all(entry.path());
  if (lab.empty()) return;
  fs::copy(lab, work, fs::copy_options::recursive);
}

#ifdef QC_BENCH_X11
// The display connection that watches for the first painted chart: one for
// all the runs, opened with a few tries, since a connection can be refused
// now and then while the server is busy with a client that just went.
class Watcher {
 public:
  Watcher(std::string title, unsigned long colour)
      : display_(open_display()), title_(std::move(title)), colour_(colour) {
    // A window may vanish or not be viewable yet between the look-up and
    // the reading of its pixels; that is a "not yet", not an error.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~Watcher() { XCloseDisplay(display_); }

  static Display* open_display() {
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (Display* display = XOpenDisplay(nullptr)) return display;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    fail("cannot open the display (is DISPLAY set?)");
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // Whether a window of the title is on the screen: the previous run's
  // window may outlive its program for a moment, and must not be taken
  // for the next one's.
  bool present() { return find() != 0; }

  // Whether the window now shows the colour anywhere.
  bool painted() {
    const Window window = find();
    if (window == 0) return false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0) return false;
    XImage* image =
        XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    // Pixels compared by their colour bits alone, with the value that shows
    // the colour on this screen.
    const unsigned long colour_bits = image->red_mask | image->green_mask | image->blue_mask;
    const unsigned long wanted = pixel_of(image);
    bool found = false;
    if (image->bits_per_pixel == 32) {
      // The usual true-colour screen: compare whole words, which keeps a
      // look at the full window well under a millisecond.
      for (int y = 0; y < image->height && !found; ++y) {
        const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
        for (int x = 0; x < image->width && !found; ++x) {
          std::uint32_t value;
          std::memcpy(&value, row + 4 * x, sizeof value);
          found = (value & colour_bits) == wanted;
        }
      }
    } else {
      for (int y = 0; y < image->height && !found; ++y) {
        for (int x = 0; x < image->width && !found; ++x) {
          found = (XGetPixel(image, x, y) & colour_bits) == wanted;
        }
      }
    }
    XDestroyImage(image);
    return found;
  }

 private:
  Window find() { return qc::test::viewable_top_level(display_, title_.c_str()); }

  // The pixel value that shows the colour on this screen.
  unsigned long pixel_of(const XImage* image) const {
    return place((colour_ >> 16) & 0xFF, image->red_mask) |
           place((colour_ >> 8) & 0xFF, image->green_mask) | place(colour_ & 0xFF, image->blue_mask);
  }
  static unsigned long place(unsigned long value, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    return (value << shift) & mask;
  }

  Display* display_;
  std::string title_;
  unsigned long colour_;
};
#endif

struct Run {
  double milliseconds;
  long peak_kib;
};

Run run_once(const Program& options, const fs::path& work, const fs::path& errors) {
  std::vector<char*> argv;
  for (const std::string& part : options.command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  const int in = ::open(options.input.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) fail("cannot open " + options.input.string());
  const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0 || err < 0) fail("cannot open the output files");

#ifdef QC_BENCH_X11
  Watcher* watcher = nullptr;
  if (!options.window_title.empty()) {
    static Watcher the_watcher(options.window_title, options.colour);
    watcher = &the_watcher;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    while (watcher->present()) {
      if (Clock::now() > deadline) fail("a window of that title is already on the screen");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
#endif

  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (::chdir(work.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in);
  ::close(out);
  ::close(err);

  Clock::time_point end{};
  if (!options.window_title.empty()) {
#ifdef QC_BENCH_X11
    const Clock::time_point deadline = start + std::chrono::seconds(20);
    while (!watcher->painted()) {
      if (Clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        fail("no painted window within 20 s");
      }
      if (::waitpid(pid, nullptr, WNOHANG) == pid) fail("the program ended before painting");
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    end = Clock::now();
    ::kill(pid, SIGTERM);
#else
    fail("built without X11: cannot watch a window");
#endif
  }

  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) fail("wait4 failed");
  }
  if (options.window_title.empty()) {
    end = Clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::string text = "run ended with status " + std::to_string(status);
      if (FILE* f = std::fopen(errors.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f) != nullptr) text += "\n  " + std::string(line);
        std::fclose(f);
      }
      fail(text);
    }
  }
  return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

}  // namespace

// The figures of a series of runs: median, fastest, slowest, peak memory.
struct Summary {
  std::vector<double> times;
  long peak_kib = 0;

  void add(const Run& run) {
    times.push_back(run.milliseconds);
    peak_kib = std::max(peak_kib, run.peak_kib);
  }
  void print() {
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    const double median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    std::printf("%.3f %.3f %.3f %ld", median, times.front(), times.back(), peak_kib);
  }
};

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  const char* tmpdir = std::getenv("TMPDIR");
  std::string pattern = std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") +
                        "/qc-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp failed");
  work_base = pattern;
  const fs::path work = work_base / "lab";
  fs::create_directory(work);
  const fs::path errors = work_base / "stderr";
  Program floor;
  floor.command = {options.floor.string()};

  Summary program_runs, floor_runs;
  for (int i = 0; i < options.warmup + options.runs; ++i) {
    const bool timed = i >= options.warmup;
    if (!options.floor.empty()) {
      const Run run = run_once(floor, work, errors);
      if (timed) floor_runs.add(run);
    }
    refill(work, options.lab);
    const Run run = run_once(options.program, work, errors);
    if (timed) program_runs.add(run);
  }
  fs::remove_all(work_base);

  program_runs.print();
  if (!options.floor.empty()) {
    std::printf(" ");
    floor_runs.print();
  }
  std::printf("\n");
  return 0;
}
