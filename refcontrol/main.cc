/*
 * Runs refcontrol::run under qc::run_main and returns its result as the exit status.
 */
#include "common/runtime.h"
#include "refcontrol/pendra.h"

int main() { return qc::run_main(refcontrol::run); }
