#!/usr/bin/env bash
# Measures whole runs of the programs on this machine against the cost of
# starting a process at all, and prints a table: median, fastest and slowest
# of the timed runs, the median of the start-up floor measured in alternation
# with them (a program that only starts and exits, run just before each run,
# so a change in the machine's load touches both alike), the ratio of the
# two medians, and the peak resident memory. The chart program is timed from
# its start to the first painted chart, on a private X server.
#
# The console programs sync what they write, which costs what the disk
# costs, so each is measured twice: with its lab folder on the disk that
# holds the working tree (under build/bench/), rows marked "(disk)", and on
# a tmpfs (/dev/shm), rows marked "(tmpfs)", where a sync costs next to
# nothing. The chart only reads and is measured once, on the disk.
#
#   scripts/bench.sh            # 50 runs each (20 for the chart)
#   RUNS=200 scripts/bench.sh   # more runs
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${RUNS:-50}
chart_runs=${CHART_RUNS:-20}

# The plain optimised build of the suite, and the measuring tools beside it.
if ! scripts/build.sh build; then
  echo "warning: the build did not complete; measuring the programs that were built" >&2
fi
cmake -S bench -B build/bench -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/bench -j"$(nproc)" >/dev/null
run="build/bench/bench_run"

# The lab folders of the runs: one on the disk that holds the working tree,
# one on a tmpfs. The files they are refilled from before every run are kept
# in $work.
work=$(mktemp -d /tmp/qc-bench-labs.XXXXXX)
disk=""
tmpfs=""
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
  if [ -n "$disk" ]; then rm -rf "$disk"; fi
  if [ -n "$tmpfs" ]; then rm -rf "$tmpfs"; fi
}
trap cleanup EXIT
disk=$(mktemp -d "$root/build/bench/labs.XXXXXX")
disk_type=$(stat -f -c %T "$disk")
if [ "$disk_type" = tmpfs ]; then
  echo "warning: $root/build/bench is on a tmpfs here: the (disk) rows do not measure a disk" >&2
fi
if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ]; then
  tmpfs=$(mktemp -d /dev/shm/qc-bench-labs.XXXXXX)
else
  echo "warning: /dev/shm is not a tmpfs here: no (tmpfs) rows" >&2
fi

# The day's series: 1000 samples, of which 300 retained (means from 0.2 to
# 2.8 g/kg, replicates a few thousandths apart) and 700 excluded (means of
# 0.05 or 3.5 g/kg), interleaved as they would come from the analyser.
mkdir -p "$work/series"
awk 'BEGIN {
  for (i = 0; i < 1000; i++) {
    if (i % 10 < 3) {
      m = 0.2 + 2.6 * (int(i / 10) / 99); d = ((i * 7) % 9 - 4) / 1000
    } else {
      m = (i % 2 == 0) ? 0.05 : 3.5;      d = ((i * 3) % 5 - 2) / 1000
    }
    printf "%.4f %.4f %.4f %.4f\r\n", m + d, m - d, m + d / 2, m - d / 2
  }
}' >"$work/series/Val_jour.txt"

# A full history of 100 accepted results and a fixed target: every run of
# pendra then archives fifty records and rewrites the history before it
# files the day's result.
mkdir -p "$work/history"
awk 'BEGIN {
  for (i = 1; i <= 100; i++) {
    printf "%8.4f     %04d%02d%02d     %8.4f%8.4f\r\n", 0.8 + ((i * 37) % 41 - 20) / 1000,
           2001 + int((i - 1) / 300), 1 + int((i - 1) % 300 / 28), 1 + (i - 1) % 28, 0.8, 0.02
  }
}' >"$work/history/Ref_mat.txt"
printf '   0.80000   0.02000   20010101  \r\n' >"$work/history/Cibles.txt"

printf '0.801\n' >"$work/pendra.in"
printf 'c\n100\nc\n100\ny\n' >"$work/tulvet.in"

results=()
measure() {  # name, the folder to make the lab folder in, then bench_run arguments
  local name=$1 base=$2
  shift 2
  local line
  if line=$(TMPDIR=$base "$run" --floor "$root/build/bench/bench_floor" "$@"); then
    results+=("$name $line")
  else
    results+=("$name failed")
  fi
}

# The console programs, on the disk and then on the tmpfs: label, folder.
console() {
  local label=$1 base=$2
  if [ -x build/series/morsk ]; then
    measure "morsk ($label)" "$base" --runs "$runs" --lab "$work/series" \
      -- "$root/build/series/morsk"
  fi
  if [ -x build/refcontrol/pendra ]; then
    measure "pendra ($label)" "$base" --runs "$runs" --lab "$work/history" \
      --input "$work/pendra.in" -- "$root/build/refcontrol/pendra"
  fi
  if [ -x build/target/tulvet ]; then
    measure "tulvet ($label)" "$base" --runs "$runs" --lab "$work/history" \
      --input "$work/tulvet.in" -- "$root/build/target/tulvet"
  fi
}

measure "start-up floor" "$disk" --runs "$runs" -- "$root/build/bench/bench_floor"
console disk "$disk"
if [ -n "$tmpfs" ]; then console tmpfs "$tmpfs"; fi

# The chart: its window on a private X server, timed until the first pixel
# of the results' colour is shown.
if [ -x build/chart/ravlin ] && command -v Xvfb >/dev/null; then
  source scripts/xvfb.sh
  start_xvfb 130 160
  if [ -n "$xvfb_display" ]; then
    export DISPLAY=$xvfb_display
    measure "ravlin (to chart)" "$disk" --runs "$chart_runs" --lab "$work/history" \
      --window "inter-s" --colour d300d3 -- "$root/build/chart/ravlin"
  fi
fi

printf '\n%-18s %9s %8s %8s %9s %8s %9s\n' program "median ms" "min ms" "max ms" "floor ms" "x floor" "peak MiB"
for entry in "${results[@]}"; do
  printf '%s\n' "$entry" | awk '
    $NF == "failed" { name = $0; sub(/ failed$/, "", name); printf "%-18s %9s\n", name, "failed"; next }
    {
      # name..., then median min max peak of the program and of the floor
      name = $1; for (i = 2; i <= NF - 8; i++) name = name " " $i
      m = $(NF-7); f = $(NF-3)
      printf "%-18s %9.2f %8.2f %8.2f %9.2f %8.2f %9.2f\n", name, m, $(NF-6), $(NF-5), f, m / f, $(NF-4) / 1024
    }'
done
echo
echo "$runs runs each after 3 warm-up runs (the chart: $chart_runs); every run starts from the"
echo "same lab folder. morsk: 300 retained and 700 excluded samples; pendra: a full"
echo "history of 100 records (trimmed by every run); tulvet: target and standard"
echo "deviation computed from the 100 records."
echo "(disk): lab folders in $root/build/bench ($disk_type)."
if [ -n "$tmpfs" ]; then echo "(tmpfs): lab folders in /dev/shm (tmpfs)."; fi
