#!/usr/bin/env bash
# Configures and builds the suite into build/ (or the folder given).
# Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQC_BUILD_CHART=ON -DQC_BUILD_TESTS=ON "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)" 2>&1 | grep -E "error|warning|Error" || true
cmake --build "$dir" -j"$(nproc)" >/dev/null
