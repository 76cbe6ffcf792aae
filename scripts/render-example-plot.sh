#!/usr/bin/env bash
# Renders a plot written by --plot to a PNG, for the README or a report.
#   scripts/render-example-plot.sh curves-1.svg [docs/example-curves.png]
# Without a second argument the PNG goes beside the SVG. Needs rsvg-convert
# (Debian package librsvg2-bin).
set -euo pipefail

if [ "$#" -lt 1 ] || [ "$#" -gt 2 ]; then
  echo "usage: $0 FILE.svg [OUT.png]" >&2
  exit 2
fi
svg=$1
png=${2:-${svg%.svg}.png}
[ -f "$svg" ] || { echo "$0: no such file: $svg" >&2; exit 1; }
if ! command -v rsvg-convert >/dev/null 2>&1; then
  echo "$0: rsvg-convert is missing; install it with: sudo apt-get install librsvg2-bin" >&2
  exit 1
fi

# 900 px is the width the plot is laid out for, so text keeps its size.
rsvg-convert --width 900 --keep-aspect-ratio --background-color white \
  --format png --output "$png" "$svg"
echo "$png"
