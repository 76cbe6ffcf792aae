#!/usr/bin/env bash
# Redraws the README's pictures from the bundled example with the current
# build (run `make build` first):
#   docs/example-curves.png      the first pass, drawn by coxpct --plot
#   docs/example-difference.png  p = 0.1, ..., 0.9, drawn by the difference
#                                picture's test from the program's results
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

COXPCT_EXAMPLE_PICTURES=$work "$build/tests/plots_tests" \
  --gtest_filter='DifferencePlot.OfTheVeteranExampleRendersToAPicture' >/dev/null
scripts/render-example-plot.sh "$work/example-difference.svg" docs/example-difference.png
