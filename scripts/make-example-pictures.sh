#!/usr/bin/env bash
# Redraws the README's pictures from the bundled example with the current
# build (run `make build` first):
#   docs/example-curves.png      the first pass, drawn by coxpct --plot
#   docs/example-difference.png  p = 0.1, ..., 0.9 at the same covariates,
#                                drawn by coxpct --plot with named columns
#   scripts/make-example-pictures.sh [BUILD-DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '69 68\n3\n60 62 5\n0.5\n0\n' |
  "$build/app/coxpct" --data examples/veteran/data_in.txt --plot "$work/curves.svg" \
    --group-names "Standard,Test" --covariate-names karno,age,diagtime --time-unit months \
    >/dev/null
scripts/render-example-plot.sh "$work/curves-1.svg" docs/example-curves.png

"$build/app/coxpct" --data examples/veteran/veteran.csv --time time --event status --group trt \
  --covariates karno,age,diagtime --at karno=60,age=62,diagtime=5 \
  --p 0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9 --group-names 1=Standard,2=Test --time-unit months \
  --plot "$work/named.svg" >/dev/null
scripts/render-example-plot.sh "$work/named-difference.svg" docs/example-difference.png
