#!/usr/bin/env bash
# Builds the suite twice, once plainly and once with AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors in both, and runs every test
# of both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# Window tests need a display: start a private X server for this run.
xvfb_pid=""
cleanup() { if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT
if command -v Xvfb >/dev/null; then
  source scripts/xvfb.sh
  start_xvfb 90 120
  if [ -n "$xvfb_display" ]; then export QC_TEST_DISPLAY=$xvfb_display; fi
fi

echo "== Build with AddressSanitizer and UndefinedBehaviorSanitizer"
scripts/build.sh build-asan -DQC_SANITIZE=ON -DQC_WERROR=ON
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$root/tests/lsan-suppressions.txt:print_suppressions=0 \
  ctest --output-on-failure -j"$(nproc)" --timeout 600 -LE no-sanitizer)

echo "== Plain build"
scripts/build.sh build -DQC_WERROR=ON
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 900
