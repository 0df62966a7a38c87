// Records of the lab's files as the tests write them, independently of the
// programs' own field formatting.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qc::test {

// One history line as the files hold it, CR LF included.
inline std::string ref_line(double result, std::string_view date,
                            double target, double sd) {
  char line[64];
  std::snprintf(line, sizeof line, "%8.4f     %.8s     %8.4f%8.4f\r\n", result,
                std::string(date).c_str(), target, sd);
  return line;
}

// A history of `results`, each filed on `date` against target 0.8, sd 0.02.
inline std::string history_of(const std::vector<double>& results,
                              std::string_view date = "20010101") {
  std::string text;
  for (double r : results) text += ref_line(r, date, 0.8, 0.02);
  return text;
}

// `count` records whose results tell their position: 0.5 + k / 1000.
inline std::vector<double> numbered(int count) {
  std::vector<double> results;
  for (int k = 1; k <= count; ++k) results.push_back(0.5 + k / 1000.0);
  return results;
}

// The target record of "Cibles.txt", set on 2001-01-01.
inline std::string cibles_line(double target, double sd) {
  char line[64];
  std::snprintf(line, sizeof line, "%10.5f%10.5f   20010101  \r\n", target, sd);
  return line;
}

// A fixed target of 0.8 g/kg with a standard deviation of 0.02.
inline constexpr const char* kFixedTarget = "   0.80000   0.02000   20010101  \r\n";

// A day's series of eight samples near 0.8 g/kg, one per line.
inline std::string small_series() {
  std::string text;
  for (int k = 0; k < 8; ++k) {
    char line[64];
    std::snprintf(line, sizeof line, "%.3f %.3f %.3f %.3f\r\n", 0.80 + k * 0.001,
                  0.79 + k * 0.002, 0.81 - k * 0.001, 0.80 + k * 0.003);
    text += line;
  }
  return text;
}

}  // namespace qc::test
