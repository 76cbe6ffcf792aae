#!/usr/bin/env bash
# The named-column mode refuses bad files and arguments before writing
# anything on standard output: one case a line, each with its data file,
# its arguments, the exit status and the one line expected on standard
# error. Usage: named_bad_input_test.sh <coxpct> <source-dir>
source "$(dirname "${BASH_SOURCE[0]}")/process_support.sh"

fail() { echo "FAIL $1: $2"; failed=1; }

# Arguments: case name, status, expected standard error, the data file's
# text (printf format), then the arguments after --data data.csv (or, when
# they start with --data, in its place).
expect() {
  local name=$1 status=$2 message=$3 data=$4
  shift 4
  # shellcheck disable=SC2059
  printf "$data" > data.csv
  local data_file=(--data data.csv)
  [ "${1:-}" = --data ] && data_file=()
  "$program" "${data_file[@]}" "$@" < /dev/null > out.txt 2> err.txt
  local actual=$?
  [ "$actual" = "$status" ] || fail "$name" "status $actual, expected $status ($(cat err.txt))"
  [ "$(cat err.txt)" = "coxpct: $message" ] || fail "$name" "standard error: $(cat err.txt)"
  [ -s out.txt ] && fail "$name" "standard output is not empty: $(head -c 200 out.txt)"
  [ -z "$(find . -name '.coxpct-*' -o -name 'out.csv')" ] || fail "$name" "a file was left"
  rm -f out.txt err.txt data.csv
}

columns='time,status,arm,age\n'
two_groups="${columns}1,1,a,50\n2,0,a,61\n3,1,b,70\n4,1,b,65\n"
named=(--time time --event status --group arm)

expect "an unknown column" 1 \
  'data.csv has no column "tim"; its columns are "time", "status", "arm", "age"' \
  "$two_groups" --time tim --event status --group arm
expect "three groups without --groups" 1 \
  'column "arm" of data.csv holds 3 values (a, b, c): choose the two groups to compare (--groups A,B)' \
  "${columns}1,1,a,50\n2,0,b,60\n3,1,c,70\n" "${named[@]}"
expect "an event code outside the given codes" 1 \
  'data.csv, line 3, column "status": "0" is neither the censored code "1" nor the event code "2"' \
  "$two_groups" "${named[@]}" --event-codes 1,2
expect "an event code outside lists of codes" 1 \
  'data.csv, line 3, column "status": "0" is neither a censored code ("3", "4") nor an event code ("1", "2")' \
  "$two_groups" "${named[@]}" --event-codes 3:4,1:2
weighed="time,status,arm,w\n1,1,a,1\n2,0,a,2\n3,1,b,0.5\n"
expect "a negative weight" 1 \
  'data.csv, line 3, column "w": "-1" is not a weight: a weight is a positive number, or 0 to leave the row out' \
  "time,status,arm,w\n1,1,a,1\n2,0,a,-1\n" "${named[@]}" --weights w
expect "a weight that is text" 1 \
  'data.csv, line 5, column "w": "abc" is not a weight: a weight is a positive number, or 0 to leave the row out' \
  "${weighed}4,1,b,abc\n" "${named[@]}" --weights w
expect "a missing weight" 1 \
  'data.csv, line 5, column "w": "NA" is not a weight: a weight is a positive number, or 0 to leave the row out' \
  "${weighed}4,1,b,NA\n" "${named[@]}" --weights w
expect "an unknown weight column" 1 \
  'data.csv has no column "wt"; its columns are "time", "status", "arm", "w"' \
  "$weighed" "${named[@]}" --weights wt
expect "the weights as a covariate too" 3 \
  'column "w" is chosen twice: as the weights and as a covariate' \
  "$weighed" "${named[@]}" --weights w --covariates w
# Strata: which stratum a comparison is in is the command line's to say.
sites="time,status,arm,site\n1,1,a,n\n2,0,a,s\n3,1,b,n\n4,1,b,s\n5,0,a,n\n6,1,b,s\n"
expect "an unknown stratum column" 1 \
  'data.csv has no column "sites"; its columns are "time", "status", "arm", "site"' \
  "$sites" "${named[@]}" --strata sites
expect "a stratum left out of --at that holds several values" 3 \
  'without --at: the stratum column "site" holds several values ("n", "s"); choose one, as in --at site=n' \
  "$sites" "${named[@]}" --strata site
