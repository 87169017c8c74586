#!/usr/bin/env bash
# The layout check on copies of src/ with one rule broken each: it fails
# and names the file or folder; on the copy as it is it passes.
#   layout_rules_test.sh SOURCE_DIR
set -euo pipefail
source=$1
check=$source/tests/install/layout_rules.sh
tmp=$(mktemp -d "${TMPDIR:-/tmp}/rorodir-layout.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
status=0

# NAME | FILE TO WRITE (below src/) | ITS LINE | pass or fail | WORDS THE CHECK SAYS
cases='
as it is|||pass|every room keeps its rules
a lower room reaching up|dos/planted.h|#include "app/main_sequence.h"|fail|dos/planted.h includes app/main_sequence.h
the screen services reaching the windows|menu/screen/planted.cpp|#include "windows/windows.h"|fail|menu/screen/planted.cpp includes windows/windows.h
a game-file reader using more of the platform|gamefiles/planted.h|#include "platform/cp437.h"|fail|gamefiles/planted.h includes platform/cp437.h
the disk room reaching the terminal room|platform/disk/planted.h|#include "platform/terminal/session.h"|fail|platform/disk/planted.h includes platform/terminal/session.h
a folder without a row|newroom/planted.h|#include "platform/dos_error.h"|fail|src/newroom has no row
a host header outside the platform|viewer/planted.cpp|#include <sys/stat.h>|fail|viewer/planted.cpp:1:#include <sys/stat.h>
a host header in the program'"'"'s main file|planted.cpp|#include <unistd.h>|fail|planted.cpp:1:#include <unistd.h>
a host header in the platform|platform/planted.cpp|#include <fcntl.h>|pass|every room keeps its rules
the main file using a room below the application|planted.cpp|#include "app/run/sequence.h"|pass|every room keeps its rules
a lower room reaching a room below the application|dos/planted.cpp|#include "app/run/sequence.h"|fail|dos/planted.cpp includes app/run/sequence.h
the windows using the screen services|windows/planted.cpp|#include "menu/screen/screen_cells.h"|pass|every room keeps its rules
'
mkdir -p "$tmp/tree" && cp -r "$source/src" "$tmp/tree/src"
while IFS='|' read -r name file line want words; do
  [ -n "$name" ] || continue
  if [ -n "$file" ]; then
    mkdir -p "$(dirname "$tmp/tree/src/$file")"
    printf '%s\n' "$line" >"$tmp/tree/src/$file"
  fi
  got=pass
  out=$("$check" "$tmp/tree" 2>&1) || got=fail
  # The copy as it was for the next case.
  [ -n "$file" ] && rm "$tmp/tree/src/$file" && rmdir -p --ignore-fail-on-non-empty "$(dirname "$tmp/tree/src/$file")" 2>/dev/null
  mkdir -p "$tmp/tree/src"
  if [ "$got" != "$want" ] || ! grep -qF -- "$words" <<<"$out"; then
    echo "FAIL: $name: wanted $want saying '$words', got $got:" >&2
    echo "$out" | sed 's/^/  /' >&2
    status=1
  fi
done <<<"$cases"
[ $status -eq 0 ] && echo "the layout check catches every broken rule"
exit $status
