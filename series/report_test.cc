/*
 * Checks that the report name and the date stamp come from one clock reading, keep leading zeros,
 * drop milliseconds, and are each 18 characters long.
 */
#include "series/report.h"

#include <gtest/gtest.h>

namespace series {
namespace {

TEST(ReportName, FromOneClockReading) {
  const qc::RunDateTime when{"20010303", "140509.000"};
  EXPECT_EQ(qc::ReportFile::name_for(when), "QC_0303_140509.doc");
  EXPECT_EQ(date_stamp(when), "2001-03-03 T 14:05");
}

TEST(ReportName, KeepsTheLeadingZerosAndDropsTheMilliseconds) {
  const qc::RunDateTime when{"19991231", "000059.999"};
  EXPECT_EQ(qc::ReportFile::name_for(when), "QC_1231_000059.doc");
  EXPECT_EQ(date_stamp(when), "1999-12-31 T 00:00");
  EXPECT_EQ(qc::ReportFile::name_for(when).size(), 18u);
  EXPECT_EQ(date_stamp(when).size(), 18u);
}

}  // namespace
}  // namespace series