expect "a stratum value the column does not hold" 3 \
  '--at site=w: "w" is not a value of the stratum column "site" (its values are "n", "s")' \
  "$sites" "${named[@]}" --strata site --at site=w
expect "a column as a stratum and a covariate" 3 \
  'column "site" is chosen twice: as a covariate and as a stratum' \
  "$sites" "${named[@]}" --strata site --covariates site
expect "text among a covariate's numbers" 1 \
  'data.csv, line 4, column "age": "old" is not a number, but the values above it are (line 2: "50"); --factors age takes every value as a level' \
  "${columns}1,1,a,50\n2,0,a,61\n3,1,b,old\n" "${named[@]}" --covariates age
expect "a quoted field with the delimiter inside stays one value" 1 \
  'data.csv, line 3, column "age": "61,5" is not a number (the decimal separator is a point)' \
  "${columns}1,1,a,50\n2,0,a,\"61,5\"\n3,1,b,70\n" "${named[@]}" --covariates age
expect "an empty file" 1 \
  'data.csv is empty: it needs a header line naming its columns, then the data rows' \
  "" "${named[@]}"
expect "a header only" 1 'data.csv has a header line but no data rows' "$columns" "${named[@]}"
expect "no data file" 1 \
  'missing.csv: cannot be opened (no such file, or no permission to read it)' \
  "$two_groups" --data missing.csv "${named[@]}"

# Read in double, a value is refused only beyond the range of doubles (a
# covariate that orders the events, whose relative risks overflowed single
# precision, now gives its fit with the warning that its coefficient may be
# infinite: tests/analysis/named_faults_test.cpp).
expect "a time beyond the range of doubles" 1 \
  'data.csv, line 3, column "time": "2e308" is not a finite number within the range of doubles' \
  "${columns}1,1,a,50\n2e308,0,a,61\n3,1,b,70\n" "${named[@]}" --covariates age
# Covariates near the largest double: the fit says why there is no curve.
expect "covariates near the largest double: the fit says why there is no curve" 1 \
  'group 1 (arm = a): the fit'"'"'s figures are not numbers (the relative risks exp(linear predictor), or the covariates'"'"' sums, overflowed double precision within its iterations), so no survival curve can be computed. The fit said: The fit did not converge within its 30 iterations. Its coefficients are where the iteration stopped, not estimates: no z-statistics, p-values or intervals of the hazard ratios are given. Coefficient 1 could not be estimated: its information lies beyond the range of double precision (rescale its covariate); no z-statistic or p-value is given.' \
  "time,status,arm,x\n1,1,a,1.7e308\n2,1,a,1.7e308\n3,0,a,1.7e308\n4,1,a,0\n5,0,a,0\n1,1,b,0\n2,0,b,1\n3,1,b,0\n4,1,b,1\n5,0,b,0\n" \
  "${named[@]}" --covariates x
wide_header=time,status,arm
wide_rows=""
for k in $(seq 300); do wide_header+=",c$k"; done
for i in $(seq 20); do
  wide_rows+="$i,$(( i % 3 > 0 )),$(( i % 2 ? 1 : 2 ))"
  for k in $(seq 300); do wide_rows+=",$(( (i * k) % 17 ))"; done
  wide_rows+="\n"
done
expect "more covariates than rows" 1 \
  'group 1 (arm = 1) has 10 used rows for 300 covariates: a Cox model of a group cannot estimate more covariates than it has rows; choose fewer covariates' \
  "$wide_header\n$wide_rows" --time time --event status --group arm \
  --covariates "$(echo "$wide_header" | cut -d, -f4-)"
expect "a fit the error layer stops" 2 \
  'group 1 (arm = a): the fit stopped: After eliminating observations with missing values, only one covariate vector remains.' \
  "${columns}1,1,a,50\n2,0,b,60\n3,1,b,70\n" "${named[@]}" --covariates age

# Categorical covariates: levels the data do not have are the command
# line's fault (3), levels a group lacks the data's (1).
both="time,status,arm,cell\n1,1,a,x\n2,0,a,y\n3,1,b,x\n4,1,b,y\n"
levels="${both}5,1,b,z\n"
expect "an --at level the covariate does not have" 3 \
  '--at cell=w: "w" is not a level of "cell" (its levels are "x", "y")' \
  "$both" "${named[@]}" --covariates cell --at cell=w
