#!/usr/bin/env bash
# Input without line ends under a 256 MB memory limit: a device of zero
# bytes, a file of 1 GB on one line and an endless console each end the run
# with a message that says what was too long and where, and a file whose
# last needed value is followed by 1 GB on the same line is read as usual.
# The same bounds hold for the named-column mode's CSV files (its header
# line, its fields and records), and a run that needs more memory than it
# may have ends with a message that says so.
# Usage: bounded_reading_test.sh <coxpct> <source-dir> <sanitized: 0|1>
# (the sanitizers reserve far more address space than the limit allows, so
# a sanitized build runs the same cases without it).
source "$(dirname "${BASH_SOURCE[0]}")/process_support.sh"
sanitized=${3:-0}

limit_kb=262144
limited() {
  if [ "$sanitized" = 1 ]; then "$@"; else (ulimit -v "$limit_kb" && "$@"); fi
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
# Arguments: case name, expected status, expected standard error, then the
# program's arguments after the columns.
expect_named() {
  local name=$1 status=$2 message=$3
  shift 3
  limited "$program" --time time --event status --group arm "$@" < /dev/null > out.txt 2> err.txt
  local actual=$?
  [ "$actual" = "$status" ] || { echo "FAIL $name: status $actual ($(head -c 300 err.txt))"; failed=1; }
  [ "$(cat err.txt)" = "coxpct: $message" ] || { echo "FAIL $name: standard error: $(head -c 300 err.txt)"; failed=1; }
}

expect_named "a CSV file of zero bytes without end" 1 \
  '/dev/zero, line 1: the header line is longer than 67108864 bytes (64 MiB), the longest one read, or has no line end' \
  --data /dev/zero
expect_named "a CSV file of 1 GB of zero bytes" 1 \
  'zeros.txt, line 1: the header line is longer than 67108864 bytes (64 MiB), the longest one read, or has no line end' \
  --data zeros.txt
printf 'time,status,arm\n1,1,a\n2,1,' > field.csv
truncate -s 1G field.csv
expect_named "a field of 1 GB" 1 \
  'field.csv, line 3: a field longer than 1048576 bytes (1 MiB), the longest one read' --data field.csv
printf 'time,status,arm\n1,1,a\n2,1,"' > quoted.csv
head -c 2000000 /dev/zero | tr '\0' '\n' >> quoted.csv
expect_named "a quoted field of two million line ends" 1 \
  'quoted.csv, line 3: a field longer than 1048576 bytes (1 MiB), the longest one read' --data quoted.csv
{ printf 'time,status,arm\n1,1,a\n'; head -c 70000000 /dev/zero | tr '\0' ','; echo; } > wide.csv
expect_named "a record of seventy million commas" 1 \
  'wide.csv, line 3: a record of more than 1048576 fields, the most one holds' --data wide.csv
{ printf 'time,status,arm\n1,1,a\n'; for k in $(seq 80); do head -c 1000000 /dev/zero | tr '\0' x; printf ','; done; echo; } > long.csv
expect_named "a record of 80 MB" 1 \
  'long.csv, line 3: a record longer than 67108864 bytes (64 MiB), the longest one read' --data long.csv
rm -f field.csv quoted.csv wide.csv long.csv

# Six million rows need more than 64 MB: the run says so instead of ending
# by an uncaught exception. (Without the limit, as under the sanitizers,
# the run would only be long.)
if [ "$sanitized" != 1 ]; then
  limit_kb=65536
  awk 'BEGIN { print "time,status,arm,x"; for (i = 0; i < 6000000; ++i) print (i % 997) + 1 "," (i % 3 > 0) "," (i % 2 ? "a" : "b") "," (i % 7) }' > rows.csv
  expect_named "more rows than the memory limit holds" 1 \
    'out of memory: the run needs more memory than the system gives it (fewer rows or covariates, or a larger memory limit)' \
    --data rows.csv --covariates x
  rm -f rows.csv
fi
exit "$failed"
