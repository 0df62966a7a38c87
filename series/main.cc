/*
 * Entry point: hands series::run to the common runtime's main wrapper.
 */
#include "common/runtime.h"
#include "series/morsk.h"

int main() { return qc::run_main(series::run); }
