#!/usr/bin/env bash
# The rooms of src/ keep their rules (see each folder's README.md): each
# folder includes only itself and the folders its row names, and only
# src/platform/ includes the host's own headers.   layout_rules.sh SOURCE_DIR
set -euo pipefail
src=$1/src
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# FOLDER (below src/, "." for src/ itself)  WHAT IT MAY INCLUDE BESIDES ITSELF
# An entry is a folder (its files, not its subfolders'), a folder and all
# below it ("app/*"), or one header. A row for a folder that does not exist
# yet is fine; a folder without a row fails.
rules='
.                  app/* dos platform
platform           platform/disk platform/terminal
platform/disk      platform
platform/terminal  platform
gamefiles          platform/dos_error.h platform/byte_source.h
dos                platform platform/disk
menu/screen        dos platform
windows            menu/screen dos platform
menu               windows menu/screen dos platform
viewer             windows menu/screen dos platform
app                app/*
app/state          dos windows platform platform/disk gamefiles/map_facts.h
app/catalogue      app/state dos gamefiles platform platform/disk
app/mapslist       app/catalogue app/state dos platform platform/disk
app/report         app/state dos platform platform/disk
app/run            app/report app/mapslist app/catalogue app/state dos menu menu/screen windows viewer platform platform/disk
app/cli            app/run app/report app/mapslist app/catalogue app/state dos platform platform/disk
'

# The host's headers that only the platform includes.
hostHeaders='unistd\.h|fcntl\.h|sys/[^>]*'

declare -A allowed
while read -r folder entries; do
  [ -n "$folder" ] && allowed[$folder]=" $entries "
done <<<"$rules"

folders=$(cd "$src" && { echo .; find . -mindepth 1 -type d -printf '%P\n'; } | sort)
for folder in $folders; do
  label=src/$folder
  [ "$folder" = . ] && label=src
  if [ -z "${allowed[$folder]+set}" ]; then
    fail "$label has no row in the layout rules"
    continue
  fi
  shopt -s nullglob
  files=("$src/$folder"/*.h "$src/$folder"/*.cpp)
  shopt -u nullglob
  [ ${#files[@]} -eq 0 ] && continue
  while IFS=: read -r file included; do
    [ -n "$file" ] || continue
    [[ $included == */* ]] || continue           # a header beside the file
    dir=${included%/*}
    [ "$dir" = "$folder" ] && continue
    case "${allowed[$folder]}" in *" $dir "* | *" $included "*) continue ;; esac
    under=$dir
    while [[ $under == */* ]] && [[ ${allowed[$folder]} != *" $under/* "* ]]; do under=${under%/*}; done
    [[ ${allowed[$folder]} == *" $under/* "* ]] && continue
    fail "${file#"$src"/} includes $included, which $label may not use"
  done < <(grep -Ho '^#include "[^"]*"' "${files[@]}" | sed -E 's/:#include "([^"]*)"$/:\1/' || true)
  if [[ $folder != platform && $folder != platform/* ]]; then
    found=$(grep -HnE "^#include <($hostHeaders)>" "${files[@]}" | sed "s|^$src/|  src/|" || true)
    [ -n "$found" ] && fail "$label includes the host's headers, which only src/platform may:"$'\n'"$found"
  fi
done
[ $status -eq 0 ] && echo "every room keeps its rules"
exit $status
