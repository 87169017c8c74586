#!/usr/bin/env bash
# The install and the Debian package of a build folder, once:
#   package_smoke.sh BUILD_DIR VERSION CMAKE CPACK DEB_VERSION
# cmake --install to a prefix, cpack -G DEB, the package's name, files,
# Depends, copyright, changelog and hardening, lintian where it is
# installed, the binary run from the extracted package and from a dpkg
# install into a throwaway root (never the machine's own). Exit 77: a tool
# is missing (a failure under CI=true).
set -euo pipefail
build=$1 version=$2 cmake=$3 cpack=$4 debVersion=$5
source=$(cd "$(dirname "$0")/../.." && pwd)
export PATH="$PATH:/usr/sbin:/sbin"

for tool in dpkg dpkg-deb dpkg-shlibdeps readelf; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (Debian packages dpkg-dev, binutils)" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/rorodir-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
expect_version() {  # binary
  local out
  out=$("$1" --version) || fail "$1 --version: exit status $?"
  [ "${out%%$'\n'*}" = "rorodir $version" ] || fail "$1 --version says '$out'"
}
man_page_in() {  # folder of man1
  [ -f "$1/rorodir.1" ] || [ -f "$1/rorodir.1.gz" ]
}

# No symbol table and no debug information left in the binary.
expect_stripped() {  # binary
  local sections
  sections=$(readelf -SW "$1") || fail "readelf -S $1"
  ! grep -Eq ' \.(symtab|debug_[a-z]+) ' <<<"$sections" || fail "$1 is not stripped"
}

# The install, stripped as the README says.
"$cmake" --install "$build" --prefix "$tmp/prefix" --strip >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log" >&2; fail "cmake --install"; }
[ -x "$tmp/prefix/bin/rorodir" ] || fail "no bin/rorodir under the prefix"
man_page_in "$tmp/prefix/share/man/man1" || fail "no share/man/man1/rorodir.1 under the prefix"
[ -f "$tmp/prefix/share/doc/rorodir/copyright" ] || fail "no share/doc/rorodir/copyright"
cmp -s "$tmp/prefix/share/bash-completion/completions/rorodir" "$source/completion/rorodir.bash" ||
  fail "no share/bash-completion/completions/rorodir, or not completion/rorodir.bash"
expect_version "$tmp/prefix/bin/rorodir"
expect_stripped "$tmp/prefix/bin/rorodir"

# The package, under the name Debian gives it.
(cd "$build" && "$cpack" -G DEB -B "$tmp/out") >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB"; }
deb="$tmp/out/rorodir_${debVersion}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$tmp/out" >&2; fail "no $(basename "$deb")"; }

# Exactly the binary, the manual page, the copyright and the changelog,
# besides folders.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
expected="./usr/bin/rorodir
./usr/share/bash-completion/completions/rorodir
./usr/share/doc/rorodir/changelog.Debian.gz
./usr/share/doc/rorodir/copyright
./usr/share/lintian/overrides/rorodir
./usr/share/man/man1/rorodir.1.gz"
[ "$files" = "$expected" ] || fail "the package holds: $files"
# Debian wants manual pages gzip -9n: the page is the source, whole.
if command -v gzip >/dev/null; then
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/rorodir.1.gz 2>/dev/null |
    gzip -dc | cmp -s - "$(dirname "$0")/../../doc/rorodir.1" ||
    fail "the package's manual page is not doc/rorodir.1 gzipped"
fi
[ "$(dpkg-deb -f "$deb" Package)" = rorodir ] || fail "Package field"
[ "$(dpkg-deb -f "$deb" Version)" = "$debVersion" ] || fail "Version field"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "Section field"
# The copyright file is the machine-readable one, GPL-2.0-or-later, and the
# changelog's latest entry is this version.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/rorodir/copyright |
  cmp -s - "$source/packaging/copyright" || fail "the package's copyright is not packaging/copyright"
head -n1 "$source/packaging/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "packaging/copyright is not in the machine-readable format"
grep -q '^License: GPL-2+$' "$source/packaging/copyright" || fail "copyright names no GPL-2+"
latest=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/rorodir/changelog.Debian.gz |
  gzip -dc | head -n1)
[ "$latest" = "rorodir ($debVersion) unstable; urgency=medium" ] ||
  fail "the changelog's latest entry is: $latest"
# Depends come from the libraries the binary links against (the C++
# library is linked in; the terminal needs only terminfo).
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libtinfo6 libzip4; do
  [[ ", $depends," == *", $library "* ]] || fail "Depends lacks $library: $depends"
done

dpkg-deb -x "$deb" "$tmp/extracted"
binary="$tmp/extracted/usr/bin/rorodir"
expect_version "$binary"
expect_stripped "$binary"

# The hardening of a Debian build: a position-independent program, relro
# with bind-now, the stack protector and fortified C library calls.
[ "$(readelf -hW "$binary" | awk '$1 == "Type:" {print $2}')" = DYN ] || fail "not PIE"
readelf -lW "$binary" | grep -q 'GNU_RELRO' || fail "no relro"
readelf -dW "$binary" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || fail "no bind-now"
symbols=$(readelf --dyn-syms -W "$binary")
grep -q ' __stack_chk_fail@' <<<"$symbols" || fail "no stack protector"
grep -Eq ' __[a-z]+_chk@' <<<"$symbols" || fail "no fortified calls"

# lintian: no error and no warning.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1 ||
    { cat "$tmp/lintian.log" >&2; fail "lintian reports an error or a warning"; }
elif [ "${CI:-}" = true ]; then
  fail "lintian is missing (Debian package lintian)"
else
  echo "lintian is missing (Debian package lintian): its check skipped" >&2
fi

# dpkg -i into a throwaway root whose package list is this machine's: the
# Depends must be met by packages that exist, with nothing forced.
root="$tmp/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if unshare -r true 2>/dev/null; then
    as_root=(unshare -r)
  else
    echo "no user namespace for a dpkg root: install into it skipped" >&2
    exit 0
  fi
fi
# A machine that leaves manual pages out (path-exclude) still gets this one.
"${as_root[@]}" dpkg --root="$root" --force-not-root \
  --path-include='/usr/share/man/man1/rorodir.1*' -i "$deb" >"$tmp/dpkg.log" 2>&1 ||
  { grep -v 'files list file for package' "$tmp/dpkg.log" >&2; fail "dpkg -i"; }
status=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' rorodir)
[ "$status" = "install ok installed" ] || fail "dpkg says: $status"
expect_version "$root/usr/bin/rorodir"
man_page_in "$root/usr/share/man/man1" || fail "no manual page after dpkg -i"
echo "package $(basename "$deb") installs and runs"
