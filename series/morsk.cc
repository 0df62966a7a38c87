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
  // The name is known in advance: nothing planted there is followed.
  rt.open_file(kReportUnit, report_name(when), qc::FilePosition::start,
               qc::RecordStyle::carriage_control, qc::LinkPolicy::refuse);
  rt.open_file(kSeriesUnit, qc::kSeriesFile);

  Report report(rt, date_stamp(when));
  report.first_page_header();

  // This run's series data, sized once for the largest series.
  SeriesWork work;
  switch (list_samples(report, work.store)) {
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
  rt.close_file(kReportUnit);
  rt.close_file(kSeriesUnit);
  closing_text(rt);
  rt.end_of_run_pause();
}

}  // namespace series
