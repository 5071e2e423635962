#!/bin/sh
# Installs the build into a scratch prefix, as `cmake --install` would for a user, and checks
# that the reader, its manual page and its documentation land where a shell, man(1) and an
# administrator look for them.
# Usage: install_test.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cmake" --install "$build" --prefix "$scratch/usr" >"$scratch/install.log" ||
  fail "cmake --install failed: $(cat "$scratch/install.log")"

reader=$scratch/usr/bin/nightjar
[ -x "$reader" ] || fail "bin/nightjar is not installed"

page=
for candidate in "$scratch/usr/share/man/man1/nightjar.1.gz" "$scratch/usr/share/man/man1/nightjar.1"; do
  [ -f "$candidate" ] && page=$candidate
done
[ -n "$page" ] || fail "share/man/man1/nightjar.1 is not installed"

# The SSH door's settings come as an example, never active: nothing lands under etc/.
conf=$scratch/usr/share/doc/nightjar/examples/nightjar.conf
[ -f "$conf" ] || fail "share/doc/nightjar/examples/nightjar.conf is not installed"
[ ! -e "$scratch/usr/etc" ] && [ ! -e "$scratch/etc" ] || fail "something was installed under etc/"
# ...and they force the reader this install put in place, whatever prefix the build was
# configured with, with nothing left to fill in.
forced=$(awk '$1 == "ForceCommand" { print $2 }' "$conf")
[ "$forced" = "$reader" ] ||
  fail "the installed nightjar.conf forces '$forced', not the installed reader $reader"
! grep -n '@[A-Za-z_]*@' "$conf" >&2 || fail "the installed nightjar.conf has unfilled lines"
# The telnet door's units, likewise: the service runs this install's reader in login's place.
examples=$scratch/usr/share/doc/nightjar/examples
[ -f "$examples/nightjar-telnet.socket" ] || fail "examples/nightjar-telnet.socket is not installed"
service=$examples/nightjar-telnet@.service
[ -f "$service" ] || fail "examples/nightjar-telnet@.service is not installed"
grep -q "^ExecStart=-/usr/sbin/telnetd -h -E \"$reader -h %%h -p\"\$" "$service" ||
  fail "the installed nightjar-telnet@.service does not run the installed reader $reader"
! grep -n '@[A-Za-z_]*@' "$service" >&2 || fail "the installed nightjar-telnet@.service has unfilled lines"

# The installed reader runs on its own: with empty input it ends at once, with status 0.
status=0
"$reader" </dev/null >/dev/null 2>"$scratch/stderr" || status=$?
[ "$status" -eq 0 ] || fail "the installed reader exits with $status on empty input: $(cat "$scratch/stderr")"

# The page names the version the reader says it is.
version=$("$reader" --version) || fail "the installed reader's --version fails"
case "$version" in
  "nightjar "[0-9]*) ;;
  *) fail "--version prints '$version'" ;;
esac
gzip -dcf "$page" | grep -q "^\.TH NIGHTJAR 1 \"[^\"]*\" \"$version\"" ||
  fail "the manual page's heading does not say $version"

# The copyright file and the changelog a Debian package carries, the changelog's latest entry
# for this version.
[ -f "$scratch/usr/share/doc/nightjar/copyright" ] || fail "share/doc/nightjar/copyright is not installed"
changelog=$scratch/usr/share/doc/nightjar/changelog.gz
[ -f "$changelog" ] || fail "share/doc/nightjar/changelog.gz is not installed"
latest=$(gzip -dc "$changelog" | sed -n '1s/^nightjar (\([^)]*\)) .*/\1/p')
[ "nightjar $latest" = "$version" ] ||
  fail "the changelog's latest entry is '$latest', the reader says '$version'"

# man(1) formats the page without a warning. Minimal images divert man to a stub: skip there.
if man --version >/dev/null 2>&1; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$scratch/page.txt") ||
    fail "man cannot format the page: $warnings"
  [ -z "$warnings" ] || fail "man --warnings reports: $warnings"
  grep -q 'EXIT STATUS' "$scratch/page.txt" || fail "the formatted page has no EXIT STATUS section"
else
  echo "man is not installed: the page's formatting is not checked"
fi
# mandoc's stricter reading finds no warning or error either (its style hints are left aside).
if command -v mandoc >/dev/null 2>&1; then
  lint=$(mandoc -Tlint -W warning "$page" 2>&1) || fail "mandoc -Tlint reports: $lint"
  [ -z "$lint" ] || fail "mandoc -Tlint reports: $lint"
else
  echo "mandoc is not installed: the page is not linted"
fi
echo "installed and checked under $scratch/usr"
