#!/bin/sh
# The pages say what packages.txt says: the table of docs/contributing.md's Packages section is
# the one tools/packages prints from it, and the README's two apt-get lines are those of its
# `build` group and of `build` with `test`, in that order. A package added to the list and not
# to the pages (or the other way round) fails here, with the difference.
# Usage: packages_match.sh SOURCE_DIR
set -eu
root=$1
packages=$root/tools/packages
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0

sh "$packages" table >"$scratch/table.expected"
sed -n '/^<!-- made by tools\/packages table -->$/,/^<!-- end of tools\/packages table -->$/p' \
  "$root/docs/contributing.md" | sed '1d;$d' >"$scratch/table.found"
if ! [ -s "$scratch/table.found" ]; then
  echo "docs/contributing.md: no table between '<!-- made by tools/packages table -->' and '<!-- end of tools/packages table -->'" >&2
  fail=1
elif ! diff -u "$scratch/table.found" "$scratch/table.expected" >"$scratch/table.diff"; then
  echo "docs/contributing.md: the Packages table is not packages.txt's; put tools/packages table's output in its place:" >&2
  cat "$scratch/table.diff" >&2
  fail=1
fi

{
  sh "$packages" apt-line build
  sh "$packages" apt-line build test
} >"$scratch/lines.expected"
grep '^sudo apt-get update' "$root/README.md" >"$scratch/lines.found" || true
if ! diff -u "$scratch/lines.found" "$scratch/lines.expected" >"$scratch/lines.diff"; then
  echo "README.md: its apt-get lines are not those of packages.txt's build and test groups (tools/packages apt-line):" >&2
  cat "$scratch/lines.diff" >&2
  fail=1
fi
exit $fail
