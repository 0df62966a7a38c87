#!/usr/bin/env bash
# Builds the suite and runs the day's series evaluation on a copy of the
# bundled example lab folder, so the example itself stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/build.sh build
lab=$(mktemp -d /tmp/qc-lab.XXXXXX)
cp -a examples/lab/. "$lab/"
echo "Example lab folder copied to $lab"
if [ -x build/series/morsk ]; then
  # The console speaks code page 850, the report Windows-1252.
  (cd "$lab" && "$root/build/series/morsk" </dev/null | iconv -f CP850 -t UTF-8) || true
  # The report is named from the time of the run: take the newest one.
  report=$(ls -t "$lab"/QC_*.doc 2>/dev/null | head -n 1 || true)
  if [ -n "$report" ]; then
    echo
    echo "Report: $report"
    iconv -f CP1252 -t UTF-8 "$report" | tr -d '\r\f' |
      grep -E "L'hypothèse|Donc la série" | sed 's/^ *//' || true
  fi
fi
# The control chart of the same folder, when there is a display to show it.
if [ -n "${DISPLAY:-}" ] && [ -x build/chart/ravlin ]; then
  echo
  echo "The control chart opens in its own window: close it with the menu command [EXIT]."
  (cd "$lab" && "$root/build/chart/ravlin") || echo "ravlin ended with status $?"
fi
