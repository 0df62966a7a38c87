/*
 * Runs a program on a pseudo-terminal so that it sees a real console, and lets a test type keys,
 * read what it writes and wait for it to end. The constructor forks the child on the terminal;
 * send types bytes, pump moves one read of output into output_, and wait_for, wait_more and
 * wait_exit loop over pump against a deadline. Once pump finds the program's side closed, closed_
 * stays set and wait_exit only has to reap the child. The destructor kills and reaps a child that
 * was never waited for.
 */
#include "tests/support/pty.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "tests/support/process.h"

namespace qc::test {
namespace {

// A plain line-mode console: input arrives a line at a time with Ctrl-D as end of input, nothing
// is echoed back, and output bytes are not translated, so the test sees exactly what the program
// writes.
termios console_settings() {
  termios t{};
  t.c_iflag = 0;           // no CR -> LF, no flow control
  t.c_oflag = 0;           // bytes go out as written
  t.c_cflag = CS8 | CREAD;
  t.c_lflag = ICANON | ISIG;  // lines and the end-of-input key, no echo
  t.c_cc[VINTR] = 0x03;
  t.c_cc[VQUIT] = 0x1C;
  t.c_cc[VERASE] = 0x7F;
  t.c_cc[VKILL] = 0x15;
  t.c_cc[VEOF] = 0x04;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  return t;
}

}  // namespace

PtyRun::PtyRun(const std::filesystem::path& binary,
               const PtyOptions& options) {
  const ChildCommand command(binary, options.args, options.folder,
                             options.faketime, options.env);
  termios settings = console_settings();
  // winsize lists rows before columns: 25 rows of 80 columns.
  winsize size{25, 80, 0, 0};
  // forkpty makes the terminal the child's controlling terminal and its three standard streams,
  // and leaves master_ as the test's end.
  pid_ = ::forkpty(&master_, nullptr, &settings, &size);
  if (pid_ < 0) throw_errno("forkpty");
  if (pid_ == 0) command.exec();
}

PtyRun::~PtyRun() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Only an interrupted wait is retried; after SIGKILL the wait returns once the child is gone.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) ::close(master_);
}

void PtyRun::send(std::string_view keys) {
  while (!keys.empty()) {
    // A write to the master can take fewer bytes than given; the loop sends the rest.
    const ssize_t n = ::write(master_, keys.data(), keys.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_errno("write to pseudo-terminal");
    }
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

// In canonical mode Ctrl-D ends input only at the start of a line; after typed text it sends that
// text without a newline.
void PtyRun::send_end_of_input() { send("\x04"); }

bool PtyRun::pump(std::chrono::milliseconds timeout) {
  if (closed_) return false;
  pollfd fd{master_, POLLIN, 0};
  const int ready = ::poll(&fd, 1, static_cast<int>(timeout.count()));
  if (ready < 0) {
    if (errno == EINTR) return true;
    throw_errno("poll");
  }
  // A timeout still returns true, because the program may write later.
  if (ready == 0) return true;
  char chunk[4096];
  const ssize_t n = ::read(master_, chunk, sizeof chunk);
  if (n > 0) {
    output_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && errno == EINTR) return true;
  // EIO: every descriptor of the program's side is closed.
  closed_ = true;
  return false;
}

bool PtyRun::wait_for(std::string_view text,
                      std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The search covers all output so far, so text written before the call also matches; each pump
  // waits at most the time left.
  while (output_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !pump(left)) {
      // One last search, because the final pump may have appended the text.
      return output_.find(text) != std::string::npos;
    }
  }
  return true;
}

// Returns as soon as any new byte arrives, or false once `quiet` passes with none.
bool PtyRun::wait_more(std::chrono::milliseconds quiet) {
  const std::size_t before = output_.size();
  const auto deadline = std::chrono::steady_clock::now() + quiet;
  while (output_.size() == before) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !pump(left)) break;
  }
  return output_.size() > before;
}

int PtyRun::wait_exit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      // After a timeout the child is already reaped, and pid_ of -1 keeps the destructor from
      // killing it again.
      pid_ = -1;
      return -1;
    }
    // Output is drained in slices of at most 100 ms until the program's side closes, so a program
    // blocked on a full terminal buffer can still finish.
    if (!closed_) {
      pump(std::min(left, std::chrono::milliseconds(100)));
      continue;
    }
    // Once the side is closed, exit is checked every 5 ms without blocking, so the deadline still
    // applies.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (done < 0 && errno != EINTR) throw_errno("waitpid");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  // A death by signal gives -1, the same result as a timeout.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qc::test
