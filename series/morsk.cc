#include "series/morsk.h"

#include "common/lab_files.h"
#include "series/listing.h"
#include "series/notices.h"
#include "series/report.h"
#include "series/statistics.h"

namespace series {

void run(qc::Runtime& rt) {
  const qc::RunDateTime when = rt.run_date_time();
  // The report exists on disk before anything of the series is read, also
  // when the run then ends with a notice.
  qc::ReportFile report_file(rt);
  report_file.create(when);
  qc::SeriesFile series_file(rt);
  series_file.open();

  Report report(report_file, date_stamp(when));
  report.first_page_header();

  // This run's series data, sized once for the largest series.
  SeriesWork work;
  switch (list_samples(report, series_file, work.store)) {
    case ListingEnd::too_few:
      too_few_notice(rt);
      rt.end_of_run_pause();
      return;
    case ListingEnd::too_many:
      too_many_notice(rt);
      rt.end_of_run_pause();
      return;
    case ListingEnd::complete:
      break;
  }

  evaluate_series(report, work);
  report_file.close();
  series_file.close();
  closing_text(rt);
  rt.end_of_run_pause();
}

}  // namespace series
