// Long use of the reference control: a thousand working days of pendra on
// consecutive dates, with tulvet setting a new target and standard deviation
// from the accepted results every fifty days. A model of the three history
// files is kept alongside, and after every run the lab folder must hold
// exactly what the model says: every accepted result in "Ref_mat.txt" or
// "Arch.txt" once, every refused one in "Refusés.txt" once, in filing order,
// the history never above a hundred records, and nothing else.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/lab_files.h"
#include "tests/support/diagnostics.h"
#include "tests/support/lab.h"
#include "tests/support/process.h"
#include "tests/support/text.h"

namespace {

// The verdict lines as they reach the console (code page 850).
constexpr std::string_view kAcceptedLine =
    "  Le mat\x82riel de r\x82" "f\x82rence est accept\x82, voir remarque ci-dessus !";
constexpr std::string_view kRefusedLine =
    "  Le mat\x82riel de r\x82" "f\x82rence est refus\x82, voir remarque ci-dessus !";

constexpr int kDays = 1000;
constexpr int kTargetEvery = 50;
constexpr std::uint64_t kSeed = 20010101;

// A fixed-point text of `value`, right-aligned in `width` columns, rounded
// to `decimals` from the exact binary value with a tie going away from zero,
// as the record files write their numbers. glibc prints the exact decimal
// expansion of a double given enough digits; the rounding is done here so it
// does not depend on printf's own (ties to even) rule.
std::string fixed(double value, int width, int decimals) {
  char exact[128];
  std::snprintf(exact, sizeof exact, "%.60f", std::fabs(value));
  std::string digits(exact);
  const std::size_t point = digits.find('.');
  std::string kept = digits.substr(0, point) + digits.substr(point + 1, decimals);
  if (digits[point + 1 + decimals] >= '5') {
    std::size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    if (i == 0) {
      kept.insert(kept.begin(), '1');
    } else {
      ++kept[i - 1];
    }
  }
  std::string text = kept.substr(0, kept.size() - decimals) + "." +
                     kept.substr(kept.size() - decimals);
  if (std::signbit(value) && text.find_first_not_of("0.") != std::string::npos) {
    text.insert(text.begin(), '-');
  }
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// Day n counted from 2001-01-01 (n = 0), as CCYYMMDD.
std::string date_of_day(int n) {
  using namespace std::chrono;
  const year_month_day day{sys_days{year{2001} / January / 1} + days{n}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

std::string faketime_of(const std::string& date, const char* clock) {
  return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2) +
         " " + clock;
}

// One result as the operator types it, and the number the program takes
// from it. An operator who first types it with a decimal comma ("0,812")
// sees the run refuse it, and types it again with a point.
struct Typed {
  std::string text;
  double value;
  // The result column it must be filed with: the value at 4 decimals.
  std::string column;
  std::string with_comma;  // typed first and refused; empty when not
};

class Operator {
 public:
  explicit Operator(std::uint64_t seed) : random_(seed) {}

  Typed next() {
    const double pick = uniform();
    if (pick < 0.07) {
      // Typed with a decimal comma first.
      const int whole = uniform() < 0.7 ? 0 : 1;
      const std::string thousandths =
          std::to_string(760 + static_cast<int>(uniform() * 80.0));
      const std::string text = std::to_string(whole) + "." + thousandths;
      const double typed = std::strtod(text.c_str(), nullptr);
      return {text, typed, fixed(typed, 8, 4),
              std::to_string(whole) + "," + thousandths};
    }
    double value;
    if (pick < 0.15) {
      // Far from any target this material can have.
      value = uniform() < 0.5 ? 0.3 + 0.3 * uniform() : 1.0 + 0.5 * uniform();
    } else {
      // The material's own scatter around its true value.
      value = 0.8 + 0.02 * normal();
    }
    // Three or four decimals, as the prompt asks for at least three.
    const bool four = uniform() < 0.5;
    const long scaled = std::lround(value * (four ? 10000.0 : 1000.0));
    char text[32];
    if (four) {
      std::snprintf(text, sizeof text, "%ld.%04ld", scaled / 10000, scaled % 10000);
    } else {
      std::snprintf(text, sizeof text, "%ld.%03ld", scaled / 1000, scaled % 1000);
    }
    const double typed = std::strtod(text, nullptr);
    return {text, typed, fixed(typed, 8, 4), {}};
  }

  // A count of recent results between `low` and `high`, both included.
  int count(int low, int high) {
    return low + static_cast<int>(uniform() * (high - low + 1));
  }

 private:
  double uniform() { return static_cast<double>(random_() >> 11) * 0x1.0p-53; }
  double normal() {
    // Box-Muller; one of the pair is enough here.
    const double u = 1.0 - uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * uniform());
  }

  std::mt19937_64 random_;
};

struct Filed {
  std::string line;  // the record, without its CR LF
  double result;     // its result as a later reader takes it back
};

// What the lab folder must hold.
struct Model {
  std::vector<Filed> history;
  std::string archive;
  std::string refused;
  std::string cibles;
  double cible = 0.0;
  double e = 0.0;

  std::string history_text() const {
    std::string text;
    for (const Filed& record : history) text += record.line + "\r\n";
    return text;
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names = {qc::kArchiveFile, qc::kCiblesFile,
                                      qc::kRefMatFile, qc::kRefusesFile};
    if (refused.empty()) names.pop_back();
    if (archive.empty()) names.erase(names.begin());
    return names;
  }
};

qc::test::ProcessResult run_in(const qc::test::TempLab& lab, const char* binary,
                               std::string input, std::string faketime) {
  qc::test::ProcessOptions options;
  options.input = std::move(input);
  options.folder = lab.path();
  options.faketime = std::move(faketime);
  return qc::test::run_process(binary, options);
}

// tulvet computes a target and a standard deviation from the newest
// results, then the operator accepts them.
void set_target(const qc::test::TempLab& lab, Model& model, Operator& op,
                const std::string& date) {
  const int n = static_cast<int>(model.history.size());
  ASSERT_GE(n, 2) << "too few accepted results to compute a target";
  const int mean_count = op.count(std::min(10, n), n);
  const int sd_count = op.count(std::max(2, std::min(10, n)), n);
  const auto result = run_in(
      lab, QC_TULVET_BINARY,
      "c\n" + std::to_string(mean_count) + "\nc\n" + std::to_string(sd_count) + "\ny\n",
      faketime_of(date, "18:00:00"));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  ASSERT_EQ(result.err, "");

  // Newest first, one operation at a time, as the target is defined.
  double value_sum = 0.0;
  for (int k = n; k > n - mean_count; --k) value_sum = value_sum + model.history[k - 1].result;
  const double mean = value_sum / static_cast<double>(mean_count);
  value_sum = 0.0;
  double square_sum = 0.0;
  for (int k = n; k > n - sd_count; --k) {
    const double x = model.history[k - 1].result;
    value_sum = value_sum + x;
    square_sum = square_sum + x * x;
  }
  const double m = static_cast<double>(sd_count);
  const double sd = std::sqrt((square_sum - value_sum * value_sum / m) / (m - 1.0));

  model.cibles = fixed(mean, 10, 5) + fixed(sd, 10, 5) + "   " + date + "  \r\n";
  ASSERT_EQ(lab.read(qc::kCiblesFile), model.cibles)
      << "target of the " << mean_count << " and deviation of the " << sd_count
      << " newest of " << n << " results";
  model.cible = std::strtod(model.cibles.substr(0, 10).c_str(), nullptr);
  model.e = std::strtod(model.cibles.substr(10, 10).c_str(), nullptr);
}

TEST(LongUse, AThousandDaysFileEveryResultOnceAndKeepTheHistoryBounded) {
  qc::test::TempLab lab;
  Model model;
  Operator op(kSeed);
  SCOPED_TRACE("seed " + std::to_string(kSeed));

  // The lab starts with a target fixed by convention.
  {
    const auto result = run_in(lab, QC_TULVET_BINARY, "f\n0.8\nf\n0.02\ny\n",
                               faketime_of(date_of_day(-1), "18:00:00"));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    model.cibles = "   0.80000   0.02000   " + date_of_day(-1) + "  \r\n";
    ASSERT_EQ(lab.read(qc::kCiblesFile), model.cibles);
    model.cible = 0.8;
    model.e = 0.02;
  }

  int accepted_count = 0, refused_count = 0, trims = 0, judged_in_between = 0;
  for (int day = 0; day < kDays; ++day) {
    const std::string date = date_of_day(day);
    const Typed typed = op.next();
    SCOPED_TRACE("day " + std::to_string(day + 1) + " (" + date + "), typed \"" +
                 typed.text + "\"");

    // A run that reads a full history archives its fifty oldest records
    // first, whatever then becomes of the day's value.
    auto trim_if_full = [&] {
      if (model.history.size() != 100) return;
      model.archive += std::string(50, ' ') + date + "\r\n";
      for (int k = 0; k < 50; ++k) model.archive += model.history[k].line + "\r\n";
      model.history.erase(model.history.begin(), model.history.begin() + 50);
      ++trims;
    };

    if (!typed.with_comma.empty()) {
      // Refused where it was typed: nothing filed.
      const auto refused = run_in(lab, QC_PENDRA_BINARY, typed.with_comma + "\n",
                                  faketime_of(date, "08:59:00"));
      ASSERT_EQ(refused.exit_status, 4) << refused.err;
      ASSERT_TRUE(qc::test::one_diagnostic(refused.err,
                                           qc::test::invalid_character(',')));
      trim_if_full();
      ASSERT_EQ(lab.files(), model.files());
      ASSERT_EQ(lab.read(qc::kRefMatFile), model.history_text());
      if (!model.refused.empty()) {
        ASSERT_EQ(lab.read(qc::kRefusesFile), model.refused);
      }
    }
    // The judgement below sees the history as the run reads it.
    const bool judged = model.history.size() >= 10;

    const auto result = run_in(lab, QC_PENDRA_BINARY, typed.text + "\n",
                               faketime_of(date, "09:00:00"));
    ASSERT_FALSE(result.timed_out);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    ASSERT_EQ(result.err, qc::test::kPause);

    const std::size_t accepted_lines = qc::test::occurrences(result.out, kAcceptedLine);
    const std::size_t refused_lines = qc::test::occurrences(result.out, kRefusedLine);
    ASSERT_EQ(accepted_lines + refused_lines, 1u) << result.out;
    const bool accepted = accepted_lines == 1;

    // The verdict itself, where it does not hang on the last bit or on the
    // complementary rules: too few results, or clearly inside two standard
    // deviations, must be accepted; clearly beyond three, refused.
    if (!judged) {
      ASSERT_TRUE(accepted) << "fewer than ten results are never judged";
    } else {
      const double deviation = std::fabs(model.cible - typed.value);
      if (deviation < 1.99 * model.e) {
        ASSERT_TRUE(accepted) << result.out;
      }
      if (deviation > 3.01 * model.e) {
        ASSERT_FALSE(accepted) << result.out;
      }
      if (deviation >= 1.99 * model.e && deviation <= 3.01 * model.e) ++judged_in_between;
    }

    trim_if_full();
    const std::string target = judged ? fixed(model.cible, 8, 4) : typed.column;
    const Filed record{typed.column + "     " + date + "     " + target +
                           fixed(model.e, 8, 4),
                       std::strtod(typed.column.c_str(), nullptr)};
    if (accepted) {
      model.history.push_back(record);
      ++accepted_count;
    } else {
      model.refused += record.line + "\r\n";
      ++refused_count;
    }

    ASSERT_LE(model.history.size(), 100u);
    ASSERT_EQ(lab.files(), model.files());
    ASSERT_EQ(lab.read(qc::kRefMatFile), model.history_text());
    if (!model.refused.empty()) {
      ASSERT_EQ(lab.read(qc::kRefusesFile), model.refused);
    }
    if (!model.archive.empty()) {
      ASSERT_EQ(lab.read(qc::kArchiveFile), model.archive);
    }
    ASSERT_EQ(lab.read(qc::kCiblesFile), model.cibles);

    if ((day + 1) % kTargetEvery == 0 && day + 1 < kDays) {
      ASSERT_NO_FATAL_FAILURE(set_target(lab, model, op, date));
    }
  }

  // The walk went through what it is meant to exercise.
  EXPECT_GT(trims, 5);
  EXPECT_GT(refused_count, 50);
  EXPECT_GT(accepted_count, 500);
  EXPECT_GT(judged_in_between, 10);
  std::printf("%d accepted, %d refused, %d trims, %d judged between 2e and 3e\n",
              accepted_count, refused_count, trims, judged_in_between);
}

}  // namespace
