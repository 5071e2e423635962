#!/bin/sh
# The pages say what packages.txt says: the table of docs/contributing.md's Packages section is
# the one tools/packages prints from it, and the README's two apt-get lines are those of its
# `build` group and of `build` with `test`, in that order. A package added to the list and not
# to the pages (or the other way round) fails here, with the difference. Each lab's README and
# run script name the groups of packages.txt the lab needs, as `(tools/packages install GROUP...)`,
# which must be groups of the list.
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

# The labs: each README and run script says `(tools/packages install GROUP...)`, naming groups
# that packages.txt has.
groups=" $(sh "$packages" groups | tr '\n' ' ') "
for lab in "$root"/labs/*/ "$root"/bench/; do
  for file in "$lab"README.md "$lab"run; do
    name=${file#"$root"/}
    if ! [ -f "$file" ]; then
      echo "$name: missing: every lab has a README and a run script" >&2
      fail=1
      continue
    fi
    named=$(grep -o '(`\{0,1\}tools/packages install [a-z0-9 -]*[a-z0-9]`\{0,1\})' "$file" |
      sed -e 's/^(`\{0,1\}tools\/packages install //' -e 's/`\{0,1\})$//' | tr ' ' '\n' | sort -u)
    if [ -z "$named" ]; then
      echo "$name: names no group of packages.txt (say: (tools/packages install GROUP))" >&2
      fail=1
    fi
    for g in $named; do
      case $groups in *" $g "*) ;; *)
        echo "$name: names '$g', which is no group of packages.txt" >&2
        fail=1
        ;;
      esac
    done
  done
done
exit $fail
