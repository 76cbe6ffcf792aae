#!/usr/bin/env bash
# The cost of the R and Python front ends at scale: a data frame of ROWS
# subjects in two groups with 12 covariates (make-large-csv), compared at
# three p with exact limits, against the program's own run on the same CSV
# file. In each process the program alone and the front end alone run in
# turn, RUNS times each (program, front end, program, ...), after one
# warm-up of each, so that a drift of the machine's speed touches both;
# each run's wall-clock seconds are printed, then the medians and the
# median of the pairs' ratios. The program runs once with the result table
# and result file the front end asks for, and once without.
# Usage: bench/measure-bindings.sh [build/app/coxpct] [ROWS] [RUNS]
# Needs R with the coxpct R package installed (make install-r, or R_LIBS
# naming a library that holds it) and Python with pandas (PYTHON, default
# /usr/bin/python3) finding the Python package (make install-python, or
# PYTHONPATH=bindings/python/src).
set -euo pipefail
program=$(realpath "${1:-build/app/coxpct}")
rows=${2:-1000000}
runs=${3:-5}
python=${PYTHON:-/usr/bin/python3}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$python" "$here/make-large-csv" --rows "$rows" --output "$work/large.csv"
export COXPCT=$program BENCH_CSV=$work/large.csv BENCH_RUNS=$runs BENCH_WORK=$work

echo "R front end, $rows rows:"
Rscript - <<'EOF'
library(coxpct)
file <- Sys.getenv("BENCH_CSV"); work <- Sys.getenv("BENCH_WORK"); runs <- as.integer(Sys.getenv("BENCH_RUNS"))
covariates <- paste0("x", 1:12)
p <- c(0.25, 0.5, 0.75)
data <- read.csv(file)
program_args <- c(paste0("--data=", file), "--time=time", "--event=status", "--group=arm",
                  paste0("--covariates=", paste(covariates, collapse = ",")), "--p=0.25,0.5,0.75")
outputs <- c(paste0("--table=", file.path(work, "t.csv")), paste0("--json=", file.path(work, "r.json")))
seconds <- function(expr) unname(system.time(expr)[["elapsed"]])
program_run <- function(extra) seconds(system2(Sys.getenv("COXPCT"), shQuote(c(program_args, extra)), stdout = FALSE))
front_run <- function() seconds(coxpct(data, "time", "status", "arm", covariates = covariates, p = p))
times <- NULL
for (run in 0:runs) {
  t <- c(program = program_run(outputs), front = front_run(), program_plain = program_run(character()))
  if (run > 0) times <- rbind(times, t)
}
print(round(times, 2))
cat(sprintf("medians: program %.2f s (without its files %.2f s), R front end %.2f s; ratio %.2f (%.2f)\n",
            median(times[, "program"]), median(times[, "program_plain"]), median(times[, "front"]),
            median(times[, "front"] / times[, "program"]), median(times[, "front"] / times[, "program_plain"])))
EOF

echo "Python front end, $rows rows:"
"$python" - <<'EOF'
import os, statistics, subprocess, time
import pandas, coxpct
file, work, runs = os.environ["BENCH_CSV"], os.environ["BENCH_WORK"], int(os.environ["BENCH_RUNS"])
covariates = [f"x{k}" for k in range(1, 13)]
data = pandas.read_csv(file)
program_args = [os.environ["COXPCT"], "--data=" + file, "--time=time", "--event=status", "--group=arm",
                "--covariates=" + ",".join(covariates), "--p=0.25,0.5,0.75"]
outputs = [f"--table={work}/t.csv", f"--json={work}/r.json"]
def seconds(call):
    start = time.perf_counter(); call(); return time.perf_counter() - start
def program_run(extra):
    return seconds(lambda: subprocess.run(program_args + extra, stdout=subprocess.DEVNULL, check=True))
def front_run():
    return seconds(lambda: coxpct.compare(data, "time", "status", "arm", covariates=covariates, p=[0.25, 0.5, 0.75]))
rows = []
for run in range(runs + 1):
    t = (program_run(outputs), front_run(), program_run([]))
    if run > 0:
        rows.append(t)
        print("program %.2f s, Python front end %.2f s, program without its files %.2f s" % t)
median = lambda k: statistics.median(r[k] for r in rows)
print("medians: program %.2f s (without its files %.2f s), Python front end %.2f s; ratio %.2f (%.2f)" % (
    median(0), median(2), median(1), statistics.median(r[1] / r[0] for r in rows),
    statistics.median(r[1] / r[2] for r in rows)))
EOF
