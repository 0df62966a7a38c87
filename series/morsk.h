// morsk: the evaluation of one day's series, from "Val_jour.txt" to the
// dated report and its verdict.
#pragma once

#include "common/runtime.h"

namespace series {

void run(qc::Runtime& rt);

}  // namespace series
