#!/usr/bin/env bash
# Configures and builds one build folder: build.sh DIR [extra cmake args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
# The compile pool is sized from the free memory when a folder is
# configured; builds of several folders or checkouts at once would each take
# all of it, so they take turns on one machine-wide lock.
exec flock "${TMPDIR:-/tmp}/rorodir-build.lock" cmake --build "$root/$dir"
