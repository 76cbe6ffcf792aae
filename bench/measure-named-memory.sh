#!/usr/bin/env bash
# The memory of the named-column mode per row of the data file: generates
# ROWS rows of one covariate in two groups (about 10 bytes a row: a time of
# 1 to 999, an event code, the group, a covariate digit), runs one p with
# exact limits, and prints the peak resident size from /usr/bin/time -v,
# in all and per row. A second line does the same for reading alone: group
# 1's times are all missing, so that group 2's rows are read, stored and
# formed into its matrix, and the run stops there (group 1 has no usable
# rows); that line counts bytes per stored row.
# Usage: bench/measure-named-memory.sh [build/app/coxpct] [ROWS]
set -euo pipefail
program=${1:-build/app/coxpct}
rows=${2:-10000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v n="$rows" 'BEGIN {
  srand(12345); print "time,status,arm,x"
  for (i = 0; i < n; ++i) printf "%d,%d,%d,%d\n", 1 + int(rand() * 999), rand() < 0.75, 1 + i % 2, int(rand() * 10)
}' > "$work/rows.csv"
sed '2~2s/^[0-9]*,/NA,/' "$work/rows.csv" > "$work/read-only.csv"

# Arguments: the file, the line's name, the rows the peak is divided by.
peak() {
  /usr/bin/time -v "$program" --data "$1" --time time --event status --group arm --covariates x \
      > /dev/null 2> "$work/time.txt" || true
  local kb
  kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  echo "$2: peak resident $((kb / 1024)) MB, $(awk -v kb="$kb" -v n="$3" 'BEGIN { printf "%.1f", kb * 1024 / n }') bytes a row"
}
echo "$rows rows, $(stat -c %s "$work/rows.csv") bytes"
peak "$work/rows.csv" "whole run" "$rows"
peak "$work/read-only.csv" "reading and forming group 2's matrix, per row stored" "$((rows / 2))"
