#!/usr/bin/env bash
# scripts/ensure-deps.sh against a stand-in package manager: which states of
# dpkg count as installed, what it asks apt-get for, and how it waits while
# another program holds the package manager's lock.
# Usage: ensure_deps_test.sh <source-dir>
set -uo pipefail
root=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# The stand-ins, first on the PATH. dpkg-query answers from $work/status
# ("package state" lines; a package not listed is installed), apt-get logs
# its arguments to $work/calls, fails with a held lock while
# $work/lock-failures counts down (or always, when it holds "always"), fails
# otherwise when $work/broken exists, and marks what it installs.
mkdir "$work/bin"
cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
package=${!#}
state=$(awk -v p="$package" '$1 == p { print $2 }' "$STUB_WORK/status")
if [ "$state" = absent ]; then
  echo "dpkg-query: no packages found matching $package" >&2
  exit 1
fi
echo "${state:-installed}"
STUB
cat > "$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >> "$STUB_WORK/calls"
left=$(cat "$STUB_WORK/lock-failures" 2>/dev/null || echo 0)
if [ "$left" = always ] || [ "$left" -gt 0 ]; then
  [ "$left" = always ] || echo $((left - 1)) > "$STUB_WORK/lock-failures"
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
  exit 100
fi
if [ -e "$STUB_WORK/broken" ]; then
  echo "E: Unable to locate package $(cat "$STUB_WORK/broken")" >&2
  exit 100
fi
# Another installation that finishes while this one waits.
[ "$1" = update ] && [ -e "$STUB_WORK/installed-meanwhile" ] && : > "$STUB_WORK/status"
if [ "$1" = install ]; then
  for p in "$@"; do echo "$p installed" >> "$STUB_WORK/status"; done
fi
exit 0
STUB
printf '#!/bin/sh\necho "${STUB_UID:-0}"\n' > "$work/bin/id"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/sleep"
chmod +x "$work/bin/"*

# Arguments: case name, the states of the extra packages asked for
# ("package state" lines), the expected status, the expected apt-get calls
# (one a line), the words the output must hold, then settings for the run.
check() {
  local name=$1 states=$2 expected_status=$3 expected_calls=$4 expected_words=$5
  shift 5
  rm -f "$work/calls" "$work/lock-failures" "$work/broken" "$work/installed-meanwhile"
  printf '%s\n' "$states" > "$work/status"
  local setting
  for setting in "$@"; do
    case "$setting" in
      lock-failures=*) echo "${setting#*=}" > "$work/lock-failures" ;;
      broken) echo extra1 > "$work/broken" ;;
      installed-meanwhile) : > "$work/installed-meanwhile" ;;
    esac
  done
  local extras
  extras=$(awk '{ print $1 }' <<<"$states" | tr '\n' ' ')
  local output status=0
  # shellcheck disable=SC2086
  output=$(env PATH="$work/bin:$PATH" STUB_WORK="$work" STUB_UID="${STUB_UID:-0}" \
               COXPCT_LOCK_WAIT_SECONDS="${WAIT:-600}" \
               "$root/scripts/ensure-deps.sh" build $extras 2>&1) || status=$?
  local calls
  calls=$(cat "$work/calls" 2>/dev/null || true)
  if [ "$status" != "$expected_status" ]; then
    echo "FAIL $name: status $status, expected $expected_status; output:"; echo "$output"; failed=1
  fi
  if [ "$calls" != "$expected_calls" ]; then
    echo "FAIL $name: apt-get was called as"; echo "$calls"; echo "expected"; echo "$expected_calls"
    failed=1
  fi
  if [ -n "$expected_words" ] && ! grep -qF -- "$expected_words" <<<"$output"; then
    echo "FAIL $name: the output lacks '$expected_words':"; echo "$output"; failed=1
  fi
  if [ -z "$expected_words" ] && [ -n "$output" ]; then
    echo "FAIL $name: said something: $output"; failed=1
  fi
}

update="update -qq"
check "configured, or waiting only for triggers: nothing to do" \
  $'extra1 installed\nextra2 triggers-pending\nextra3 triggers-awaited' 0 "" ""
check "not there, removed, unpacked or half-configured: installed" \
  $'extra1 absent\nextra2 config-files\nextra3 unpacked\nextra4 half-configured\nextra5 installed' 0 \
  "$update"$'\n'"install -y -qq extra1 extra2 extra3 extra4" "installing extra1 extra2 extra3 extra4"
STUB_UID=1000 check "without root: named, not installed" "extra1 absent" 1 "" \
  "sudo apt-get install extra1"
check "a lock held for a while: waited for, said once" "extra1 absent" 0 \
  "$update"$'\n'"$update"$'\n'"$update"$'\n'"$update"$'\n'"install -y -qq extra1" \
  "waiting for the package manager's lock (held by process 4242 (apt-get)), at most 600 s" \
  lock-failures=3
WAIT=0 check "a lock that stays held: given up at the bound" "extra1 absent" 100 "$update" \
  "the package manager's lock was still held after 0 s" lock-failures=always
check "another failure: apt-get's own message, no second try" "extra1 absent" 100 "$update" \
  "E: Unable to locate package extra1" broken
check "installed by another run during the wait: not asked for again" "extra1 absent" 0 \
  "$update"$'\n'"$update" "installing extra1" lock-failures=1 installed-meanwhile

[ "$failed" -eq 0 ] && echo "ensure-deps: every case passed"
exit "$failed"
