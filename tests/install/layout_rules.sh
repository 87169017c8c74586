#!/usr/bin/env bash
# The rooms of src/ keep their rules (see each folder's README.md): no folder
# reaches up, the terminal and the disk rooms do not reach each other, and
# the game-file readers use nothing of the platform but its error type and
# its byte source.   layout_rules.sh SOURCE_DIR
set -euo pipefail
src=$1/src
status=0
# includes FOLDER: "included/path.h<TAB>file" for each project include below it.
includes() {
  grep -rHo '^#include "[^"]*"' "$src/$1" | sed -E "s|^$src/([^:]*):#include \"([^\"]*)\"|\2\t\1|"
}
refuse() {  # FOLDER PERL-REGEX-OF-THE-INCLUDED-PATH WHY
  local found
  found=$(includes "$1" | grep -P "^(?:$2)" || true)
  if [ -n "$found" ]; then
    echo "FAIL: $1 $3:" >&2
    echo "$found" | sed 's/^/  /' >&2
    status=1
  fi
}
refuse platform '(app|dos|menu|windows|viewer|gamefiles)/' "reaches above the platform"
refuse platform/disk 'platform/terminal/' "reaches the terminal room"
refuse platform/terminal 'platform/disk/' "reaches the disk room"
refuse gamefiles '(app|dos|menu|windows|viewer)/|platform/(?!dos_error\.h\t|byte_source\.h\t)' \
  "uses more of the platform than its error type and byte source"
refuse dos '(app|menu|windows|viewer|gamefiles)/' "reaches above the DOS services"
[ $status -eq 0 ] && echo "every room keeps its rules"
exit $status
