// pendra: the daily control of the reference material. Reads the history
// and the target, shows the control limits, takes the day's result at the
// keyboard, judges it with the control rules and files it as accepted
// ("Ref_mat.txt") or refused ("Refusés.txt").
#pragma once

#include "common/runtime.h"

namespace refcontrol {

void run(qc::Runtime& rt);

}  // namespace refcontrol
