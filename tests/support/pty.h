// Runs a real program binary with its standard input, output and error on
// one pseudo-terminal, so that the program sees a console on all three.
//
// The terminal is set up so that the bytes read back are exactly the bytes
// the program wrote: output processing is off (no LF -> CR LF translation)
// and typed input is not echoed. Input stays line-buffered (canonical mode),
// as on a real console: a line reaches the program when "\n" is sent, and
// send_end_of_input() at the start of a line is the end-of-input key.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qc::test {

struct PtyOptions {
  std::vector<std::string> args{};
  std::filesystem::path folder = ".";
  std::optional<std::string> faketime{};  // as for run_process
  std::vector<std::pair<std::string, std::string>> env{};
};

class PtyRun {
 public:
  PtyRun(const std::filesystem::path& binary,
         const PtyOptions& options = {});
  // Kills the program if it is still running.
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Types `keys` (send "\n" for Enter).
  void send(std::string_view keys);
  // The end-of-input key (VEOF) at the start of a line.
  void send_end_of_input();

  // Waits until the output so far holds `text`; false on timeout.
  bool wait_for(std::string_view text,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits up to `quiet` for more output; true if some came.
  bool wait_more(std::chrono::milliseconds quiet);

  // Every byte the program has written so far.
  const std::string& output() const { return output_; }

  // Waits for the program to end, reading all its output; its exit status,
  // or -1 if it died by a signal or did not end within `timeout` (it is
  // then killed).
  int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  // Reads what is available within `timeout`; false once the terminal is
  // closed on the program's side.
  bool pump(std::chrono::milliseconds timeout);

  int master_ = -1;
  pid_t pid_ = -1;
  bool closed_ = false;
  std::string output_;
};

}  // namespace qc::test
