#!/usr/bin/env bash
# test-summary.sh NAME=JUNIT.xml ...: one line over every suite's ctest JUnit report:
# passed, failed and skipped per suite, the failed tests by name, and each skipped
# test with the reason it gave (its GoogleTest skip message).
set -euo pipefail
line="tests:"
details=""
for arg in "$@"; do
  name=${arg%%=*}
  file=${arg#*=}
  if [ ! -s "$file" ]; then
    line="$line $name did not run;"
    continue
  fi
  read -r counts rest < <(awk '
    function unescape(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "'\''", s); gsub(/&amp;/, "\\&", s)
      return s
    }
    /<testcase / {
      name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
      status = $0; sub(/.* status="/, "", status); sub(/".*/, "", status)
      if (status == "run") passed++
      else if (status == "fail") { failed++; failures = failures (failures ? ", " : "") unescape(name) }
      else { skipped++; current = unescape(name); reason = ""; want = 0 }
      next
    }
    status == "notrun" && want { reason = unescape($0); want = 0 }
    status == "notrun" && /: Skipped$/ { want = 1 }
    status == "notrun" && /<\/testcase>/ {
      skips = skips (skips ? ", " : "") current " (" (reason ? reason : "not run") ")"
      status = ""
    }
    END {
      printf "%d/%d/%d %s|%s\n", passed, failed, skipped, failures, skips
    }' "$file")
  IFS=/ read -r p f s <<<"$counts"
  failures=${rest%%|*}
  skips=${rest#*|}
  line="$line $name $p passed, $f failed, $s skipped;"
  [ -n "$failures" ] && details="$details failed in $name: $failures;"
  [ -n "$skips" ] && details="$details skipped in $name: $skips;"
done
echo "${line%;}${details:+ —${details%;}}"
