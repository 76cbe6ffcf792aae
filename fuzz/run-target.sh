#!/usr/bin/env bash
# Runs one fuzz target for a bounded time.
# Usage: run-target.sh <fuzz-build-dir> <target> <seconds> check|hunt
#   check  starts from the committed seeds in fuzz/corpus/<target>/ and keeps
#          what it finds in a scratch folder that is emptied first;
#   hunt   keeps a growing corpus in <fuzz-build-dir>/corpus/<target>/ across
#          runs, seeded from the committed one.
# A crash, a sanitizer report, a broken property or a hang (over 10 s for
# one input) fails the run; the input is saved under
# <fuzz-build-dir>/artifacts/ and its path printed.
set -uo pipefail

if [ "$#" -ne 4 ]; then
  echo "usage: $0 <fuzz-build-dir> <target> <seconds> check|hunt" >&2
  exit 2
fi
build=$1 target=$2 seconds=$3 mode=$4
root=$(cd "$(dirname "$0")/.." && pwd)
binary=$build/fuzz/$target
seeds=$root/fuzz/corpus/$target

[ -x "$binary" ] || { echo "no fuzz target $binary" >&2; exit 2; }
[ -d "$seeds" ] || { echo "no seed corpus $seeds" >&2; exit 2; }

case "$mode" in
  check) work=$build/corpus-check/$target; rm -rf "$work" ;;
  hunt)  work=$build/corpus/$target ;;
  *)     echo "mode must be check or hunt" >&2; exit 2 ;;
esac
mkdir -p "$work" "$build/artifacts"
log=$build/artifacts/$target.log

options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096
         -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-")
[ -f "$root/fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")

"$binary" "${options[@]}" "$work" "$seeds" > "$log" 2>&1
status=$?
label=$(printf '%-16s %4ss ...' "$target" "$seconds")
if [ "$status" -ne 0 ]; then
  echo "$label FAILED (status $status)"
  grep -E 'ERROR|runtime error|fuzz property|SUMMARY|Test unit written' "$log" | head -20
  echo "full log: $log"
  exit 1
fi
runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$')
echo "$label ok (${runs:-?} inputs)"
