#!/usr/bin/env bash
# The README's advice for a lab folder shared by a group: with the folder's
# setgid bit and a umask of 002, the files one member's runs create belong to
# the group and are writable by it, so another member's run can file in
# them. Needs root, to make the folder and to run as another user.
# Usage: shared_folder.sh <source folder> <pendra> <tulvet>
set -euo pipefail
readme=$1/README.md
pendra=$2
tulvet=$3
source "$(dirname "$0")/readme_block.sh"

skip=77
[ "$(id -u)" = 0 ] || { echo "needs root: skipped"; exit $skip; }
command -v setpriv >/dev/null || { echo "no setpriv: skipped"; exit $skip; }
group=users
gid=$(getent group "$group" | cut -d: -f3) || { echo "no group $group: skipped"; exit $skip; }
member=65534   # nobody, a member of the group only by this run

block=$(readme_block "A lab folder shared by the members of a group")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
lab=$scratch/lab
mkdir "$lab"
# The programs where another user may run them.
cp "$pendra" "$tulvet" "$scratch/"

# The README's lines for this folder and group, then the first member's
# runs, in one shell so that the umask holds for them.
setup=${block//\/path\/to\/lab/$lab}
setup=${setup//chgrp lab /chgrp $group }
(
  cd "$lab"
  eval "$setup"
  printf 'f\n0.8\nf\n0.02\ny\n' | "$scratch/tulvet" >/dev/null
  printf '0.8\n' | "$scratch/pendra" >/dev/null 2>&1
)

status=0
for file in Cibles.txt Ref_mat.txt; do
  shown=$(stat -c '%G %A' "$lab/$file")
  case $shown in
    "$group -rw-rw-r--") ;;
    *) echo "$file: $shown, not $group -rw-rw-r--" >&2; status=1 ;;
  esac
done

# Another member of the group files the next result.
if ! (cd "$lab" && printf '0.81\n' |
      setpriv --reuid=$member --regid=$member --groups="$gid" -- \
        sh -c 'umask 002; exec "$0"' "$scratch/pendra" >/dev/null 2>"$scratch/err"); then
  echo "the second member's run failed:" >&2
  cat "$scratch/err" >&2
  status=1
fi
[ "$(wc -l <"$lab/Ref_mat.txt")" = 2 ] || { echo "Ref_mat.txt does not hold both results" >&2; status=1; }
exit $status
