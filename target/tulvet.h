// tulvet: sets the target value and the standard deviation of the reference
// material (mean of the most recent results, fixed by convention, or a
// sliding target) and rewrites "Cibles.txt" when the operator accepts them.
#pragma once

namespace qc {
class Runtime;
}

namespace target {

// One run of the target-setting dialogue, start to end.
void run(qc::Runtime& rt);

}  // namespace target
