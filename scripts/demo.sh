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
  (cd "$lab" && "$root/build/series/morsk" </dev/null) || true
fi
