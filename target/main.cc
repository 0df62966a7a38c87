/*
 * Runs target::run through qc::run_main and returns its result.
 */
#include "common/runtime.h"
#include "target/tulvet.h"

int main() { return qc::run_main(target::run); }
