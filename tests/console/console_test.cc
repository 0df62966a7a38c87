#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/diagnostics.h"
#include "tests/support/lab.h"
#include "tests/support/process.h"
#include "tests/support/pty.h"

namespace qc {
namespace {

using namespace std::chrono_literals;
using test::PtyRun;
using test::TempLab;

constexpr const char* kProbe = QC_CONSOLE_PROBE;
using test::kPause;
const std::string kEndOfInput = test::end_of_file() + "\r\n";

TEST(ConsoleDialogue, PromptWaitsOnItsLineAndThePauseWaitsForEnter) {
  TempLab lab;
  PtyRun probe(kProbe, {.args = {"dialogue"}, .folder = lab.path()});
  ASSERT_TRUE(probe.wait_for("Value :"));
  // The first record opens with CR; the prompt's line end is held back.
  EXPECT_FALSE(probe.wait_more(200ms));
  EXPECT_EQ(probe.output(), "\rValue :");

  probe.send("0.8\n");
  ASSERT_TRUE(probe.wait_for(kPause));
  EXPECT_EQ(probe.output(),
            std::string("\rValue :\r\nRead  0.8000\r\n") + kPause);
  // Still waiting for Enter.
  EXPECT_FALSE(probe.wait_more(300ms));
  probe.send("\n");
  EXPECT_EQ(probe.wait_exit(), 0);
  EXPECT_EQ(probe.output(),
            std::string("\rValue :\r\nRead  0.8000\r\n") + kPause);
}

TEST(ConsoleDialogue, EndOfInputAtThePromptIsFatalWithoutPause) {
  TempLab lab;
  PtyRun probe(kProbe, {.args = {"dialogue"}, .folder = lab.path()});
  ASSERT_TRUE(probe.wait_for("Value :"));
  probe.send_end_of_input();
  EXPECT_EQ(probe.wait_exit(), 12);
  const std::string& out = probe.output();
  // The prompt's line is ended before the diagnostic on the shared console.
  const std::string head = std::string("\rValue :\r\n") + kEndOfInput;
  ASSERT_EQ(out.substr(0, head.size()), head);
  // Then the location line of the read, and nothing more: no pause.
  const std::string location = out.substr(head.size());
  const std::string prefix = " Error occurs at or near line ";
  const std::string suffix = " of dialogue\r\n";
  ASSERT_GT(location.size(), prefix.size() + suffix.size()) << out;
  EXPECT_EQ(location.substr(0, prefix.size()), prefix);
  EXPECT_EQ(location.substr(location.size() - suffix.size()), suffix);
  const std::string line = location.substr(
      prefix.size(), location.size() - prefix.size() - suffix.size());
  EXPECT_EQ(line.find_first_not_of("0123456789"), std::string::npos) << line;
}

TEST(ConsoleDialogue, EndOfInputAtThePauseIsFatal) {
  TempLab lab;
  PtyRun probe(kProbe, {.args = {"dialogue"}, .folder = lab.path()});
  ASSERT_TRUE(probe.wait_for("Value :"));
  probe.send("1\n");
  ASSERT_TRUE(probe.wait_for(kPause));
  probe.send_end_of_input();
  EXPECT_EQ(probe.wait_exit(), 12);
  EXPECT_NE(probe.output().find(std::string(kPause) + kEndOfInput),
            std::string::npos);
}

TEST(RedirectedDialogue, NoControlBytesAndNoWait) {
  TempLab lab;
  test::ProcessResult result = test::run_process(
      kProbe, {.args = {"dialogue"}, .input = "0.8\n", .folder = lab.path()});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "Value :\r\nRead  0.8000\r\n");
  EXPECT_EQ(result.err, kPause);
}

TEST(RedirectedDialogue, EndOfInputEndsTheScreenRightAfterThePrompt) {
  TempLab lab;
  test::ProcessResult result =
      test::run_process(kProbe, {.args = {"dialogue"}, .folder = lab.path()});
  EXPECT_EQ(result.exit_status, 12);
  EXPECT_EQ(result.out, "Value :");
  EXPECT_EQ(result.err.substr(0, kEndOfInput.size()),
            kEndOfInput);
}

TEST(RunDate, FromTheClockOfTheProcess) {
  TempLab lab;
  test::ProcessResult result = test::run_process(
      kProbe, {.args = {"date"},
               .folder = lab.path(),
               .faketime = test::kTestFaketime});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "20010303 140509.000\r\n");
}

// A file rewritten from its start keeps its old records until the new ones
// are all written: a write that fails, from its first byte or part-way,
// leaves it as it was, with nothing beside it, and is reported once.
TEST(FileWrite, FailedRewriteLeavesTheFileAsItWas) {
  const struct {
    const char* name;
    std::string before;
    rlim_t limit;
  } cases[] = {
      {"no byte written", "   0.70000   0.01000   20000101  \r\n", 0},
      // Room for 20 bytes: the 35-byte record is cut off part-way.
      {"record cut off", "12345678901234567890", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempLab lab;
    lab.write("Cibles.txt", c.before);
    test::ProcessResult result = test::run_process(
        kProbe,
        {.args = {"rewrite"}, .folder = lab.path(), .file_size_limit = c.limit});
    EXPECT_EQ(result.exit_status, 12);
    EXPECT_EQ(result.err.substr(0, result.err.find("\r\n")),
              "An I/O error was detected (system call=write, errno=27, "
              "unit=10).");
    EXPECT_EQ(result.err.find("An I/O error", 1), std::string::npos)
        << result.err;
    EXPECT_EQ(lab.read("Cibles.txt"), c.before);
    EXPECT_EQ(lab.files(), std::vector<std::string>{"Cibles.txt"});
  }
}

}  // namespace
}  // namespace qc
