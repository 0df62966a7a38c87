#!/usr/bin/env bash
# Configures and builds the suite into build/ (or the folder given).
# Extra arguments go to CMake's configure step (-DQC_WERROR=ON makes
# warnings errors, as the tests do). Shows the compiler's messages whole,
# without the progress lines.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQC_BUILD_CHART=ON -DQC_BUILD_TESTS=ON \
  -DQC_WERROR=OFF "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)" 2>&1 |
  { grep -vE '^\[ *[0-9]+%\] (Building|Linking|Built|Automatic)|^(Scanning|Consolidate) ' || true; }
