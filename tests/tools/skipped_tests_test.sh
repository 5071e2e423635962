#!/bin/sh
# tools/skipped-tests on JUnit reports as ctest writes them: a test GoogleTest skipped is named
# with the message it skipped with (XML entities undone, its lines joined), one ctest skipped
# without a word from the test with ctest's word, a passed test not at all; a report with no
# skip says so; no report at all is an error.
# Usage: skipped_tests_test.sh SOURCE_DIR
set -eu
skipped=$1/tools/skipped-tests
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cat >"$scratch/report.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="3" failures="0" disabled="0" skipped="0" hostname="" time="1">
	<testcase name="Suite.Passes" classname="Suite.Passes" time="0.1" status="run">
		<system-out>[ RUN      ] Suite.Passes
[       OK ] Suite.Passes (0 ms)
</system-out>
	</testcase>
	<testcase name="Keys/Terminfo.Every/xterm_kitty" classname="Keys/Terminfo.Every/xterm_kitty" time="0.1" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>[ RUN      ] Keys/Terminfo.Every/xterm_kitty
/src/tests/e2e/terminfo_keys_test.cpp:156: Skipped
no terminfo entry for &quot;xterm-kitty&quot; &amp; friends
(install &lt;kitty-terminfo&gt;)

[  SKIPPED ] Keys/Terminfo.Every/xterm_kitty (0 ms)
</system-out>
	</testcase>
	<testcase name="packaging.check" classname="packaging.check" time="0" status="notrun">
		<skipped message="Disabled"/>
		<system-out></system-out>
	</testcase>
</testsuite>
XML
expected='2 of 3 tests were skipped:
skipped: Keys/Terminfo.Every/xterm_kitty: no terminfo entry for "xterm-kitty" & friends (install <kitty-terminfo>)
skipped: packaging.check: Disabled'
out=$(sh "$skipped" "$scratch/report.xml") || fail "a report with skips made it fail"
[ "$out" = "$expected" ] || fail "for a report with skips it says:
$out"

sed -n '1,7p;$p' "$scratch/report.xml" >"$scratch/passed.xml"
out=$(sh "$skipped" "$scratch/passed.xml")
[ "$out" = "No test was skipped (1 run)." ] || fail "for a report without skips it says: $out"

! sh "$skipped" "$scratch/none.xml" 2>/dev/null || fail "a missing report did not fail"
echo "tools/skipped-tests: all checks passed"
