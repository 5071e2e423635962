#!/bin/sh
# tools/packages on a list of its own, with apt-get, apt-cache and sudo stood in for by scripts
# that log their calls: each package once however many groups name it, a command standing in
# for a package, no apt-get at all when nothing is missing, a package apt-get cannot find
# stopping it before anything is installed, and the docs' table and apt-get line.
# Usage: packages_test.sh SOURCE_DIR
set -eu
packages=$1/tools/packages
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cat >"$scratch/packages.txt" <<'LIST'
# a comment
[one] the first `thing`
dpkg no-such-package-nightjar-test

[two] the second
dpkg no-such-package-but-a-command(sh)
coreutils
LIST
export PACKAGES_FILE="$scratch/packages.txt"
mkdir "$scratch/bin"
for tool in apt-get sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$scratch" >"$scratch/bin/$tool"
done
echo 'exec "$@"' >>"$scratch/bin/sudo"
# apt-cache knows no package: each one has no candidate.
# shellcheck disable=SC2016 # $2 is apt-cache's argument
printf '#!/bin/sh\necho "$2:"\necho "  Candidate: (none)"\n' >"$scratch/bin/apt-cache"
chmod +x "$scratch/bin/"*
PATH=$scratch/bin:$PATH

[ "$(sh "$packages" list one two | tr '\n' ' ')" = "dpkg no-such-package-nightjar-test no-such-package-but-a-command coreutils " ] ||
  fail "list one two: $(sh "$packages" list one two | tr '\n' ' ')"
[ "$(sh "$packages" missing all)" = no-such-package-nightjar-test ] ||
  fail "missing all: $(sh "$packages" missing all | tr '\n' ' ')"

out=$(sh "$packages" install --as checker two) || fail "install two with nothing missing failed: $out"
[ "$out" = "checker: every package it needs is installed" ] || fail "install two says: $out"
[ ! -e "$scratch/calls" ] || fail "install two with nothing missing called: $(cat "$scratch/calls")"

status=0
out=$(sh "$packages" install --as checker one two 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "install of a package apt-get cannot find ended with $status: $out"
echo "$out" | grep -qx '  one: no-such-package-nightjar-test' || fail "install does not say what it installs for one: $out"
echo "$out" | grep -qx '      for the first thing' || fail "install does not say what one is for: $out"
echo "$out" | grep -q '^checker: cannot install no-such-package-nightjar-test:' || fail "install does not name the package it cannot install: $out"
grep -qx 'apt-get -q update' "$scratch/calls" || fail "install did not update the package lists: $(cat "$scratch/calls")"
! grep -q 'install' "$scratch/calls" || fail "install went on to apt-get install: $(cat "$scratch/calls")"

status=0
sh "$packages" list three 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "list of a group that does not exist ended with $status"

# shellcheck disable=SC2016 # the backquotes are Markdown's
[ "$(sh "$packages" table | sed -n 3p)" = '| `dpkg`, `no-such-package-nightjar-test` | the first `thing` |' ] ||
  fail "table's first row: $(sh "$packages" table | sed -n 3p)"
[ "$(sh "$packages" apt-line two)" = "sudo apt-get update && sudo apt-get install dpkg no-such-package-but-a-command coreutils" ] ||
  fail "apt-line two: $(sh "$packages" apt-line two)"
echo "tools/packages: all checks passed"
