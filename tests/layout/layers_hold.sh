#!/bin/sh
# Every #include "folder/..." under src/ is one that src/layers.txt allows: a folder includes its
# own files and those of the folders its line names, and nothing else. So the screens and the
# articles never include each other, only the issue puts them together, and no core folder
# reaches up into a host. A folder missing from the table, or named in an include but not in it,
# fails too, so a new folder has to take its place in the table first.
# Usage: layers_hold.sh SRC_DIR
set -eu
src=$1
table=$src/layers.txt
status=0
# The table itself stays a ladder: a line names only folders on the lines above it, so no two
# folders can include each other, however the table is edited.
above=" "
while IFS=: read -r folder names; do
  case "$folder" in '#'* | '') continue ;; esac
  for name in $names; do
    case "$above" in
      *" $name "*) ;;
      *)
        echo "src/layers.txt: $folder names $name, which is not on a line above it" >&2
        status=1
        ;;
    esac
  done
  above="$above$folder "
done <"$table"
for dir in "$src"/*/; do
  folder=$(basename "$dir")
  line=$(grep -E "^$folder:" "$table" || true)
  if [ -z "$line" ]; then
    echo "src/$folder is not in src/layers.txt" >&2
    status=1
    continue
  fi
  allowed=" $folder ${line#*:} "
  # Each quoted include's first path component, with the file and line it is on.
  grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$dir" |
    sed -E 's/^([^:]*:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"/]+)\/.*/\1 \2/' |
    while read -r where included; do
      case "$allowed" in
        *" $included "*) ;;
        *) echo "$where: src/$folder may not include $included/ (src/layers.txt)" ;;
      esac
    done >"${TMPDIR:-/tmp}/layers.$$"
  if [ -s "${TMPDIR:-/tmp}/layers.$$" ]; then
    cat "${TMPDIR:-/tmp}/layers.$$" >&2
    status=1
  fi
  rm -f "${TMPDIR:-/tmp}/layers.$$"
done
[ $status -eq 0 ] && echo "every include under src/ keeps to src/layers.txt"
exit $status
