/*
 * Builds a child's argument and environment vectors, forks it with its three standard streams on
 * pipes, feeds it its input and collects its output until both output pipes close or the deadline
 * passes, then reaps it. ChildCommand does all allocation before the fork, so between fork and
 * exec the child only duplicates descriptors, sets a limit and calls exec. run_process drives a
 * single poll loop over the three pipes, so a child blocked writing a full output pipe and a
 * parent blocked writing its input never wait on each other.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "tests/support/lab.h"

// The process environment, the base of every child's environment.
extern char** environ;

namespace qc::test {

void throw_errno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : changes) {
      // A name matches only up to an exact '=': with a change named PATH, PATHEXT=x is kept while
      // PATH=x is dropped; the size check keeps the index in range.
      if (entry.size() > name.size() && entry.substr(0, name.size()) == name &&
          entry[name.size()] == '=') {
        replaced = true;
      }
    }
    if (!replaced) env.emplace_back(entry);
  }
  // Changed entries go at the end, in the order given.
  for (const auto& [name, value] : changes) env.push_back(name + "=" + value);
  return env;
}

namespace {

// The pointers point into `texts`, so that vector must outlive the result and keep its size; the
// trailing null ends the array as execve requires.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// The environment entries a child run under faketime needs: a sanitized
// binary must not refuse the preloaded library (ASAN_OPTIONS keeps what the
// caller's environment already had).
std::vector<std::pair<std::string, std::string>> faketime_env() {
  // An existing value is kept and this option appended after a colon: detect_leaks=0 becomes
  // detect_leaks=0:verify_asan_link_order=0.
  std::string asan = "verify_asan_link_order=0";
  if (const char* existing = std::getenv("ASAN_OPTIONS");
      existing != nullptr && *existing != '\0') {
    asan = std::string(existing) + ":" + asan;
  }
  return {{"ASAN_OPTIONS", asan}};
}

}  // namespace

std::vector<std::pair<std::string, std::string>> frozen_clock_env(
    const std::string& time) {
  std::vector<std::pair<std::string, std::string>> env = faketime_env();
  // $LIB is left literal for the dynamic loader to expand to the library folder matching the
  // binary.
  env.emplace_back("LD_PRELOAD", "/usr/$LIB/faketime/libfaketime.so.1");
  env.emplace_back("FAKETIME", time);
  return env;
}

ChildCommand::ChildCommand(
    const std::filesystem::path& binary, const std::vector<std::string>& args,
    const std::filesystem::path& folder,
    const std::optional<std::string>& faketime,
    std::vector<std::pair<std::string, std::string>> env)
    : folder_(folder.string()) {
  // The faketime entries follow the caller's, and all of them replace inherited entries of the
  // same name.
  if (faketime) {
    for (auto& entry : frozen_clock_env(*faketime)) env.push_back(entry);
  }
  env_texts_ = child_environment(env);
  argv_texts_.push_back(binary.string());
  argv_texts_.insert(argv_texts_.end(), args.begin(), args.end());
  // The pointer arrays are built only after the text vectors are complete, and those vectors never
  // change again, so the pointers stay valid for exec.
  argv_ = pointers(argv_texts_);
  envp_ = pointers(env_texts_);
}

void ChildCommand::exec() const {
  ::signal(SIGPIPE, SIG_DFL);
  // Exit statuses 126 and 127 are the only way the child can tell the parent which step failed;
  // _exit skips the atexit handlers and stream flushes inherited through fork.
  if (::chdir(folder_.c_str()) != 0) ::_exit(126);
  ::execve(argv_[0], argv_.data(), envp_.data());
  ::_exit(127);
}

ProcessOptions at_test_time(const std::filesystem::path& folder,
                            std::string input) {
  ProcessOptions options;
  options.input = std::move(input);
  options.folder = folder;
  options.faketime = kTestFaketime;
  return options;
}

ProcessResult run_process(const std::filesystem::path& binary,
                          const ProcessOptions& options) {
  // A child that exits before taking all its input must not kill us.
  ::signal(SIGPIPE, SIG_IGN);

  const ChildCommand command(binary, options.args, options.folder,
                             options.faketime, options.env);

  int in[2], out[2], err[2];
  // O_CLOEXEC keeps every pipe end out of the executed program; dup2 in the child gives the three
  // standard descriptors copies without that flag.
  if (::pipe2(in, O_CLOEXEC) != 0) throw_errno("pipe2");
  if (::pipe2(out, O_CLOEXEC) != 0) throw_errno("pipe2");
  if (::pipe2(err, O_CLOEXEC) != 0) throw_errno("pipe2");

  const pid_t pid = ::fork();
  if (pid < 0) throw_errno("fork");
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    if (options.file_size_limit) {
      ::signal(SIGXFSZ, SIG_IGN);
      // Soft and hard limits are both set to the size, so the program cannot raise its own limit.
      rlimit limit{*options.file_size_limit, *options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    command.exec();
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);

  ProcessResult result;
  std::string_view input = options.input;
  int in_fd = in[1];
  // With no input the write end is closed at once, so the child's first read sees end of input.
  if (input.empty()) {
    ::close(in_fd);
    in_fd = -1;
  }
  int out_fd = out[0], err_fd = err[0];
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  while (out_fd >= 0 || err_fd >= 0) {
    // A finished stream has descriptor -1, which poll ignores, so the three slots keep their
    // positions throughout.
    pollfd fds[3] = {{in_fd, POLLOUT, 0}, {out_fd, POLLIN, 0},
                     {err_fd, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // At the deadline the child is killed and the output read so far is kept; the pipes are not
    // drained further.
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    const int ready = ::poll(fds, 3, static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw_errno("poll");
    }
    if (in_fd >= 0 && fds[0].revents != 0) {
      // The write end is non-blocking, so a partial write returns what fit and the rest waits for
      // the next POLLOUT.
      const ssize_t n = ::write(in_fd, input.data(), input.size());
      if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
      // A hard error such as EPIPE, from a child that closed its input while SIGPIPE is ignored,
      // or input fully written closes the write end, giving the child end of input.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || input.empty()) {
        ::close(in_fd);
        in_fd = -1;
      }
    }
    for (int i = 1; i <= 2; ++i) {
      int& fd = i == 1 ? out_fd : err_fd;
      if (fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      // POLLHUP also sets revents; the read then returns zero and the stream is closed.
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n > 0) {
        (i == 1 ? result.out : result.err)
            .append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(fd);
        fd = -1;
      }
    }
  }
  // A timeout leaves descriptors open; they are closed here.
  for (int fd : {in_fd, out_fd, err_fd}) {
    if (fd >= 0) ::close(fd);
  }
  int status = 0;
  // Reaping also collects a child killed on timeout; an interrupted wait is retried.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw_errno("waitpid");
  }
  // A normal exit leaves signal at 0; a death by signal leaves exit_status at -1.
  if (WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace qc::test
