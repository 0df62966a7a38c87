#include "series/listing.h"

#include <cctype>
#include <cmath>
#include <string_view>

#include "common/encoding.h"
#include "series/sample_check.h"

namespace series {

namespace {

const qc::Layout kTitleBlock{qc::cp1252(
    "(12X, \"Contrôle de qualité intra-série quotidien de l'éthanolémie\", /, "
    "12X, \"**********************************************************\", /, "
    "T90, \"Ecarts\", /, "
    "13X, \" No\", T22, \"Valeurs de x\", T46, \"x-Moy\", T57, "
    "\"Valeurs de y\", /, "
    "T82, \" I     II     III    IV\", /)")};

const qc::Layout kColumnHeads{qc::cp1252(
    "(/, T90, \"Ecarts\", /, "
    "13X, \" No\", T22, \"Valeurs de x\", T46, \"x-Moy\", T57, "
    "\"Valeurs de y\", /, "
    "T82, \" I     II     III    IV\", /)")};

const qc::Layout kRetainedLine{
    "(/, 1X, A, I3, 1X, 4F6.3, 2X, F7.4, 2X, 4F6.3, 2X, 4F7.3, 1X, A)"};
const qc::Layout kExcludedLine{
    "(/, 1X, A, 4X, 4F6.3, 2X, F7.4, 2X, 4F6.3, 2X, 4F7.3, 1X, A, 1X, A)"};

constexpr std::string_view kIndent = "            ";  // 12 blanks
constexpr std::string_view kNoFlag = "   ";
constexpr std::string_view kRefFlag = "REF";
constexpr std::string_view kExcludedMark = "EPU";

void write_sample_line(Report& report, const SampleCheck& s,
                       std::int32_t number) {
  const std::string_view flag = s.ref ? kRefFlag : kNoFlag;
  if (s.excluded) {
    report.write(kExcludedLine,
                 {kIndent, s.x[0], s.x[1], s.x[2], s.x[3], s.mean, s.y[0],
                  s.y[1], s.y[2], s.y[3], s.halfwidth, s.d1, s.d2, s.d12, flag,
                  kExcludedMark});
  } else {
    report.write(kRetainedLine,
                 {kIndent, number, s.x[0], s.x[1], s.x[2], s.x[3], s.mean,
                  s.y[0], s.y[1], s.y[2], s.y[3], s.halfwidth, s.d1, s.d2,
                  s.d12, flag});
  }
}

void store_sample(SeriesStore& store, const SampleCheck& s) {
  const int row = store.count;
  store.syy[row] = s.syy;
  store.t1[row] = s.d1 * s.d1 * 0.5;
  store.t2[row] = s.d2 * s.d2 * 0.5;
  store.t12[row] = s.d12 * s.d12;
  const double m = s.y_sum * 0.25;
  for (int j = 0; j < 4; ++j) store.residuals[4 * row + j] = s.y[j] - m;
  ++store.count;
}

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ','; }

// The word NAN or INF as the series file has it, with its sign and without
// its repeat count ("-Inf", "NAN" for "2*NAN": the value as it stood, as a
// number out of range is quoted), for a value of the last record read that
// gave `value`; the bare word when the record does not show it.
std::string non_finite_text(std::string_view record, double value) {
  const std::string_view word = std::isnan(value) ? "nan" : "inf";
  const bool negative = std::signbit(value);
  std::size_t i = 0;
  while (i < record.size()) {
    while (i < record.size() && is_separator(record[i])) ++i;
    const std::size_t start = i;
    while (i < record.size() && !is_separator(record[i])) ++i;
    const std::string_view token = record.substr(start, i - start);
    const std::string_view as_stood = token.substr(token.find('*') + 1);
    std::string_view v = as_stood;
    bool minus = false;
    if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
      minus = v[0] == '-';
      v.remove_prefix(1);
    }
    if (v.size() != word.size() || minus != negative) continue;
    bool same = true;
    for (std::size_t k = 0; k < v.size(); ++k) {
      same = same && std::tolower(static_cast<unsigned char>(v[k])) == word[k];
    }
    if (same) return std::string(as_stood);
  }
  return (negative ? "-" : "") + std::string(word);
}

// A value read as NaN or an infinity would pass every check of the sample
// as a retained one and poison the statistics: it ends the run like a value
// out of range.
void reject_unless_finite(qc::SeriesFile& series, const qc::ReadResult& read,
                          const std::array<double, 4>& x) {
  for (double v : x) {
    if (std::isfinite(v)) continue;
    series.fail_out_of_range(non_finite_text(read.record, v));
  }
}

}  // namespace

ListingEnd list_samples(Report& report, qc::SeriesFile& series,
                        SeriesStore& store) {
  report.write(kTitleBlock);

  std::array<double, 4> x{};
  for (;;) {
    // A null value or a slash before the fourth value would leave a value of
    // the sample before in this one: the read refuses it like a value that
    // cannot be read.
    const qc::ReadResult read = series.read_sample(x);
    if (read.status == qc::kEndOfFile) break;
    // A line that cannot be read must not enter the series with stale
    // values: it ends the run, and the report keeps what was listed.
    if (read.status != qc::kReadOk) series.fail_read(read);
    reject_unless_finite(series, read, x);

    const SampleCheck s = check_sample(x);
    if (s.ref) ++store.ref_count;

    ++store.sample_line_count;
    if (store.sample_line_count % kSampleLinesPerPage == 0) {
      report.new_page();
      report.write(kColumnHeads);
    }

    if (s.excluded) {
      write_sample_line(report, s, 0);
      ++store.excluded_count;
      continue;
    }
    write_sample_line(report, s, store.count + 1);
    if (store.count == kSampleCapacity) return ListingEnd::too_many;
    store_sample(store, s);
  }
  return store.count < kMinSamples ? ListingEnd::too_few
                                   : ListingEnd::complete;
}

}  // namespace series
