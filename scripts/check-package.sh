#!/usr/bin/env bash
# Checks a built Debian package of coxpct: lists its control fields and its
# contents, checks that the program, the manual page, the README and the
# example are in it and that its dependencies are declared, unpacks it into
# a temporary root and runs the program from there, and asks apt-get
# whether it would install (a simulation: the system is not changed).
#   scripts/check-package.sh coxpct_VERSION_ARCH.deb
set -euo pipefail

if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 coxpct_VERSION_ARCH.deb" >&2
  exit 2
fi
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

fail() {
  echo "check-package: $*" >&2
  exit 1
}

echo "== $deb"
dpkg-deb --info "$deb"
echo "== contents"
contents=$(dpkg-deb --contents "$deb")
echo "$contents"

for path in ./usr/bin/coxpct ./usr/share/man/man1/coxpct.1.gz \
            ./usr/share/doc/coxpct/README.md \
            ./usr/share/doc/coxpct/examples/veteran/data_in.txt \
            ./usr/share/doc/coxpct/examples/veteran/answers.txt; do
  grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libstdc++6; do
  grep -q "$library" <<<"$depends" || fail "the package does not declare $library (Depends: $depends)"
done

dpkg -x "$deb" "$root"

# The installed README's links lead to files installed beside it.
doc=$root/usr/share/doc/coxpct
for link in $(grep -o '](\([^)#:]*\))' "$doc/README.md" | sed 's/^](//; s/)$//' | sort -u); do
  [ -e "$doc/$link" ] || fail "the installed README links $link, which the package lacks"
done
echo "== every link of the installed README leads to an installed file"
version=$("$root/usr/bin/coxpct" --version)
expected="coxpct $(dpkg-deb --field "$deb" Version)"
[ "$version" = "$expected" ] || fail "the unpacked program says '$version', expected '$expected'"
echo "== $root/usr/bin/coxpct --version: $version"

# The example session runs from the installed files alone.
( cd "$root/usr/share/doc/coxpct/examples/veteran" &&
  "$root/usr/bin/coxpct" --data data_in.txt < answers.txt ) > "$root/session.txt" ||
  fail "the example session from the package failed"
grep -q "difference (group1- group2)=" "$root/session.txt" ||
  fail "the example session from the package printed no difference"

# The page names the version it documents.
zgrep -q "\"coxpct $(dpkg-deb --field "$deb" Version)\"" "$root/usr/share/man/man1/coxpct.1.gz" ||
  fail "the manual page does not name version $(dpkg-deb --field "$deb" Version)"

if command -v man >/dev/null 2>&1; then
  # Warnings of the formatter (a bad macro, a line it cannot set) fail.
  warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/coxpct.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man reports on the manual page: $warnings"
  echo "== the manual page formats without warnings"
fi

if command -v apt-get >/dev/null 2>&1; then
  apt-get install --simulate --no-install-recommends "$deb" >/dev/null ||
    fail "apt-get would not install $deb"
  echo "== apt-get would install it with its dependencies"
fi
echo "check-package: $deb is complete and runs"
