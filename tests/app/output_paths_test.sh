#!/usr/bin/env bash
# Output paths that must never be written over, and paths that must work,
# each run as a whole program in a scratch folder: the exit status, what
# standard error or the console says, and the data file byte for byte
# afterwards. Usage: output_paths_test.sh <coxpct> <source-dir>
source "$(dirname "${BASH_SOURCE[0]}")/process_support.sh"
cp "$root/examples/veteran/data_in.txt" data.txt
cp "$root/examples/veteran/answers.txt" answers.txt
original=$(sha256sum < data.txt)

fail() { echo "FAIL $1: $2"; failed=1; }

# Runs the program and compares. Arguments: case name, expected status,
# expected text (a line of standard error, or a console line when the
# status is 0), then the program's arguments.
expect() {
  local name=$1 status=$2 text=$3
  shift 3
  "$program" "$@" < answers.txt > out.txt 2> err.txt
  local actual=$?
  [ "$actual" = "$status" ] || fail "$name" "status $actual, expected $status ($(cat err.txt))"
  if [ "$status" = 3 ]; then
    [ "$(cat err.txt)" = "$text" ] || fail "$name" "standard error: $(cat err.txt)"
    [ -s out.txt ] && fail "$name" "a question was asked before the refusal"
  else
    grep -qxF -- "$text" out.txt || fail "$name" "no console line '$text'"
  fi
  [ "$(sha256sum < data.txt)" = "$original" ] || fail "$name" "the data file changed"
  [ -z "$(find . -name '.coxpct-*')" ] || fail "$name" "a temporary file was left"
  rm -f out.txt err.txt
}

refused() { echo "coxpct: $1 cannot be used: $2"; }

# The data file under other names.
ln data.txt hard-link.json
mkdir -p sub
expect "the data file under another path" 3 "$(refused "--json ./sub/../data.txt" "it is the data file")" \
  --data data.txt --json ./sub/../data.txt
expect "the data file by its full path" 3 "$(refused "--json $work/data.txt" "it is the data file")" \
  --data data.txt --json "$work/data.txt"
expect "a hard link to the data file" 3 "$(refused "--json hard-link.json" "it is the data file")" \
  --data data.txt --json hard-link.json
cp data.txt curves-2.svg
expect "the data file named as the plot of a pass" 3 \
  "$(refused "--plot curves.svg" "the plot of pass 2, curves-2.svg, is the data file")" \
  --data curves-2.svg --plot curves.svg
rm curves-2.svg

# What is not a regular file.
mkfifo fifo.json
mkdir directory.json
ln -s /dev/null device-link.json
expect "a device" 3 "$(refused "--json /dev/null" "it is a character device")" \
  --data data.txt --json /dev/null
expect "a FIFO" 3 "$(refused "--json fifo.json" "it is a FIFO")" --data data.txt --json fifo.json
expect "a directory" 3 "$(refused "--json directory.json" "it is a directory")" \
  --data data.txt --json directory.json
expect "a symbolic link to a device" 3 \
  "$(refused "--json device-link.json" "it is a symbolic link to a character device")" \
  --data data.txt --json device-link.json
mkfifo run-1.svg
expect "a FIFO where a plot would go" 3 "$(refused "--plot run.svg" "the plot of pass 1, run-1.svg, is a FIFO")" \
  --data data.txt --plot run.svg
rm run-1.svg

# Two outputs of one run.
expect "the result file named as a plot" 3 \
  "$(refused "--json c-1.svg" "it is the plot of pass 1 of --plot c.svg")" \
  --data data.txt --json c-1.svg --plot c.svg
expect "the result file named as a plot in another spelling" 3 \
  "$(refused "--json ./sub/../c-12.svg" "it is the plot of pass 12 of --plot c.svg")" \
  --data data.txt --json ./sub/../c-12.svg --plot c.svg
echo old > c-2.svg
ln c-2.svg linked.json
expect "the result file a hard link to a plot" 3 \
  "$(refused "--plot c.svg" "the plot of pass 2, c-2.svg, is the file of --json linked.json")" \
  --data data.txt --json linked.json --plot c.svg
