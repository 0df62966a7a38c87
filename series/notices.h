// What morsk tells the operator on the console: the two notices that end a
// series too short or too long for the statistics, and the closing text that
// says how to open the report.
#pragma once

#include "common/runtime.h"

namespace series {

void too_few_notice(qc::Runtime& rt);
void too_many_notice(qc::Runtime& rt);
void closing_text(qc::Runtime& rt);

}  // namespace series
