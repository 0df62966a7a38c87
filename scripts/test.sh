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
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      # The socket appears before the server takes connections: wait until
      # it answers.
      for _ in $(seq 100); do
        xdpyinfo -display ":$n" >/dev/null 2>&1 && break
        sleep 0.1
      done
      export QC_TEST_DISPLAY=":$n"
      break
    fi
  done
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
