#!/usr/bin/env bash
# scripts/test-summary.sh over two hand-written ctest JUnit reports: one line with the
# counts of both suites, the failed tests by name and the skipped ones with their reasons.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/a.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="Parlume" tests="4" failures="1" disabled="0" skipped="1">
	<testcase name="A.passes" classname="A.passes" time="0.1" status="run">
		<system-out>[ RUN      ] A.passes
</system-out>
	</testcase>
	<testcase name="A.fails" classname="A.fails" time="0.1" status="fail">
		<failure message="Failed"/>
		<system-out>x.cpp:3: Failure
</system-out>
	</testcase>
	<testcase name="A.skips" classname="A.skips" time="0.1" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>[ RUN      ] A.skips
x.cpp:9: Skipped
root ignores &quot;folder&quot; permissions &amp; more
[  SKIPPED ] A.skips (0 ms)
</system-out>
	</testcase>
	<testcase name="A.alsoPasses" classname="A.alsoPasses" time="0.1" status="run">
	</testcase>
</testsuite>
XML
cat >"$work/b.xml" <<'XML'
<testsuite>
	<testcase name="B.passes" classname="B.passes" time="0.1" status="run">
	</testcase>
</testsuite>
XML
got=$("$source_dir/scripts/test-summary.sh" "asan=$work/a.xml" "release=$work/b.xml" "extra=$work/none.xml")
want='tests: asan 2 passed, 1 failed, 1 skipped; release 1 passed, 0 failed, 0 skipped; extra did not run — failed in asan: A.fails; skipped in asan: A.skips (root ignores "folder" permissions & more)'
if [ "$got" != "$want" ]; then
  printf 'got:  %s\nwant: %s\n' "$got" "$want"
  exit 1
fi
