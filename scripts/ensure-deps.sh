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
# Packages named after the set are added to it.
set -euo pipefail

usage() {
  echo "usage: $0 build|package|check|reference [PACKAGE...]" >&2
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
# renders them and libpng reads the pictures back; clang with libFuzzer and
# its sanitizer runtimes (the default clang version's) builds the fuzz
# targets; man formats the manual page in the package test; python3 runs the
# quick coverage study.
check_set=(libgtest-dev libgmock-dev libbenchmark-dev libxml2-utils librsvg2-bin libpng-dev
           clang libclang-rt-dev man-db python3)

# R with its survival package, for tests/reference/make-figures.R only.
reference_set=(r-base-core r-cran-survival)

case "$set_name" in
  build) packages=("${build_set[@]}") ;;
  package) packages=("${build_set[@]}" "${package_set[@]}") ;;
  check) packages=("${build_set[@]}" "${package_set[@]}" "${check_set[@]}") ;;
  reference) packages=("${reference_set[@]}") ;;
  *) usage ;;
esac
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "coxpct needs these Debian packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
