# Sourced by the whole-program tests: their two arguments (the program and
# the source folder) as absolute paths in $program and $root, and an empty
# scratch folder $work, made the current one and removed at the end.
# shellcheck shell=bash
set -uo pipefail
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
failed=0