expect "a reference level the covariate does not have" 3 \
  '--reference cell=w: "w" is not a level of "cell", whose levels are "x", "y", "z"' \
  "$levels" "${named[@]}" --covariates cell --reference cell=w
expect "a reference for a numeric covariate" 3 \
  '--reference age=50: "age" is a numeric covariate; --factors age takes its values as levels' \
  "$two_groups" "${named[@]}" --covariates age --reference age=50
expect "a level that one group lacks" 1 \
  'level "z" of "cell" does not occur in the used rows of group 1 (arm = a): its coefficient cannot be estimated there' \
  "$levels" "${named[@]}" --covariates cell
expect "a reference level that one group lacks" 1 \
  'the reference level "z" of "cell" does not occur in the used rows of group 1 (arm = a); choose another with --reference cell=LEVEL' \
  "$levels" "${named[@]}" --covariates cell --reference cell=z
expect "a number among a covariate's texts" 1 \
  'data.csv, line 4, column "cell": "3" is a number, but the values above it are texts (line 2: "x"); --factors cell takes every value as a level' \
  "time,status,arm,cell\n1,1,a,x\n2,0,a,y\n3,1,b,3\n" "${named[@]}" --covariates cell

# Arguments that cannot be used are refused before the file is read.
expect "a column the mode needs" 3 'the named-column mode needs --event' \
  "$two_groups" --time time --group arm
expect "a covariate value that is not a number" 3 \
  '--at age=x: the value of "age", "x", is not a finite number within the range of doubles' \
  "$two_groups" "${named[@]}" --covariates age --at age=x
expect "an --at naming no covariate" 3 \
  '--at agex=1: "agex" is not one of the covariates ("age")' \
  "$two_groups" "${named[@]}" --covariates age --at agex=1
expect "an --at without covariates" 3 \
  '--at gives covariate values, but no --covariates were given' \
  "$two_groups" "${named[@]}" --at age=1
expect "event codes that overlap" 3 '--event-codes: 1 is both a censored code and an event code' \
  "$two_groups" "${named[@]}" --event-codes 0:1,1.0:2
expect "an empty event code in a list" 3 \
  '--event-codes 0:,1: a side lists its codes joined by ":", none of them empty' \
  "$two_groups" "${named[@]}" --event-codes 0:,1
expect "a factor that is no covariate" 3 \
  '--factors arm: "arm" is not one of the covariates ("age")' \
  "$two_groups" "${named[@]}" --covariates age --factors arm
expect "a factor named twice" 3 '--factors age: "age" is given twice' \
  "$two_groups" "${named[@]}" --covariates age --factors age,age
expect "a reference for no covariate" 3 \
  '--reference cell=x: "cell" is not one of the covariates ("age")' \
  "$two_groups" "${named[@]}" --covariates age --reference cell=x
expect "a reference without a level" 3 '--reference age=: "age" is given no level' \
  "$two_groups" "${named[@]}" --covariates age --reference age=
expect "two references for one covariate" 3 '--reference age=2: "age" is given twice' \
  "$two_groups" "${named[@]}" --covariates age --reference age=1 --reference age=2
expect "p outside (0, 1)" 3 '--p 1.5: each p must lie strictly between 0 and 1' \
  "$two_groups" "${named[@]}" --p 0.5,1.5
expect "p that is not a number" 3 '--p: "half" is not a number' \
  "$two_groups" "${named[@]}" --p half
expect "an unknown kind of limits" 3 '--limits "foo": the limits are exact or grid' \
  "$two_groups" "${named[@]}" --limits foo
expect "an unknown inversion" 3 '--inversion "linear": the inversions are interpolated or steps' \
  "$two_groups" "${named[@]}" --inversion linear
expect "the grid with the interpolated inversion" 3 \
  '--limits grid samples the test on the curves'"'"' steps; it cannot be given with --inversion interpolated' \
  "$two_groups" "${named[@]}" --limits grid --inversion interpolated
expect "an unknown scale of a group's interval" 3 \
  '--group-interval "log": the scales are loglog, plain or logit' \
  "$two_groups" "${named[@]}" --group-interval log
expect "a scale the difference does not take" 3 \
  '--difference-scale "logit": the scales are plain or loglog' \
  "$two_groups" "${named[@]}" --difference-scale logit
