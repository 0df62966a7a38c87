// Runs a real program binary as a child process with given standard input,
// in a given folder, optionally under faketime, and captures its exit status
// and the bytes of its standard output and standard error.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qc::test {

struct ProcessOptions {
  std::vector<std::string> args{};     // after the program name
  std::string input{};                 // all of standard input; then its end
  std::filesystem::path folder = ".";  // working folder of the child
  // A time for faketime, e.g. "2001-03-03 14:05:09": the child then
  // runs with its clock frozen at that time (libfaketime preloaded).
  std::optional<std::string> faketime{};
  std::vector<std::pair<std::string, std::string>> env{};  // added or replaced
  // A limit on the size of files the child writes (RLIMIT_FSIZE, bytes);
  // SIGXFSZ is ignored in the child so that writes fail with EFBIG.
  std::optional<rlim_t> file_size_limit{};
  std::chrono::milliseconds timeout{60000};  // then the child is killed
};

struct ProcessResult {
  int exit_status = -1;  // the child's exit status; -1 if it died by a signal
  int signal = 0;        // the signal that ended it, else 0
  bool timed_out = false;
  std::string out;       // standard output bytes
  std::string err;       // standard error bytes
};

ProcessResult run_process(const std::filesystem::path& binary,
                          const ProcessOptions& options = {});

// A run in the lab folder `folder` with `input` as all of standard input,
// the clock frozen at the tests' fixed time.
ProcessOptions at_test_time(const std::filesystem::path& folder,
                            std::string input = {});

// The environment of a child whose clock is frozen at `time` (as
// "2001-03-03 14:05:09"): libfaketime preloaded directly. The faketime
// command is not used: it keeps a semaphore named after its process id,
// and one left behind by a killed run makes a later run with the same id
// refuse to start.
std::vector<std::pair<std::string, std::string>> frozen_clock_env(
    const std::string& time);

// Our environment with `changes` added or replacing, as "NAME=value" texts.
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& changes);

// What a child runs: the binary with its arguments, in its folder, with our
// environment changed by `env` and, given a time, its clock frozen there.
// Everything is prepared before the fork, so that the child itself only
// makes async-signal-safe calls.
class ChildCommand {
 public:
  ChildCommand(const std::filesystem::path& binary,
               const std::vector<std::string>& args,
               const std::filesystem::path& folder,
               const std::optional<std::string>& faketime,
               std::vector<std::pair<std::string, std::string>> env);
  ChildCommand(const ChildCommand&) = delete;
  ChildCommand& operator=(const ChildCommand&) = delete;

  // In the child: SIGPIPE back to its default, into the folder, and the
  // binary run (exit status 126 if the folder is refused, 127 if the binary).
  [[noreturn]] void exec() const;

 private:
  std::vector<std::string> argv_texts_;
  std::vector<std::string> env_texts_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
  std::string folder_;
};

// Throws the errno of the failed call `what` as a std::system_error.
[[noreturn]] void throw_errno(const char* what);

}  // namespace qc::test
