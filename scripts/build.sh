#!/usr/bin/env bash
# Configures and builds one build folder:
#   build.sh DIR [cmake configure args...] [--target T...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
configure=() targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = --target ]; then targets+=(--target "$2"); shift 2
  else configure+=("$1"); shift; fi
done
cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${configure[@]+"${configure[@]}"} >/dev/null
# The compile pool is sized from the free memory when a folder is
# configured; builds of several folders or checkouts at once would each take
# all of it, so they take turns on one machine-wide lock.
lock="${TMPDIR:-/tmp}/rorodir-build.lock"
exec 9>>"$lock"
if ! flock -n 9; then
  echo "build.sh: waiting for another build to finish (lock $lock)" >&2
  flock 9
fi
exec cmake --build "$root/$dir" ${targets[@]+"${targets[@]}"}
