#!/usr/bin/env bash
# The install and the Debian package of a build folder, once:
#   package_smoke.sh BUILD_DIR VERSION CMAKE CPACK
# cmake --install to a prefix, cpack -G DEB, the package's name, files and
# Depends, the binary run from the extracted package and from a dpkg
# install into a throwaway root (never the machine's own). Exit 77: a tool
# is missing (a failure under CI=true).
set -euo pipefail
build=$1 version=$2 cmake=$3 cpack=$4
export PATH="$PATH:/usr/sbin:/sbin"

for tool in dpkg dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (Debian package dpkg-dev)" >&2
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
  [ "$out" = "rorodir $version" ] || fail "$1 --version says '$out'"
}
man_page_in() {  # folder of man1
  [ -f "$1/rorodir.1" ] || [ -f "$1/rorodir.1.gz" ]
}

# The install.
"$cmake" --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log" >&2; fail "cmake --install"; }
[ -x "$tmp/prefix/bin/rorodir" ] || fail "no bin/rorodir under the prefix"
man_page_in "$tmp/prefix/share/man/man1" || fail "no share/man/man1/rorodir.1 under the prefix"
expect_version "$tmp/prefix/bin/rorodir"

# The package, under the name Debian gives it.
(cd "$build" && "$cpack" -G DEB -B "$tmp/out") >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB"; }
deb="$tmp/out/rorodir_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$tmp/out" >&2; fail "no $(basename "$deb")"; }

# Exactly the binary and the manual page, besides folders.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
case "$files" in
  "./usr/bin/rorodir"$'\n'"./usr/share/man/man1/rorodir.1" | \
  "./usr/bin/rorodir"$'\n'"./usr/share/man/man1/rorodir.1.gz") ;;
  *) fail "the package holds: $files" ;;
esac
# Debian wants manual pages gzip -9n: the page is the source, whole.
if command -v gzip >/dev/null; then
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/rorodir.1.gz 2>/dev/null |
    gzip -dc | cmp -s - "$(dirname "$0")/../../doc/rorodir.1" ||
    fail "the package's manual page is not doc/rorodir.1 gzipped"
fi
[ "$(dpkg-deb -f "$deb" Package)" = rorodir ] || fail "Package field"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version field"
# Depends come from the libraries the binary links against (the C++
# library is linked in; the terminal needs only terminfo).
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libtinfo6 libzip4; do
  [[ ", $depends," == *", $library "* ]] || fail "Depends lacks $library: $depends"
done

dpkg-deb -x "$deb" "$tmp/extracted"
expect_version "$tmp/extracted/usr/bin/rorodir"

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