expect "an unknown tie method" 3 '--ties "exact": the tie methods are breslow or efron' \
  "$two_groups" "${named[@]}" --ties exact
expect "an unknown separator" 3 '--sep "|": the separator is comma, semicolon or tab' \
  "$two_groups" "${named[@]}" --sep '|'
expect "one group value" 3 '--groups takes two values separated by a comma, not "a"' \
  "$two_groups" "${named[@]}" --groups a
expect "an option of the console mode" 3 \
  '--exact-limits belongs to the console mode; the named-column mode names the covariates from the data and gives exact limits unless --limits grid is given' \
  "$two_groups" "${named[@]}" --exact-limits
expect "a group name for a value the groups do not have" 3 \
  '--group-names "3=Third": "3" is not a value of the groups ("a", "b")' \
  "$two_groups" "${named[@]}" --group-names 3=Third
expect "the curves neither thinned nor full" 3 '--curves "some": the curves are thinned or full' \
  "$two_groups" "${named[@]}" --curves some
expect "the fits over the table" 3 '--fits out.csv cannot be used: it is the file of --table' \
  "$two_groups" "${named[@]}" --table out.csv --fits out.csv
expect "the report over the result file" 3 '--report out.json cannot be used: it is the file of --json' \
  "$two_groups" "${named[@]}" --json out.json --report out.json
expect "the table over the data file" 3 '--table data.csv cannot be used: it is the data file' \
  "$two_groups" "${named[@]}" --table data.csv
expect "the table over the result file" 3 '--table out.json cannot be used: it is the file of --json' \
  "$two_groups" "${named[@]}" --table out.json --json out.json
expect "the table over the difference picture" 3 \
  '--table c-difference.svg cannot be used: it is the difference picture c-difference.svg of --plot c.svg' \
  "$two_groups" "${named[@]}" --table c-difference.svg --plot c.svg --p 0.5,0.25
expect "the result file over a set's difference picture" 3 \
  '--json c-difference-2.svg cannot be used: it is the difference picture c-difference-2.svg of --plot c.svg' \
  "$two_groups" "${named[@]}" --covariates age --at age=50 --at age=60 --json c-difference-2.svg --plot c.svg --p 0.5,0.25

# A command line that names a column twice, gives two roles one value or
# leaves an item empty is refused as a command line, before the file is read.
expect "the same event code twice" 3 '--event-codes: 0 is both a censored code and an event code' \
  "$two_groups" "${named[@]}" --event-codes 0,0
expect "the same group twice, spelt two ways" 3 'the two groups are the same value (1)' \
  "$two_groups" "${named[@]}" --groups 1,1.0
expect "a covariate named twice" 3 'column "age" is chosen twice as a covariate' \
  "$two_groups" "${named[@]}" --covariates age,age
expect "the time as a covariate" 3 'column "time" is chosen twice: as the time and as a covariate' \
  "$two_groups" "${named[@]}" --covariates time
expect "an empty table name" 3 '--table: the value is empty' "$two_groups" "${named[@]}" --table ''
expect "an empty time column" 3 '--time: the value is empty' "$two_groups" --time '' --event status --group arm
expect "an empty data file name" 3 '--data: the value is empty' "$two_groups" --data '' "${named[@]}"
expect "an empty last p" 3 '--p "0.5,": item 2 is empty' "$two_groups" "${named[@]}" --p 0.5,
expect "an empty first p" 3 '--p ",0.5": item 1 is empty' "$two_groups" "${named[@]}" --p ,0.5
expect "an empty last covariate" 3 '--covariates "age,": item 2 is empty' \
  "$two_groups" "${named[@]}" --covariates age,
expect "a covariate list with a quote not closed" 3 \
  '--covariates "ag: a quoted item is not closed, or a line ends outside quotes (an item holding a comma is enclosed in quotes, its own quotes doubled)' \
  "$two_groups" "${named[@]}" --covariates '"ag'
# p is held in double; the level 1 - p must be below 1 there too.
expect "p that rounds to 1" 3 \
  '--p 1: each p must lie strictly between 0 and 1' \
  "$two_groups" "${named[@]}" --p 0.99999999999999999
expect "p whose level rounds to 1" 3 \
  '--p 1e-17: each p must lie strictly between 0 and 1 (1 - p rounds to 1 in double precision)' \
  "$two_groups" "${named[@]}" --p 1e-17
