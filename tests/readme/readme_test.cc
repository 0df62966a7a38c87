// The README's advice for a UTF-8 terminal, run as a reader would type it:
// its shell function around the real pendra on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/lab_files.h"
#include "tests/support/lab.h"
#include "tests/support/lab_records.h"
#include "tests/support/pty.h"

namespace {

using qc::test::history_of;
using qc::test::ref_line;

// The first ```sh block of the README after the first line that holds
// `key`, as the reader sees it.
std::string readme_block(const std::string& key) {
  std::ifstream readme(QC_README_FILE);
  std::string line;
  while (std::getline(readme, line) && line.find(key) == std::string::npos) {
  }
  while (std::getline(readme, line) && line != "```sh") {
  }
  std::string block;
  while (std::getline(readme, line) && line != "```") block += line + "\n";
  return block;
}

qc::test::PtyOptions through_the_readme(const qc::test::TempLab& lab) {
  const std::string block = readme_block("## Encodings");
  qc::test::PtyOptions options;
  options.args = {"-c", block};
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
  ASSERT_NE(readme_block("## Encodings").find("cp850 pendra"), std::string::npos);
  qc::test::TempLab lab;
  const std::string history = history_of(std::vector<double>(12, 0.8));
  lab.write(qc::kRefMatFile, history);
  lab.write(qc::kCiblesFile, qc::test::kFixedTarget);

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
