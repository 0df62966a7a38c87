// The three console streams of a run: keyboard (unit 5), screen (unit 6) and
// error stream (unit 0). The runtime talks to them through this interface so
// that programs can be run in-process with scripted input and captured
// output, as well as on the process's own streams.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qc {

inline constexpr int kKeyboardUnit = 5;
inline constexpr int kScreenUnit = 6;
inline constexpr int kErrorUnit = 0;

// A failed operation on a console stream, thrown to the runtime, which ends
// the run with the diagnostic of that stream.
struct ConsoleError {
  int unit;
  const char* operation;  // "read" or "write"
};

class ConsoleIo {
 public:
  virtual ~ConsoleIo() = default;
  // Whether the stream of `unit` (5, 6 or 0) is a console (a terminal) rather
  // than redirected to a file or pipe.
  virtual bool is_console(int unit) const = 0;
  // Reads the raw bytes of one keyboard line, without its LF. nullopt at the
  // end of input. Sets `error` (an errno value) on a failed read.
  virtual std::optional<std::string> read_line(int& error) = 0;
  // Writes bytes to the screen (6) or the error stream (0), unchanged.
  // Returns 0, or the errno value of a failed write.
  virtual int write(int unit, std::string_view bytes) = 0;
};

// The process's own standard input, output and error.
ConsoleIo& system_console();

// A console for tests: keyboard input from a text, screen and error stream
// captured, each stream a console or not as the test says.
class MemoryConsole : public ConsoleIo {
 public:
  explicit MemoryConsole(std::string keyboard = {}, bool keyboard_console = false,
                         bool screen_console = false, bool error_console = false);
  bool is_console(int unit) const override;
  std::optional<std::string> read_line(int& error) override;
  int write(int unit, std::string_view bytes) override;

  const std::string& screen() const { return screen_; }
  const std::string& error() const { return error_; }
  // Bytes of keyboard input not yet read.
  std::string_view unread() const;

 private:
  std::string keyboard_;
  std::size_t read_pos_ = 0;
  bool keyboard_console_, screen_console_, error_console_;
  std::string screen_;
  std::string error_;
};

}  // namespace qc
