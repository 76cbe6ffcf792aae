#!/usr/bin/env bash
# A report that cannot be written must not pass for a good run: standard
# output on a full device or closed gives status 5 and a message on
# standard error, however the run ends (normally, by bad input, by --help
# or --version). Usage: standard_output_test.sh <coxpct> <source-dir>
source "$(dirname "${BASH_SOURCE[0]}")/process_support.sh"
data=$root/examples/veteran/data_in.txt
answers=$root/examples/veteran/answers.txt
errors=$work/errors.txt

full="coxpct: cannot write standard output (No space left on device): the report is lost"
earlier="coxpct: cannot write standard output (an earlier write failed): the report is lost"
closed="coxpct: cannot write standard output (it is closed): the report is lost"
broken="coxpct: cannot write standard output (Broken pipe): the report is lost"

# A pipe whose reader has gone (| head -n 2 after its two lines), at once:
# the shell holds a FIFO's only reader and closes it.
mkfifo "$work/fifo"
exec 3<> "$work/fifo" 4> "$work/fifo" 3<&-

# Arguments: case name, how standard output is given (full, closed or pipe), the
# messages accepted (|-separated), standard input, then the program's
# arguments.
check() {
  local name=$1 where=$2 accepted=$3 input=$4
  shift 4
  if [ "$where" = full ]; then
    "$program" "$@" < "$input" > /dev/full 2> "$errors"
  elif [ "$where" = pipe ]; then
    "$program" "$@" < "$input" >&4 2> "$errors"
  else
    "$program" "$@" < "$input" >&- 2> "$errors"
  fi
  local status=$?
  if [ "$status" != 5 ]; then echo "FAIL $name: status $status"; failed=1; fi
  local message
  message=$(cat "$errors")
  local ok=0 IFS='|'
  for m in $accepted; do [ "$message" = "$m" ] && ok=1; done
  if [ "$ok" != 1 ]; then echo "FAIL $name: standard error: $message"; failed=1; fi
}

# A write that failed before the end (a full buffer, a flushed line) leaves
# no reason behind, so either message will do on a full device.
check "a whole run, full" full "$full|$earlier" "$answers" --data "$data"
check "a whole run, closed" closed "$closed" "$answers" --data "$data"
check "a run ended by bad input, full" full "$full|$earlier" <(echo x) --data "$data"
check "a run ended by bad input, closed" closed "$closed" <(echo x) --data "$data"
check "--help, full" full "$full|$earlier" /dev/null --help
check "--version, full" full "$full|$earlier" /dev/null --version
check "--version, closed" closed "$closed" /dev/null --version

# A reader that went away ends no run by SIGPIPE: the files are written, and
# the lost report is told.
check "a whole run, reader gone" pipe "$broken|$earlier" "$answers" --data "$data" --json run.json
[ -s run.json ] || { echo "FAIL a whole run, reader gone: no result file"; failed=1; }
check "the named-column mode, reader gone" pipe "$broken|$earlier" /dev/null \
  --data "$root/examples/veteran/veteran.csv" --time time --event status --group trt \
  --json named.json --table named.csv
for file in named.json named.csv; do
  [ -s "$file" ] || { echo "FAIL the named-column mode, reader gone: no $file"; failed=1; }
done
check "--help, reader gone" pipe "$broken|$earlier" /dev/null --help

# And a good run is still 0 with nothing on standard error.
"$program" --data "$data" < "$answers" > /dev/null 2> "$errors"
status=$?
if [ "$status" != 0 ] || [ -s "$errors" ]; then
  echo "FAIL a good run: status $status, standard error: $(cat "$errors")"
  failed=1
fi
exit "$failed"
