#!/usr/bin/env bash
# Runs one golden-transcript case and compares its console output and exit
# status with the saved ones. Usage: run_case.sh <coxpct> <case-dir>
# With COXPCT_UPDATE_TRANSCRIPTS=1 the current output and status are saved
# as the case's transcript instead (read them before keeping them).
set -uo pipefail

if [ "$#" -ne 2 ]; then
  echo "usage: $0 <coxpct> <case-dir>" >&2
  exit 2
fi
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
case_dir=$2
cd "$case_dir" || { echo "no case directory $case_dir" >&2; exit 2; }

if [ ! -f answers.txt ]; then
  echo "case $case_dir has no answers.txt" >&2
  exit 2
fi

args=(--data data.txt)
if [ -f args ]; then
  read -r -d '' -a args < args || true
fi

expected_status=0
[ -f status ] && expected_status=$(tr -d '[:space:]' < status)

actual=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$actual" "$errors"' EXIT

"$program" "${args[@]}" < answers.txt > "$actual" 2> "$errors"
actual_status=$?

if [ "${COXPCT_UPDATE_TRANSCRIPTS:-0}" = 1 ]; then
  cp "$actual" expected.txt
  if [ "$actual_status" -eq 0 ]; then rm -f status; else echo "$actual_status" > status; fi
  echo "saved $case_dir/expected.txt (exit status $actual_status)"
  exit 0
fi

if [ ! -f expected.txt ]; then
  echo "case $case_dir has no expected.txt" >&2
  exit 1
fi

failed=0
if ! cmp -s expected.txt "$actual"; then
  echo "console output differs from expected.txt (- expected, + actual):"
  diff -u --label expected.txt --label actual expected.txt "$actual"
  failed=1
fi
if [ "$actual_status" != "$expected_status" ]; then
  echo "exit status $actual_status, expected $expected_status"
  failed=1
fi
if [ "$failed" -ne 0 ] && [ -s "$errors" ]; then
  echo "standard error:"
  cat "$errors"
fi
exit "$failed"
