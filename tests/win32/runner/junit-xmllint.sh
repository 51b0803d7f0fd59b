#!/usr/bin/env bash
# The JUnit file of a run that passes, fails, crashes and skips is well-formed XML to xmllint (a
# Linux program, so this test runs on the Linux side and starts the runner through Wine), and its
# counts agree with the summary line. Usage: junit-xmllint.sh <win32 build folder>
set -uo pipefail
build=$1
work=$build/tests/runner_junit
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

printf '%s\n' 'connect A -> rc 0' 'call 900 data "av"' 'copyps -> rc 0' >crash.hls
printf '%s\n' 'connect A -> rc 0' 'copyps -> rc 0 has "Welcome"' \
  'search "a <b> & \"c\"" -> rc 0' 'querycursor -> length 656' >mixed.hls

library=$(winepath -w "$build/fixtures/hostile/whllapi.dll")
timeout 120 wine "$build/bin/hllapi-run.exe" --library "$library" --junit report.xml \
  crash.hls mixed.hls >out.txt 2>err.txt
status=$?
tr -d '\r' <out.txt >report.txt
fail() {
  echo "junit: $*" >&2
  echo "--- output" >&2
  cat report.txt err.txt >&2
  [ -f report.xml ] && { echo "--- report.xml" >&2; cat report.xml >&2; }
  exit 1
}
[ "$status" = 1 ] || fail "exit status $status, not 1"
[ -f report.xml ] || fail "no report.xml"
xmllint --noout report.xml || fail "xmllint refuses report.xml"

summary=$(tail -n 1 report.txt)
[[ $summary =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed(,\ ([0-9]+)\ skipped)?$ ]] ||
  fail "the last line is not a summary: $summary"
passed=${BASH_REMATCH[1]} failed=${BASH_REMATCH[2]} skipped=${BASH_REMATCH[4]:-0}

count() { xmllint --xpath "$1" report.xml 2>/dev/null; }
suites=$(count 'count(//testsuite)')
cases=$(count 'count(//testcase)')
tests=$(count 'sum(//testsuite/@tests)')
failures=$(count 'sum(//testsuite/@failures)')
errors=$(count 'sum(//testsuite/@errors)')
skips=$(count 'sum(//testsuite/@skipped)')
[ "$suites" = 2 ] || fail "$suites testsuites, not 2"
[ "$cases" = $((passed + failed + skipped)) ] || fail "$cases testcases for $summary"
[ "$tests" = "$cases" ] || fail "tests=$tests for $cases testcases"
[ "$((${failures%.*} + ${errors%.*}))" = "$failed" ] || fail "failures $failures + errors $errors for $summary"
[ "${skips%.*}" = "$skipped" ] || fail "skipped $skips for $summary"
[ "$(count 'count(//testcase/skipped)')" = "$skipped" ] || fail "skipped elements disagree"
[ "$(count 'count(//testcase[failure or error])')" = "$failed" ] || fail "failure elements disagree"
[ "$(count 'string(//testsuite[1]/testcase[2]/@classname)')" = crash ] || fail "class name is not the script"
echo "junit: well-formed, $summary, counts agree"
