// The README's advice for a UTF-8 terminal, run as a reader would type it:
// its shell function around the real pendra on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/lab_files.h"
#include "tests/support/lab.h"
#include "tests/support/lab_records.h"
#include "tests/support/pendra_screens.h"
#include "tests/support/pty.h"
#include "tests/support/readme.h"

namespace {

using qc::test::ref_line;

// The README's commands for a UTF-8 terminal, as the reader sees them.
const std::string& encodings_block() {
  static const std::string block =
      qc::test::readme_block(QC_README_FILE, "Encodings");
  return block;
}

qc::test::PtyOptions through_the_readme(const qc::test::TempLab& lab) {
  qc::test::PtyOptions options;
  options.args = {"-c", encodings_block()};
  options.folder = lab.path();
  options.faketime = qc::test::kTestFaketime;
  const char* path = std::getenv("PATH");
  options.env = {
      {"PATH", std::filesystem::path(QC_PENDRA_BINARY).parent_path().string() +
                   ":" + (path ? path : "/usr/bin:/bin")}};
  return options;
}

// The dialogue reaches the terminal in UTF-8 as it is written, the prompt
// before the answer is typed; the pause still waits at the terminal; the
// result is filed as without the function.
TEST(ReadmeEncodings, TheConsoleFunctionShowsPendraInUtf8AsItComes) {
  ASSERT_NE(encodings_block().find("cp850 pendra"), std::string::npos);
  qc::test::TempLab lab;
  refcontrol::test::prepare_whole_run(lab);
  const std::string history = lab.read(qc::kRefMatFile);

  qc::test::PtyRun terminal("/bin/bash", through_the_readme(lab));
  ASSERT_TRUE(terminal.wait_for(
      "Nombre de valeurs de r\u00e9f\u00e9rence en m\u00e9moire :  12"))
      << terminal.output();
  ASSERT_TRUE(terminal.wait_for(
      "SVP, 3 chiffres apr\u00e8s la virgule au moins                   ?  "))
      << terminal.output();
  terminal.send("0.812\n");
  ASSERT_TRUE(terminal.wait_for(
      "Le mat\u00e9riel de r\u00e9f\u00e9rence est accept\u00e9, voir remarque "
      "ci-dessus !"))
      << terminal.output();
  ASSERT_TRUE(terminal.wait_for("Press Enter to Continue."));
  terminal.send("\n");
  EXPECT_EQ(terminal.wait_exit(), 0);
  // Nothing is left in code page 850 (0x82 is its é).
  EXPECT_EQ(terminal.output().find('\x82'), std::string::npos);
  EXPECT_EQ(lab.read(qc::kRefMatFile),
            history + ref_line(0.812, "20010303", 0.8, 0.02));
}

// A failure keeps the program's own exit status through the function.
TEST(ReadmeEncodings, TheConsoleFunctionKeepsTheExitStatus) {
  qc::test::TempLab lab;
  lab.write(qc::kCiblesFile, qc::test::kFixedTarget);
  qc::test::PtyRun terminal("/bin/bash", through_the_readme(lab));
  ASSERT_TRUE(terminal.wait_for("au moins                   ?  "));
  terminal.send("0,812\n");
  EXPECT_EQ(terminal.wait_exit(), 4);
  EXPECT_EQ(lab.read(qc::kRefMatFile), "");
}

}  // namespace
