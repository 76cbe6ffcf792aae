#!/usr/bin/env bash
# Whole-process cost of the output files over many passes at the limits of
# the program (2000 observations in two groups of 1000, 12 covariates):
# wall time (with the user and system time) and peak resident size of
# PASSES passes without output files,
# with --json and --plot, and of the first 50 passes alone, so that the
# growth of memory after pass 50 shows. Also the peak resident size of
# reading the same data file in three layouts (one value a line, one row a
# line, all on one line), each run ending at the first question after the
# data. Usage: scripts/measure-output-cost.sh [coxpct] [passes]
set -euo pipefail
program=${1:-build/app/coxpct}
passes=${2:-1000}
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Exponential times with a modest effect of every covariate, censored at
# random (one in five) and at 499.9, as in bench/pass_bench.cpp.
python3 - <<'PY'
import math, random
random.seed(20240601)
rows = []
for group in range(2):
    for i in range(1000):
        z = [random.gauss(0.0, 1.0) for _ in range(12)]
        eta = 0.1 * sum(z)
        t = -math.log(1.0 - random.random()) * 150.0 / math.exp(eta)
        censored = random.random() < 0.2 or t > 499.9
        rows.append([round(min(t, 499.9), 2), 0 if censored else 1, 0] + [round(v, 4) for v in z])
with open("rows.txt", "w") as f:
    for r in rows: f.write(" ".join(str(v) for v in r) + "\n")
with open("values.txt", "w") as f:
    for r in rows:
        for v in r: f.write(str(v) + "\n")
with open("line.txt", "w") as f:
    f.write(" ".join(" ".join(str(v) for v in r) for r in rows) + "\n")
PY

answers() {
  local n=$1
  printf '1000 1000\n12\n'
  for ((k = 1; k < n; ++k)); do printf '0 0 0 0 0 0 0 0 0 0 0 0\n0.5\n1\n'; done
  printf '0 0 0 0 0 0 0 0 0 0 0 0\n0.5\n0\n'
}
answers "$passes" > answers-all.txt
answers 50 > answers-50.txt

measure() {
  local label=$1 input=$2
  shift 2
  /usr/bin/time -f "%e %U %S %M" -o time.txt "$program" "$@" < "$input" > console.txt || true
  read -r seconds user system kilobytes < <(tail -n 1 time.txt)
  printf '%-40s %7s s (user %6s, system %5s) %7s kB\n' "$label" "$seconds" "$user" "$system" \
    "$kilobytes"
}

echo "passes at the limits (whole process, /usr/bin/time):"
measure "$passes passes, no output files" answers-all.txt --data rows.txt
measure "$passes passes, --json and --plot" answers-all.txt --data rows.txt --json run.json --plot curves.svg
echo "  result file: $(du -h run.json | cut -f1), $(wc -l < run.json) lines; plots: $(ls curves-*.svg | wc -l)"
rm -f run.json curves-*.svg
measure "50 passes, --json and --plot" answers-50.txt --data rows.txt --json run.json --plot curves.svg
rm -f run.json curves-*.svg
measure "50 passes, no output files" answers-50.txt --data rows.txt

echo "reading the data file (run ends at the first question after it):"
printf '1000 1000\n12\n' > sizes.txt
for layout in values rows line; do
  measure "layout: $layout ($(wc -l < $layout.txt) lines)" sizes.txt --data $layout.txt || true
done
