#include "series/statistics.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "common/encoding.h"
#include "series/cor_reg.h"
#include "series/dindfc.h"
#include "series/mono_sort.h"

namespace series {

namespace {

// The greatest within-series standard deviation a series may show, g/kg.
constexpr double kSdHypothesisLimit = 0.02;

// The inter-quartile distance of a normal distribution is 1.35 standard
// deviations; the estimate takes it back with this factor.
constexpr double kSdPerInterquartileDistance = 0.74;
// The variance of that estimate from m values is this factor times the
// squared standard deviation over m.
constexpr double kIqrSdVarianceFactor = 1.36;
// The one-sided standard normal quantile for P = 0.05: the lower bound lies
// this many standard errors below the estimate.
constexpr double kOneSidedNormalQuantile = 1.64;
// The summary starts a new page when the listing's last page is more than
// about half full.
constexpr int kSummaryRoom = 23;

const qc::Layout kRefNote{qc::cp1252(
    "(/, /, /, 6X, \"Les\", I3, \" échantillons 'refusés' (REF) le sont à "
    "titre individuel. \", /, 6X, \"Ils sont gardés dans les calculs de la "
    "série.\")")};

const qc::Layout kExcludedNote{qc::cp1252(
    "(/, 6X, \"Les\", I3, \" échantillons 'épurés' (EPU) [<= 0,1 ou > 3,0 "
    "g/kg] sont \", \"exclus des calculs pour la série.\")")};

const qc::Layout kColumnsExplained{qc::cp1252(
    "(/, 6X, \"Les écarts de confiance, ou demi-intervalles de confiance "
    "bilatéraux, (colonne I)\", /, "
    "6X, \"affichés ci-dessus, sont les écarts-types des 4 valeurs "
    "transformées (y) multipliés par\", /, "
    "6X, \"1,59... [3,18.../2] ,selon Student, pour une probabilité de 95 % "
    "et 3 degrés de liberté.\", /, /, "
    "6X, \"Ils doivent être < ou = à 0,05.\", /, /, "
    "6X, \"Les écarts (colonnes II, III et IV), affichés ci-dessus, sont, "
    "respectivement,\", /, "
    "6X, \"les écarts individuels des valeurs transformées pour chacune des "
    "deux méthodes\", /, "
    "6X, \"et l'écart entre ces méthodes.\", /, /, "
    "6X, \"Ce dernier est souvent plus important que ceux des colonnes II et "
    "III.\", /)")};

const qc::Layout kSummaryTitle{qc::cp1252(
    "(/, /, 12X, \"Evaluation selon statistique ordinaire portant \", "
    "\"sur les valeurs transformées 'y' \", /, 12X, 79(\"*\"))")};

const qc::Layout kSampleCountLine{
    qc::cp1252("(/, 12X, \"Nombre des échantillons   : \", I4)")};
const qc::Layout kGlobalSdLine{
    qc::cp1252("(/, 12X, \"Ecart-type global         : \", F9.5)")};
const qc::Layout kMethod1SdLine{
    qc::cp1252("(/, 12X, \"Ecart-type méthode 1      : \", F9.5)")};
const qc::Layout kMethod2SdLine{
    qc::cp1252("(/, 12X, \"Ecart-type méthode 2      : \", F9.5)")};
const qc::Layout kBetweenMethodsSdLine{
    qc::cp1252("(/, 12X, \"Ecart-type entre méthodes : \", F9.5)")};

const qc::Layout kIqrTitle{
    "(5X, \"Evaluation portant sur la distance inter-quartiles\", /, "
    "5X, 50(\"*\"))"};
const qc::Layout kResidualsHeading{qc::cp1252(
    "(/, 5X, \"Valeurs triées des 4N écarts par rapport aux N moyennes des "
    "échantillons\", /)")};
const qc::Layout kResidualLine{"(5X, 10F8.4)"};
const qc::Layout kIqrSdLine{qc::cp1252(
    "(/, /, 12X, \"Estimation de l'écart-type selon la distance "
    "inter-quartile :\", F12.6)")};
const qc::Layout kIqrSdMinLine{qc::cp1252(
    "(/, 12X, \"Sa valeur minimale ajustée pour [P = 0.05 et N =\", I4, "
    "\"]\", 7X, \":\", F12.6)")};
const qc::Layout kAccepted{qc::cp1252(
    "(/, 12X, \"L'hypothèse [écart-type global <= 0.02] est confirmée.\", /, "
    "/, 12X, \"Donc la série est acceptée.\")")};
const qc::Layout kRefused{qc::cp1252(
    "(/, 12X, \"L'hypothèse [écart-type global <= 0.02] est infirmée.\", /, "
    "/, 12X, \"Donc la série est refusée.\")")};

constexpr int kResidualsPerLine = 10;
// The residual listing breaks once, before this line (residual 801).
constexpr int kResidualBreakLine = 81;
// Series whose results block would not fit under their listing on the
// inter-quartile page (74 or more lines of residuals) and whose listing does
// not break before it: the results go to a page of their own.
constexpr std::int32_t kResultsPageFirstCount = 183;
constexpr std::int32_t kResultsPageLastCount = 204;

// Only the Syy values and the difference squares enter the sums, in reading
// order, before anything is sorted.
double sum(std::span<const double> terms) {
  double s = 0.0;
  for (double t : terms) s += t;
  return s;
}

void write_summary(Report& report, const SeriesStore& store,
                   const PooledSd& sd) {
  if (store.sample_line_count % kSampleLinesPerPage > kSummaryRoom) {
    report.new_page();
  }
  if (store.ref_count >= 1) report.write(kRefNote, {store.ref_count});
  if (store.excluded_count >= 1) {
    report.write(kExcludedNote, {store.excluded_count});
  }
  report.write(kColumnsExplained);
  report.write(kSummaryTitle);
  report.write(kSampleCountLine, {store.count});
  report.write(kGlobalSdLine, {sd.global});
  report.write(kMethod1SdLine, {sd.method_1});
  report.write(kMethod2SdLine, {sd.method_2});
  report.write(kBetweenMethodsSdLine, {sd.between_methods});
}

// The probability plot; the page itself is cor_reg's.
void probability_plot(Report& report, SeriesWork& work) {
  SeriesStore& store = work.store;
  plot_inputs(store.count, work.plot);
  mono_sort(store.syy.data(), store.count);
  const std::size_t n = static_cast<std::size_t>(store.count);
  cor_reg(report, std::span(work.plot.chi2_quantile).first(n),
          std::span(store.syy).first(n));
}

void write_residuals(Report& report, const double* residuals,
                     std::int32_t residual_count, bool& listing_break) {
  std::array<qc::OutItem, kResidualsPerLine> items;
  const int lines =
      (residual_count + kResidualsPerLine - 1) / kResidualsPerLine;
  for (int line = 1; line <= lines; ++line) {
    if (line == kResidualBreakLine) {
      report.new_page_then_empty_line();
      listing_break = true;
    }
    const int first = (line - 1) * kResidualsPerLine;
    const int count = std::min(kResidualsPerLine, residual_count - first);
    for (int m = 0; m < count; ++m) items[m] = residuals[first + m];
    report.write(kResidualLine,
                 std::span<const qc::OutItem>(items.data(), count));
  }
}

void inter_quartile_page(Report& report, SeriesStore& store) {
  const std::int32_t n = store.count;
  report.new_page();
  report.write(kIqrTitle);

  const std::int32_t residual_count = 4 * n;
  mono_sort(store.residuals.data(), residual_count);
  const IqrEstimate iqr = iqr_estimate(store.residuals.data(), n);

  report.write(kResidualsHeading);
  bool listing_break = false;
  write_residuals(report, store.residuals.data(), residual_count,
                  listing_break);
  if (n >= kResultsPageFirstCount && n <= kResultsPageLastCount &&
      !listing_break) {
    report.new_page_then_empty_line();
  }

  report.write(kIqrSdLine, {iqr.sd});
  report.write(kIqrSdMinLine, {residual_count, iqr.sd_min});
  report.write(series_accepted(iqr.sd_min) ? kAccepted : kRefused);
}

}  // namespace

PooledSd pooled_sd(const SeriesStore& store) {
  const std::size_t n = static_cast<std::size_t>(store.count);
  const double s_syy = sum(std::span(store.syy).first(n));
  const double s1 = sum(std::span(store.t1).first(n));
  const double s2 = sum(std::span(store.t2).first(n));
  const double s12 = sum(std::span(store.t12).first(n));
  const double count = static_cast<double>(store.count);
  PooledSd sd;
  sd.global = std::sqrt(s_syy / static_cast<double>(3 * store.count));
  sd.method_1 = std::sqrt(s1 / count);
  sd.method_2 = std::sqrt(s2 / count);
  sd.between_methods = std::sqrt(s12 / count);
  return sd;
}

double plotting_position(std::int32_t i, std::int32_t n) {
  // The rounded reciprocal times the rank: the single division would differ
  // in the last bit for about a quarter of the positions.
  const double r = 1.0 / static_cast<double>(3 * n + 1);
  return r * static_cast<double>(3 * i - 1);
}

double chi2_quantile(double p) {
  // Every plotting position lies strictly between 0 and 1, where the
  // inverse-normal routine always succeeds: its condition code has nothing
  // to tell here.
  double upper_tail = 0.0;
  int unused_condition = 0;
  dindfc(p, upper_tail, unused_condition);
  const double normal_quantile = -upper_tail;
  constexpr double kWilsonHilfertyCentre = 25.0 / 27.0;
  const double t = std::sqrt(2.0 / 27.0) * normal_quantile + kWilsonHilfertyCentre;
  return ((t * t) * t) * 3.0;
}

void plot_inputs(std::int32_t n, PlotInputs& out) {
  for (std::int32_t i = 1; i <= n; ++i) {
    out.chi2_quantile[i - 1] = chi2_quantile(plotting_position(i, n));
  }
}

IqrEstimate iqr_estimate(const double* sorted_residuals, std::int32_t n) {
  // R(N) and R(3N + 1), counted from 1, without interpolation.
  IqrEstimate e;
  e.sd = (sorted_residuals[3 * n] - sorted_residuals[n - 1]) *
         kSdPerInterquartileDistance;
  const double residual_count = static_cast<double>(4 * n);
  e.sd_min = e.sd - std::sqrt(((e.sd * e.sd) * kIqrSdVarianceFactor) /
                              residual_count) *
                        kOneSidedNormalQuantile;
  return e;
}

bool series_accepted(double iqr_sd_min) {
  return iqr_sd_min <= kSdHypothesisLimit;
}

void evaluate_series(Report& report, SeriesWork& work) {
  write_summary(report, work.store, pooled_sd(work.store));
  probability_plot(report, work);
  inter_quartile_page(report, work.store);
}

}  // namespace series
