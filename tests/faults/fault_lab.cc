/*
 * Builds lab folders for the fault tests and checks what a run left behind in them. The history
 * helpers write a history of `count` records and the fixed target, some adding refused records or
 * a one-batch archive. options_for gives process options at the test time, or on the system clock.
 * every_record_once compares the history files taken before a run with the folder after it: each
 * earlier record as often as before, each day's result at most once (at least once if listed as
 * filed), no other record, and no new file besides the four lab files.
 */
#include "tests/faults/fault_lab.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "tests/support/text.h"

namespace qc::faults {

using test::lines_of;

void history_lab(const test::TempLab& lab, int count) {
  lab.write(kRefMatFile, history(count));
  lab.write(kCiblesFile, kFixedTarget);
}

void daily_lab(const test::TempLab& lab) {
  history_lab(lab, 12);
  lab.write(kRefusesFile, test::ref_line(0.95, "20010301", 0.8, 0.02) +
                              test::ref_line(0.62, "20010302", 0.8, 0.02));
}

void target_lab(const test::TempLab& lab) { history_lab(lab, 12); }

void full_history_lab(const test::TempLab& lab) {
  history_lab(lab, 100);
  // One archive batch: a 58-character header of 50 blanks and a date, then 50 records dated
  // 20000101, the shape records_of accepts.
  lab.write(kArchiveFile,
            std::string(50, ' ') + "20000601\r\n" +
                test::history_of(test::numbered(50),
                                             "20000101"));
}

// Matches the first field of a filed record at four decimals: "0.811" gives "  0.8110".
std::string result_field(const std::string& typed) { return "  " + typed + "0"; }

test::ProcessOptions options_for(const test::TempLab& lab, std::string input,
                                 Clock clock) {
  test::ProcessOptions options = test::at_test_time(lab.path(), std::move(input));
  // Without faketime the run sees the system clock, which a strace delay needs to end.
  if (clock == Clock::system) options.faketime.reset();
  return options;
}

testing::AssertionResult every_record_once(
    const test::TempLab& lab, const Files& before,
    const std::vector<std::string>& day_results,
    const std::vector<std::string>& filed) {
  const char* const history_files[] = {kRefMatFile, kArchiveFile, kRefusesFile};
  // The records of the history files in `files`; false when the archive
  // holds anything but whole batches.
  const auto records_of = [&](const Files& files,
                              std::map<std::string, int>& records,
                              std::string& fault) {
    for (const char* name : history_files) {
      const auto it = files.find(name);
      if (it == files.end() || it->second.empty()) continue;
      if (!it->second.ends_with("\r\n")) {
        fault = std::string(name) + " lacks its last line end";
        return;
      }
      const std::vector<std::string> lines = lines_of(it->second);
      const bool archive = std::string_view(name) == kArchiveFile;
      for (std::size_t k = 0; k < lines.size(); ++k) {
        if (archive && k % 51 == 0) {
          if (lines[k].size() != 58 || !lines[k].starts_with(std::string(50, ' '))) {
            fault = "line " + std::to_string(k + 1) + " of " + name +
                    " is no batch header: " + lines[k];
            return;
          }
          if (k + 51 > lines.size()) {
            fault = "a batch of " + std::to_string(lines.size() - k - 1) +
                    " records in " + name;
            return;
          }
          continue;
        }
        ++records[lines[k]];
      }
    }
  };
  std::map<std::string, int> earlier;
  std::map<std::string, int> now;
  std::string fault;
  records_of(before, earlier, fault);
  if (!fault.empty()) return testing::AssertionFailure() << "before: " << fault;
  records_of(regular_files(lab), now, fault);
  if (!fault.empty()) return testing::AssertionFailure() << fault;
  for (const auto& [record, count] : earlier) {
    const auto it = now.find(record);
    const int found = it == now.end() ? 0 : it->second;
    if (found != count) {
      return testing::AssertionFailure()
             << "record \"" << record << "\" " << found << " times, "
             << count << " before";
    }
    // Removing the matched records leaves only what the run added for the checks below.
    if (it != now.end()) now.erase(it);
  }
  for (const std::string& result : day_results) {
    int found = 0;
    for (auto it = now.begin(); it != now.end();) {
      // Matched by prefix, since a filed record carries its date, target and standard deviation
      // after the value.
      if (it->first.starts_with(result)) {
        found += it->second;
        it = now.erase(it);
      } else {
        ++it;
      }
    }
    const bool must = std::find(filed.begin(), filed.end(), result) != filed.end();
    if (found > 1 || (must && found == 0)) {
      return testing::AssertionFailure()
             << "the day's result " << result << " filed " << found << " times";
    }
  }
  if (!now.empty()) {
    return testing::AssertionFailure()
           << "a record from nowhere: \"" << now.begin()->first << "\"";
  }
  for (const std::string& name : lab.files()) {
    if (name != kRefMatFile && name != kArchiveFile && name != kRefusesFile &&
        name != kCiblesFile && !before.contains(name)) {
      return testing::AssertionFailure() << "left behind: " << name;
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace qc::faults
