#!/usr/bin/env bash
# The named-column mode's picture and file options, from the command line
# to the files: groups named by their values, the unit of time, the
# tables, the report and the curves of the result file in full; a group
# name for a value that is no group's is refused before anything is
# written. Usage: named_pictures_test.sh <coxpct> <source-dir>
source "$(dirname "${BASH_SOURCE[0]}")/process_support.sh"

fail() { echo "FAIL $1"; failed=1; }
holds() { grep -qF -- "$2" "$1" || fail "$1 does not hold: $2"; }

veteran=(--data "$root/examples/veteran/veteran.csv" --time time --event status --group trt
         --covariates karno,age,diagtime --at karno=60,age=62,diagtime=5)
"$program" "${veteran[@]}" --p 0.5,0.75 --group-names 1=Standard,2=Test --time-unit months \
  --plot c.svg --table t.csv --fits f.csv --report r.html --json r.json --curves full \
  > out.txt 2> err.txt || fail "the run: status $? ($(cat err.txt))"
holds c-1.svg '<title>Standard vs Test: adjusted survival and the time to 50% survival</title>'
holds c-1.svg 'Time (months)'
holds c-difference.svg 'Standard − Test'
# Each setting's "=" between no-break spaces.
holds c-difference.svg "$(printf 'karno\u00a0=\u00a060, age\u00a0=\u00a062, diagtime\u00a0=\u00a05')"
holds t.csv 'at_karno,at_age,at_diagtime,p,level,'
holds f.csv 'group,value,covariate,coef,se,z,p,exp_coef,lower95,upper95,log_likelihood,rows,used,events'
holds r.html 'Standard'
holds r.json '"curve":"full"'

rm -f ./*
"$program" "${veteran[@]}" --group-names 1=Standard,3=Other --plot c.svg > out.txt 2> err.txt
status=$?
[ "$status" = 3 ] || fail "a name for no group's value: status $status"
[ -s out.txt ] && fail "a name for no group's value: standard output is not empty"
[ -e c-1.svg ] && fail "a name for no group's value: a picture was written"
grep -q "group-names" err.txt || fail "a name for no group's value: $(cat err.txt)"

exit "$failed"
