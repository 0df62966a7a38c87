#!/usr/bin/env bash
# The README's installation: the lean build, without tests, configured so
# that it cannot find GoogleTest or Google Benchmark, then installed into a
# scratch prefix. Checks that the four programs and the documentation are
# installed and that no test was built.
# Usage: lean_build.sh <source folder> <scratch folder>
set -euo pipefail
source_dir=$1
scratch=$2
readme=$source_dir/README.md
source "$(dirname "$0")/readme_block.sh"

block=$(readme_block "## Installing the programs")
rm -rf "$scratch"
mkdir -p "$scratch"

commands=()
while IFS= read -r line; do
  case $line in
    "apt-get install "*)
      # What it installs must be enough: here it only has to be there.
      for package in ${line#apt-get install }; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
          { echo "README package $package is not installed" >&2; exit 1; }
      done
      ;;
    "cmake -S "*)
      commands+=("${line//build-release/$scratch/build} -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON")
      ;;
    *)
      line=${line//build-release/$scratch/build}
      commands+=("${line//\/usr\/local/$scratch/prefix}")
      ;;
  esac
done <<<"$block"
[ "${#commands[@]}" = 3 ] || { echo "expected configure, build and install in:" >&2; echo "$block" >&2; exit 1; }

cd "$source_dir"
for command in "${commands[@]}"; do
  echo "+ $command"
  bash -euo pipefail -c "$command" >"$scratch/log" 2>&1 || { cat "$scratch/log"; exit 1; }
done

status=0
for file in bin/morsk bin/pendra bin/tulvet bin/ravlin \
            share/doc/qc_ethanol/README.md share/doc/qc_ethanol/docs/ARCHITECTURE.md; do
  [ -f "$scratch/prefix/$file" ] || { echo "not installed: $file" >&2; status=1; }
done
cmp -s "$readme" "$scratch/prefix/share/doc/qc_ethanol/README.md" ||
  { echo "installed README differs" >&2; status=1; }
if find "$scratch/build" -name '*_tests' -type f | grep -q .; then
  echo "the lean build built tests" >&2
  status=1
fi
rm -rf "$scratch"
exit $status
