#include "common/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "common/record_split.h"

namespace qc {
namespace {

// Whether the stream of `unit` is a console, given what each stream is.
bool unit_is_console(int unit, bool keyboard, bool screen, bool error) {
  switch (unit) {
    case kKeyboardUnit: return keyboard;
    case kScreenUnit: return screen;
    case kErrorUnit: return error;
    default: return false;
  }
}

int fd_of(int unit) {
  switch (unit) {
    case kKeyboardUnit: return STDIN_FILENO;
    case kScreenUnit: return STDOUT_FILENO;
    default: return STDERR_FILENO;
  }
}

// Standard input, output and error, unbuffered on output: a prompt must show
// at once, and a failed write must be known when it happens.
class SystemConsole : public ConsoleIo {
 public:
  SystemConsole()
      : keyboard_console_(isatty(STDIN_FILENO) == 1),
        screen_console_(isatty(STDOUT_FILENO) == 1),
        error_console_(isatty(STDERR_FILENO) == 1) {}

  bool is_console(int unit) const override {
    return unit_is_console(unit, keyboard_console_, screen_console_,
                           error_console_);
  }

  std::optional<std::string> read_line(int& error) override {
    error = 0;
    for (;;) {
      for (std::size_t i = scan_; i < buffer_.size(); ++i) {
        if (buffer_[i] == '\n') {
          std::string line = buffer_.substr(0, i);
          buffer_.erase(0, i + 1);
          scan_ = 0;
          return line;
        }
      }
      scan_ = buffer_.size();
      if (scan_ > kRecordLimit) {
        // An input that never ends its line: refused before it exhausts
        // memory.
        error = EOVERFLOW;
        return std::nullopt;
      }
      if (at_end_) break;
      char chunk[4096];
      ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno;
        return std::nullopt;
      }
      if (n == 0) {
        // A console gives an end of input for the end-of-input key; a line
        // typed before it without Enter is still a line.
        if (!buffer_.empty()) {
          std::string line = std::move(buffer_);
          buffer_.clear();
          scan_ = 0;
          return line;
        }
        if (!keyboard_console_) at_end_ = true;
        return std::nullopt;
      }
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    return std::nullopt;
  }

  int write(int unit, std::string_view bytes) override {
    int fd = fd_of(unit);
    while (!bytes.empty()) {
      ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
  }

 private:
  bool keyboard_console_, screen_console_, error_console_;
  std::string buffer_;
  std::size_t scan_ = 0;
  bool at_end_ = false;
};

}  // namespace

ConsoleIo& system_console() {
  static SystemConsole console;
  return console;
}

MemoryConsole::MemoryConsole(std::string keyboard, bool keyboard_console,
                             bool screen_console, bool error_console)
    : keyboard_(std::move(keyboard)),
      keyboard_console_(keyboard_console),
      screen_console_(screen_console),
      error_console_(error_console) {}

bool MemoryConsole::is_console(int unit) const {
  return unit_is_console(unit, keyboard_console_, screen_console_,
                         error_console_);
}

std::optional<std::string> MemoryConsole::read_line(int& error) {
  error = 0;
  if (read_pos_ >= keyboard_.size()) return std::nullopt;
  std::size_t end = keyboard_.find('\n', read_pos_);
  std::string line;
  if (end == std::string::npos) {
    line = keyboard_.substr(read_pos_);
    read_pos_ = keyboard_.size();
  } else {
    line = keyboard_.substr(read_pos_, end - read_pos_);
    read_pos_ = end + 1;
  }
  return line;
}

int MemoryConsole::write(int unit, std::string_view bytes) {
  (unit == kErrorUnit ? error_ : screen_).append(bytes);
  return 0;
}

std::string_view MemoryConsole::unread() const {
  return std::string_view(keyboard_).substr(read_pos_);
}

}  // namespace qc
