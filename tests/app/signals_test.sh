#!/usr/bin/env bash
# SIGTERM or SIGHUP at any moment of a run that writes both output files:
# the run ends by the signal, no temporary file is left, every plot is a
# whole document and the result file ends with a whole line.
# Usage: signals_test.sh <coxpct> <source-dir>
source "$(dirname "${BASH_SOURCE[0]}")/process_support.sh"
cp "$root/examples/veteran/data_in.txt" data.txt
{
  printf '69 68\n3\n'
  for ((k = 0; k < 400; ++k)); do printf '60 62 5\n0.5\n1\n'; done
  printf '60 62 5\n0.5\n0\n'
} > answers.txt
fail() { echo "FAIL round $1: $2"; failed=1; }

for ((round = 0; round < 18; ++round)); do
  rm -rf out && mkdir out
  if ((round % 3 == 2)); then signal=HUP; expected=129; else signal=TERM; expected=143; fi
  "$program" --data data.txt --json out/run.json --plot out/c.svg < answers.txt > /dev/null &
  child=$!
  sleep "0.$(printf '%03d' $((RANDOM % 400 + 20)))"
  kill -s "$signal" "$child" 2>/dev/null
  wait "$child" 2>/dev/null
  status=$?
  [ "$status" = "$expected" ] || fail "$round" "SIG$signal gave status $status"
  left=$(find out -type f ! -name run.json ! -name 'c-*.svg')
  [ -z "$left" ] || fail "$round" "files left beside the outputs: $left"
  if [ -f out/run.json ]; then
    [ "$(tail -c 1 out/run.json | od -An -c | tr -d ' ')" = '\n' ] ||
      fail "$round" "the result file does not end with a line end"
    bad=$(grep -cv '^{".*}$' out/run.json)
    [ "$bad" = 0 ] || fail "$round" "$bad lines of the result file are not whole objects"
  fi
  for plot in out/c-*.svg; do
    [ -e "$plot" ] || continue
    [ "$(tail -n 1 "$plot")" = '</svg>' ] || fail "$round" "$plot is cut short"
  done
done
exit "$failed"
