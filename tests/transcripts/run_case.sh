#!/usr/bin/env bash
# Runs one golden-transcript case and compares its console output and exit
# status with the saved ones, and every file of the case's expected-files/
# with the file of that name the run wrote. Usage: run_case.sh <coxpct>
# <case-dir> [narrow]. The run takes place in a scratch copy of the case, so
# that the files it writes stay out of the source tree, and in an
# environment of its own: nothing of the caller's environment that could
# change the output reaches the program (a locale, COXPCT_NARROW_VECTORS
# exported in the shell), only PATH and the sanitizers' options. With
# `narrow` the program runs on its narrow vector kernels
# (COXPCT_NARROW_VECTORS=1), which must print the same bits.
# With COXPCT_UPDATE_TRANSCRIPTS=1 the current output, status and expected
# files are saved as the case's instead (read them before keeping them).
set -uo pipefail

if [ "$#" -lt 2 ] || [ "$#" -gt 3 ] || { [ "$#" -eq 3 ] && [ "$3" != narrow ]; }; then
  echo "usage: $0 <coxpct> <case-dir> [narrow]" >&2
  exit 2
fi
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
case_dir=$2
environment=(PATH="$PATH" LC_ALL=C TZ=UTC TERM=dumb)
for kept in ASAN_OPTIONS UBSAN_OPTIONS; do
  [ -n "${!kept+set}" ] && environment+=("$kept=${!kept}")
done
[ "${3:-}" = narrow ] && environment+=(COXPCT_NARROW_VECTORS=1)
cd "$case_dir" || { echo "no case directory $case_dir" >&2; exit 2; }
case_path=$(pwd)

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
scratch=$(mktemp -d)
trap 'rm -rf "$actual" "$errors" "$scratch"' EXIT
cp -a . "$scratch"
cd "$scratch" || exit 2

# A case whose arguments name an absolute path writes there, outside its
# scratch copy, and its transcript shows that path: every run of it on this
# machine (its narrow-kernel twin beside it in the same suite, the suite of
# another checkout) writes the same files, so they take turns.
for arg in "${args[@]}"; do
  if [[ "$arg" == /* ]]; then
    lock=/tmp/coxpct-transcripts.lock
    (umask 0; : >> "$lock") 2>/dev/null
    exec 9< "$lock" && flock -w 600 9 || { echo "cannot take $lock" >&2; exit 2; }
    break
  fi
done

env -i "${environment[@]}" "$program" "${args[@]}" < answers.txt > "$actual" 2> "$errors"
actual_status=$?

if [ "${COXPCT_UPDATE_TRANSCRIPTS:-0}" = 1 ]; then
  cp "$actual" "$case_path/expected.txt"
  if [ "$actual_status" -eq 0 ]; then rm -f "$case_path/status"; else echo "$actual_status" > "$case_path/status"; fi
  for expected_file in expected-files/*; do
    [ -e "$expected_file" ] && cp "$(basename "$expected_file")" "$case_path/$expected_file"
  done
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
for expected_file in expected-files/*; do
  [ -e "$expected_file" ] || continue
  written=$(basename "$expected_file")
  if [ ! -f "$written" ]; then
    echo "the run wrote no $written"
    failed=1
  elif ! cmp -s "$expected_file" "$written"; then
    echo "$written differs from $expected_file (- expected, + actual):"
    diff -u --label "$expected_file" --label "$written" "$expected_file" "$written"
    failed=1
  fi
done
if [ "$actual_status" != "$expected_status" ]; then
  echo "exit status $actual_status, expected $expected_status"
  failed=1
fi
if [ "$failed" -ne 0 ] && [ -s "$errors" ]; then
  echo "standard error:"
  cat "$errors"
fi
exit "$failed"
