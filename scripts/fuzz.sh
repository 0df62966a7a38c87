#!/usr/bin/env bash
# Builds the fuzz targets of the shared base with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) and runs each of them for the
# given number of seconds (default 30), all at once, each on a copy of its
# seed corpus. Fails on any crash, sanitizer report, leak, timeout or broken
# property; the input that caused it is kept in the build folder.
#
#   scripts/fuzz.sh [seconds-per-target] [build-folder] [configure-args...]
#   (default 30 s and build-fuzz; e.g. -DQC_WERROR=ON as the tests do)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-30}
build=${2:-build-fuzz}
shift $(($# < 2 ? $# : 2))
case "$build" in /*) ;; *) build="$root/$build" ;; esac
targets=(fixed_fields free_form record_split layout_parse)

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi

echo "== Building the fuzz targets into $build"
CC=clang CXX=clang++ cmake -S fuzz -B "$build" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

# Fresh working copies of the corpora: what a run adds stays out of the repo.
work="$build/runs"
rm -rf "$work"
mkdir -p "$work"

pids=()
stop() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap 'stop; exit 1' INT TERM

echo "== Running each target for $seconds s"
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/findings"
  cp fuzz/corpus/"$t"/* "$work/$t/corpus/"
  (
    cd "$work/$t"
    exec env ASAN_OPTIONS=detect_leaks=1 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/$t/findings/" corpus
  ) >"$work/$t/log" 2>&1 &
  pids+=($!)
done

findings='ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:'
findings+='|property does not hold'
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  log="$work/$t/log"
  status=0
  wait "${pids[$i]}" || status=$?
  # libFuzzer's last words: "Done N runs in S second(s)".
  runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -1)
  if [ -z "$runs" ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  fi
  if [ "$status" -ne 0 ] || grep -qE "$findings" "$log" || [ -z "$runs" ]; then
    failed=1
    printf '%-14s FAILED (exit status %s) after %s executions\n' \
      "$t" "$status" "${runs:-?}"
    grep -E -A12 "$findings" "$log" | head -40 || true
    for f in "$work/$t/findings/"*; do
      [ -e "$f" ] && echo "  input kept: $f"
    done
  else
    printf '%-14s %12s executions, no finding\n' "$t" "$runs"
  fi
done
exit "$failed"
