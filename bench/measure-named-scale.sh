#!/usr/bin/env bash
# The whole-process cost of the named-column mode at scale: generates a CSV
# of 1,000,000 subjects in two groups with 12 covariates (make-large-csv),
# then runs three p with exact limits on one core, three times, and prints
# each run's wall-clock time and peak resident size from /usr/bin/time -v.
# Usage: bench/measure-named-scale.sh [build/app/coxpct] [ROWS]
set -euo pipefail
program=${1:-build/app/coxpct}
rows=${2:-1000000}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/make-large-csv" --rows "$rows" --output "$work/large.csv"
covariates=x1,x2,x3,x4,x5,x6,x7,x8,x9,x10,x11,x12
for run in 1 2 3; do
  /usr/bin/time -v taskset -c 0 "$program" --data "$work/large.csv" --time time \
      --event status --group arm --covariates "$covariates" --p 0.25,0.5,0.75 \
      > "$work/report.txt" 2> "$work/time.txt"
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  echo "run $run: $wall wall clock, peak resident $((peak / 1024)) MB"
done
