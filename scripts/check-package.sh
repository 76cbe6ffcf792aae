#!/usr/bin/env bash
# Checks a built Debian package of coxpct: lists its control fields and its
# contents, checks that the program, the manual page, the README, the
# example and the copyright file are in it, that its folders are 0755 and
# its files 0644 (the program 0755), owned by root, and that its
# dependencies are declared, unpacks it into a temporary root and runs the
# program from there, and asks apt-get whether it would install (a
# simulation: the system is not changed). Then `make install` into a
# temporary DESTDIR must put the package's files in place with the same
# modes, and `make uninstall` must take them away again.
# `make check` runs it on packages built under umask 000 and 077, and it
# installs under the umask it is given.
#   scripts/check-package.sh coxpct_VERSION_ARCH.deb
set -euo pipefail
source_tree=$(cd "$(dirname "$0")/.." && pwd)

if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 coxpct_VERSION_ARCH.deb" >&2
  exit 2
fi
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(mktemp -d)
stage=$(mktemp -d)
trap 'rm -rf "$root" "$stage"' EXIT

fail() {
  echo "check-package: $*" >&2
  exit 1
}

echo "== $deb (checked under umask $(umask))"
dpkg-deb --info "$deb"
echo "== contents"
contents=$(dpkg-deb --contents "$deb")
echo "$contents"

for path in ./usr/bin/coxpct ./usr/share/man/man1/coxpct.1.gz \
            ./usr/share/doc/coxpct/README.md ./usr/share/doc/coxpct/copyright \
            ./usr/share/doc/coxpct/examples/veteran/data_in.txt \
            ./usr/share/doc/coxpct/examples/veteran/answers.txt; do
  grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libstdc++6 libcsv3; do
  grep -q "$library" <<<"$depends" || fail "the package does not declare $library (Depends: $depends)"
done

# Modes: whatever the umask of the build, folders are 0755 and files 0644,
# the program 0755, all owned by root.
wrong_modes=$(awk '{ mode = $1; owner = $2; path = $6 }
  owner != "root/root" ||
  (mode ~ /^d/ && mode != "drwxr-xr-x") ||
  (mode ~ /^-/ && mode != "-rw-r--r--" && !(path == "./usr/bin/coxpct" && mode == "-rwxr-xr-x")) ||
  mode !~ /^[d-]/' <<<"$contents")
[ -z "$wrong_modes" ] || fail "entries with other modes or owners than 0755 folders, 0644 files:
$wrong_modes"
echo "== every folder is 0755, every file 0644 but the program (0755), all root's"

dpkg -x "$deb" "$root"

# The copyright file is in the machine-readable form: a header paragraph
# with its format, and a Files paragraph for every file with its copyright
# and licence.
copyright=$root/usr/share/doc/coxpct/copyright
head -n 1 "$copyright" | grep -q '^Format: ' || fail "the copyright file does not name its format"
for field in 'Files: \*' 'Copyright: .' 'License: .'; do
  grep -q "^$field" "$copyright" || fail "the copyright file has no '$field' field"
done
echo "== the copyright file names the format, the files, their copyright and licence"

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

# make install from the source tree puts the package's files in place, under
# PREFIX instead of /usr, with the same modes under the umask given; make
# uninstall takes every one of them away again, and the documentation folder.
installed=$stage/root
log=$stage/make.log
make -C "$source_tree" --no-print-directory install PREFIX=/usr/local DESTDIR="$installed" \
  > "$log" 2>&1 || { cat "$log" >&2; fail "make install into $installed failed"; }
installed_files=$(cd "$installed/usr/local" && find . -type f | sort)
package_files=$(awk '$1 ~ /^-/ { print $6 }' <<<"$contents" | sed 's|^\./usr/|./|' | sort)
[ "$installed_files" = "$package_files" ] ||
  fail "make install and the package put different files in place:
$(diff <(echo "$package_files") <(echo "$installed_files"))"
wrong_folders=$(find "$installed" -type d ! -perm 0755 -printf '%m %p\n')
[ -z "$wrong_folders" ] || fail "make install made folders other than 0755:
$wrong_folders"
echo "== make install puts the package's files in place, its folders 0755"
make -C "$source_tree" --no-print-directory uninstall PREFIX=/usr/local DESTDIR="$installed" \
  > "$log" 2>&1 || { cat "$log" >&2; fail "make uninstall from $installed failed"; }
left=$(find "$installed" ! -type d)
[ -z "$left" ] || fail "make uninstall left files behind: $left"
[ ! -e "$installed/usr/local/share/doc/coxpct" ] ||
  fail "make uninstall left the documentation folder behind"
echo "== make uninstall removes every file make install put and the documentation folder"

echo "check-package: $deb is complete and runs"
