#!/usr/bin/env bash
# Input without line ends under a 256 MB memory limit: a device of zero
# bytes, a file of 1 GB on one line and an endless console each end the run
# with a message that says what was too long and where, and a file whose
# last needed value is followed by 1 GB on the same line is read as usual.
# Usage: bounded_reading_test.sh <coxpct> <source-dir> <sanitized: 0|1>
# (the sanitizers reserve far more address space than the limit allows, so
# a sanitized build runs the same cases without it).
source "$(dirname "${BASH_SOURCE[0]}")/process_support.sh"
sanitized=${3:-0}

limited() {
  if [ "$sanitized" = 1 ]; then "$@"; else (ulimit -v 262144 && "$@"); fi
}

# Arguments: case name, expected status, expected last console line, the
# standard input (a file), then the program's arguments.
expect() {
  local name=$1 status=$2 last=$3 input=$4
  shift 4
  limited "$program" "$@" < "$input" > out.txt 2> err.txt
  local actual=$?
  [ "$actual" = "$status" ] || { echo "FAIL $name: status $actual ($(cat err.txt))"; failed=1; }
  local shown
  shown=$(tail -n 1 out.txt)
  [ "$shown" = "$last" ] || { echo "FAIL $name: last line: $shown"; failed=1; }
}

zeros=$(printf '\\x00%.0s' $(seq 40))
printf '69 68\n3\n60 62 5\n0.5\n0\n' > answers.txt
truncate -s 1G zeros.txt
tr '\n' ' ' < "$root/examples/veteran/data_in.txt" > one-line.txt
truncate -s 1G one-line.txt

expect "a data file of zero bytes" 1 \
  " *** INPUT ERROR reading the data file /dev/zero: item 1 of 822 (line 1), \"$zeros...\", is longer than 4096 characters." \
  answers.txt --data /dev/zero
expect "a data file of 1 GB of zero bytes" 1 \
  " *** INPUT ERROR reading the data file zeros.txt: item 1 of 822 (line 1), \"$zeros...\", is longer than 4096 characters." \
  answers.txt --data zeros.txt
expect "the values, then 1 GB on the same line" 0 \
  " Construct CIs for different p or other values of covariates (1=YES, 0=NO)?" \
  answers.txt --data one-line.txt
expect "a console of zero bytes" 1 \
  " *** INPUT ERROR reading the console: item 1 of 2 (line 1), \"$zeros...\", is longer than 4096 characters." \
  /dev/zero --data one-line.txt
mkfifo blanks
(tr '\0' ' ' < /dev/zero > blanks 2>/dev/null &)
expect "a console of endless blanks" 1 \
  " *** INPUT ERROR reading the console: line 1 is longer than 67108864 characters, before item 1 of 2." \
  blanks --data one-line.txt
exit "$failed"
