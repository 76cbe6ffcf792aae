#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are
# missing. Without root (or apt-get) it names what is missing and stops.
set -euo pipefail

packages=(g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev
          libboost-math-dev libcli11-dev nlohmann-json3-dev)
# The plot tests check the SVG with xmllint.
packages+=(libxml2-utils)
# The coverage study and its quick run in the tests.
packages+=(python3)
# The fuzz targets of `make check` and `make fuzz`: clang with libFuzzer and
# its sanitizer runtimes (the default clang version's).
packages+=(clang libclang-rt-dev)
[ "$#" -gt 0 ] && packages+=("$@")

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
