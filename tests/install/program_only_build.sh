#!/usr/bin/env bash
# The program configured and built without the test tools:
#   program_only_build.sh SOURCE_DIR CMAKE
# GoogleTest, Google Benchmark and libvterm are made unfindable (a
# pkg-config that knows no vterm, find_package of the others disabled), so
# a configure that still asked for one of them fails here.
set -euo pipefail
source=$1 cmake=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/rorodir-program-only.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
real=$(command -v pkg-config) || fail "pkg-config is missing"
cat >"$tmp/pkg-config" <<WRAP
#!/bin/sh
for a in "\$@"; do case \$a in vterm*|gtest*|gmock*|benchmark*) exit 1;; esac; done
exec "$real" "\$@"
WRAP
chmod +x "$tmp/pkg-config"
"$cmake" -S "$source" -B "$tmp/build" -G Ninja -DBUILD_TESTING=OFF \
  -DPKG_CONFIG_EXECUTABLE="$tmp/pkg-config" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$tmp/configure.log" 2>&1 ||
  { cat "$tmp/configure.log" >&2; fail "configure without the test tools"; }
targets=$("$cmake" --build "$tmp/build" --target help)
if grep -E '^(test_|bench|.*_bench)' <<<"$targets" | grep -q .; then
  fail "test or benchmark targets configured: $(grep -E '^(test_|.*_bench)' <<<"$targets" | head -3)"
fi
# The targets scripts/run builds, which must exist here.
runTargets=$(grep -o -- '--target [A-Za-z0-9_.]*' "$source/scripts/run" | sed 's/--target //')
[ -n "$runTargets" ] || fail "scripts/run names no target"
for target in $runTargets; do
  "$cmake" --build "$tmp/build" -j 4 --target "$target" >"$tmp/build.log" 2>&1 ||
    { tail -20 "$tmp/build.log" >&2; fail "scripts/run's target '$target' does not build"; }
done
"$cmake" --build "$tmp/build" -j 4 >"$tmp/build.log" 2>&1 || { tail -20 "$tmp/build.log" >&2; fail "build"; }
out=$("$tmp/build/rorodir" --version) || fail "--version"
grep -q '^rorodir ' <<<"$out" || fail "--version says '$out'"
echo "program built without the test tools"