rm c-2.svg linked.json
[ -z "$(ls c-* 2>/dev/null)" ] || fail "refusals" "a refused run wrote a file"

# The pictures go beside the name --plot gives, so that name is never a
# device or a FIFO, and no picture goes where devices are.
expect "a plot named as a device" 3 \
  "$(refused "--plot /dev/null" "it is a character device, and the pictures would be written beside it")" \
  --data data.txt --plot /dev/null
mkfifo fifo.svg
expect "a plot named as a FIFO" 3 \
  "$(refused "--plot fifo.svg" "it is a FIFO, and the pictures would be written beside it")" \
  --data data.txt --plot fifo.svg
rm fifo.svg
expect "a plot in the folder of devices" 3 \
  "$(refused "--plot /dev/c.svg" "its folder /dev holds devices and the system's own files, not files to write")" \
  --data data.txt --plot /dev/c.svg
expect "a result file in the kernel's folder" 3 \
  "$(refused "--json /proc/r.json" "its folder /proc holds devices and the system's own files, not files to write")" \
  --data data.txt --json /proc/r.json

# A read-only file is refused as cp and the shell refuse it, unless --force.
echo kept > read-only.json
chmod 0444 read-only.json
expect "a read-only result file" 3 "$(refused "--json read-only.json" "it is read-only (--force replaces it)")" \
  --data data.txt --json read-only.json
[ "$(cat read-only.json)" = kept ] || fail "a read-only result file" "it was replaced"
expect "a read-only result file with --force" 0 " Results written to read-only.json" \
  --data data.txt --json read-only.json --force
[ "$(head -c 11 read-only.json)" = '{"program":' ] || fail "--force" "the file was not replaced"
rm -f read-only.json

# Paths that work.
echo old > private.json
chmod 0600 private.json
expect "a 0600 file keeps its mode" 0 " Results written to private.json" \
  --data data.txt --json private.json
[ "$(stat -c %a private.json)" = 600 ] || fail "a 0600 file" "mode $(stat -c %a private.json)"
long=$(printf 'n%.0s' $(seq 245)).json
expect "a 250-byte name" 0 " Results written to $long" --data data.txt --json "$long"
[ -s "$long" ] || fail "a 250-byte name" "not written"
echo old > target.json
ln -s target.json link.json
expect "a symbolic link to a regular file" 0 " Results written to link.json" \
  --data data.txt --json link.json
[ -L link.json ] || fail "a symbolic link" "the link was replaced"
[ "$(head -c 11 target.json)" = '{"program":' ] || fail "a symbolic link" "the file it names was not written"
ln -s not-yet.json dangling.json
expect "a symbolic link to a file that does not exist yet" 0 " Results written to dangling.json" \
  --data data.txt --json dangling.json
[ -L dangling.json ] || fail "a link to no file yet" "the link was replaced"
[ "$(head -c 11 not-yet.json)" = '{"program":' ] || fail "a link to no file yet" "the file it names was not written"
expect "a path with control bytes is echoed escaped" 0 \
  ' Results written to bad\x1B[2J\x0Aname.json' --data data.txt --json $'bad\e[2J\nname.json'
[ -s $'bad\e[2J\nname.json' ] || fail "control bytes" "not written"
expect "a plot and a result file side by side" 0 " Plot written to c-2.svg" \
  --data data.txt --json c.json --plot c.svg
expect "a folder that does not exist" 4 " Results not written: cannot write missing/r.json: cannot create a file in missing (No such file or directory)" \
  --data data.txt --json missing/r.json

# A file size limit (8 KB: the first result line fits, a plot does not)
# makes the write fail instead of ending the run.
rm -f c-*.svg c.json
(ulimit -f 8 && expect "a file size limit" 4 \
  " Plot not written: cannot write c-1.svg: write failed (File too large)" \
  --data data.txt --json c.json --plot c.svg; exit "$failed") || failed=1
[ -z "$(ls c-*.svg 2>/dev/null)" ] || fail "a file size limit" "a plot was written"
grep -q '^{"pass":1,' c.json || fail "a file size limit" "the result file lost pass 1"

exit "$failed"