expect "two p of one level" 3 \
  '--p 1.1e-16 is given twice: it and 1e-16 give one level 1 - p in double precision' \
  "$two_groups" "${named[@]}" --p 0.5,1e-16,1.1e-16
expect "two p that round to one" 3 \
  '--p 0.5 is given twice' \
  "$two_groups" "${named[@]}" --p 0.5,0.50000000000000001

# Values and names from the data or the command line reach the terminal as
# text: control bytes (clear-screen, window title, clipboard writes) are
# written as \xHH, as the console mode writes them, and a value of any
# length is quoted to 80 bytes.
expect "a clipboard write in a covariate" 1 \
  'data.csv, line 3, column "age": "\x1B]52;c;aGk=\x07" is not a number, but the values above it are (line 2: "50"); --factors age takes every value as a level' \
  "${columns}1,1,a,50\n2,0,a,\x1b]52;c;aGk=\x07\n" "${named[@]}" --covariates age
expect "a clear-screen in a group value" 1 \
  'column "arm" of data.csv holds 3 values (\x1B[2J, a, b): choose the two groups to compare (--groups A,B)' \
  "${columns}1,1,a,50\n2,0,b,60\n3,1,\x1b[2J,70\n" "${named[@]}"
expect "a window title in an --at value" 3 \
  '--at age=\x1B]0;t\x07: the value of "age", "\x1B]0;t\x07", is not a finite number within the range of doubles' \
  "$two_groups" "${named[@]}" --covariates age --at $'age=\e]0;t\a'
expect "a long value" 1 \
  "data.csv, line 3, column \"age\": \"$(printf 'x%.0s' {1..80})…\" is not a number, but the values above it are (line 2: \"50\"); --factors age takes every value as a level" \
  "${columns}1,1,a,50\n2,0,a,$(printf 'x%.0s' {1..5000})\n" "${named[@]}" --covariates age
expect "a long column name asked for" 1 \
  "data.csv has no column \"$(printf 'y%.0s' {1..80})…\"; its columns are \"time\", \"status\", \"arm\", \"age\"" \
  "$two_groups" --time "$(printf 'y%.0s' {1..3000})" --event status --group arm
"$program" --bogus $'\e[2J' < /dev/null > out.txt 2> err.txt
grep -q $'\e' err.txt && fail "an unknown option" "a control byte reached standard error: $(cat -v err.txt)"
grep -qF '\x1B[2J' err.txt || fail "an unknown option" "the argument is not shown: $(cat -v err.txt)"
[ "$(tail -n 1 err.txt)" = "Run with --help for more information." ] ||
  fail "an unknown option" "the message lost its lines: $(cat -v err.txt)"

# The report of a run names its groups from the data: no byte of it acts on
# the terminal, and the table keeps its columns aligned.
printf 'time,status,arm\n1,1,a\e[2J\n2,0,a\e[2J\n3,1,b\e]0;x\a\n4,1,b\e]0;x\a\n' > ctl.csv
"$program" --data ctl.csv "${named[@]}" > out.txt 2> err.txt
[ "$?" = 0 ] || fail "control bytes in a group" "the run failed: $(cat -v err.txt)"
LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' out.txt err.txt && fail "control bytes in a group" "$(cat -v out.txt)"
grep -qF 'group 1 (arm = a\x1B[2J): 2 rows' out.txt || fail "control bytes in a group" "$(cat out.txt)"
rm -f ctl.csv out.txt err.txt

# A column whose name holds a comma is chosen in quotes, as CSV quotes it,
# in --covariates and --at alike.
printf 'time,status,arm,"age, years"\n1,1,a,50\n2,0,a,61\n3,1,a,55\n4,1,a,52\n1,1,b,70\n2,1,b,65\n3,0,b,60\n4,1,b,58\n' > comma.csv
"$program" --data comma.csv "${named[@]}" --covariates '"age, years"' --at '"age, years=60"' \
  > out.txt 2> err.txt
status=$?
[ "$status" = 0 ] || fail "a name with a comma" "status $status: $(cat err.txt)"
grep -q '^age, years ' out.txt || fail "a name with a comma" "no coefficient row: $(cat out.txt)"
grep -q '^age, years=60 ' out.txt || fail "a name with a comma" "no result row: $(cat out.txt)"

exit "$failed"
