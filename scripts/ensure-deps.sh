#!/usr/bin/env bash
# Installs the Debian packages one set of tasks needs, when they are missing.
# Without root (or apt-get) it names what is missing and stops.
#   scripts/ensure-deps.sh build     building and running coxpct (make demo,
#                                    make install)
#   scripts/ensure-deps.sh package   and building its Debian package
#   scripts/ensure-deps.sh check     and everything the tests use (make check)
#   scripts/ensure-deps.sh reference R and its survival package alone, which
#                                    regenerate the committed reference
#                                    figures (make reference; no test runs R)
#   scripts/ensure-deps.sh bindings  the R and Python front ends' tests and installs
# Packages named after the set are added to it.
# While another program holds the package manager's lock (an apt-get of its
# own, unattended upgrades), it waits for the lock, at most
# COXPCT_LOCK_WAIT_SECONDS (600) seconds.
set -euo pipefail

usage() {
  echo "usage: $0 build|package|check|reference|bindings [PACKAGE...]" >&2
  exit 2
}
[ "$#" -ge 1 ] || usage
set_name=$1
shift

# The compiler, the build tools and the libraries the program is built from:
# header-only ones (utf8cpp reads UTF-8 text), and libcsv, which parses data
# files with a header line.
build_set=(g++ cmake make libboost-math-dev libcli11-dev nlohmann-json3-dev libutfcpp-dev libcsv-dev)
# CPack's Debian generator reads the program's shared-library dependencies
# with dpkg-shlibdeps (dpkg-dev), which finds the binaries with file.
package_set=(dpkg-dev file)
# The test and benchmark libraries; xmllint checks the plots, rsvg-convert
# renders them in DejaVu Sans (the font whose widths the pictures measure
# with) and libpng reads the pictures back; Chromium loads the HTML report;
# clang with libFuzzer and its sanitizer runtimes (the default clang
# version's) builds the fuzz targets; man formats the manual page in the
# package test; python3 runs the quick coverage study.
check_set=(libgtest-dev libgmock-dev libbenchmark-dev libxml2-utils librsvg2-bin fonts-dejavu-core
           libpng-dev chromium clang libclang-rt-dev man-db python3)
bindings_set=(r-base-core r-cran-jsonlite r-cran-testthat r-cran-survival python3-pytest python3-pandas
              python3-setuptools python3-wheel python3-pip python3-venv)

# R with its survival package, for tests/reference/make-figures.R only.
reference_set=(r-base-core r-cran-survival)

case "$set_name" in
  build) packages=("${build_set[@]}") ;;
  package) packages=("${build_set[@]}" "${package_set[@]}") ;;
  check) packages=("${build_set[@]}" "${package_set[@]}" "${check_set[@]}") ;;
  reference) packages=("${reference_set[@]}") ;;
  bindings) packages=("${bindings_set[@]}") ;;
  *) usage ;;
esac
packages+=("$@")

# A package is there once dpkg has configured it, including while its
# triggers wait to run ("triggers-pending" or "triggers-awaited", as man-db's
# are during another installation); unpacked, half-configured or removed
# with its configuration files kept, it is not.
is_installed() {
  dpkg-query -W -f='${db:Status-Status}\n' "$1" 2>/dev/null |
    grep -qxE 'installed|triggers-pending|triggers-awaited'
}

missing_packages() {
  missing=()
  local p
  for p in "${packages[@]}"; do
    is_installed "$p" || missing+=("$p")
  done
}

missing_packages
[ "${#missing[@]}" -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "coxpct needs these Debian packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

lock_wait_seconds=${COXPCT_LOCK_WAIT_SECONDS:-600}
lock_poll_seconds=2
deadline=$((SECONDS + lock_wait_seconds))
apt_errors=$(mktemp)
trap 'rm -f "$apt_errors"' EXIT

# apt-get gives up at once when another program holds the lock of the
# package lists or dpkg's; such a run has changed nothing, so it is tried
# again until the lock is free or the wait is over. Any other failure is
# reported as apt-get gave it.
apt_get() {
  local status said_so=0
  while :; do
    status=0
    apt-get "$@" 2>"$apt_errors" || status=$?
    if [ "$status" -eq 0 ] || ! grep -q 'Could not get lock' "$apt_errors"; then
      cat "$apt_errors" >&2
      return "$status"
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      cat "$apt_errors" >&2
      echo "the package manager's lock was still held after ${lock_wait_seconds} s; try again later" >&2
      return "$status"
    fi
    if [ "$said_so" -eq 0 ]; then
      echo "waiting for the package manager's lock ($(grep -m 1 -o 'held by process [0-9]* ([^)]*)' "$apt_errors" || echo 'held by another program')), at most ${lock_wait_seconds} s"
      said_so=1
    fi
    sleep "$lock_poll_seconds"
  done
}

export DEBIAN_FRONTEND=noninteractive
echo "installing ${missing[*]}"
apt_get update -qq
# What another installation put in place while this one waited is not
# asked for again.
missing_packages
[ "${#missing[@]}" -eq 0 ] && exit 0
apt_get install -y -qq "${missing[@]}" >/dev/null
