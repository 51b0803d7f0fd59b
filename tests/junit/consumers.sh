#!/usr/bin/env bash
# hllapi-run's JUnit file as two real JUnit readers read it (tests/junit/counts.mjs), in every
# outcome a run can have: pass, fail, crash, timeout, skip, a required line that did not pass, a
# script error and a library that cannot be used. Each reader's counts must be the summary line's, and a crash, a timeout or an
# error that kept a script from running must be an error, not a failure. The runner runs under
# Wine on the Linux side, where node is. Usage: consumers.sh <win32 build folder>
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
work=$build/tests/junit_consumers
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
[ -d "$here/node_modules/test-results-parser" ] || { echo "consumers: run scripts/setup first (npm ci in tests/junit)" >&2; exit 1; }

runner=$build/bin/hllapi-run.exe
hostile=$(winepath -w "$build/fixtures/hostile/whllapi.dll")
sim=$(winepath -w "$build/bin/whllapi.dll")

printf '%s\n' 'connect A -> rc 0' 'copyps -> rc 0 has "Welcome"' 'copyps -> rc 0 has "Welcome"' >pass.hls
printf '%s\n' 'connect A -> rc 0' 'copyps -> has "NOT THERE"' 'querycursor -> length 656' >fail.hls
printf '%s\n' 'connect A -> rc 0' 'call 900 data "av"' 'copyps -> rc 0' >crash.hls
printf '%s\n' 'connect A -> rc 0' 'call 900 data "hang"' 'copyps -> rc 0' 'disconnect' >timeout.hls
printf '%s\n' 'connect A -> rc 0' 'copyps -> rc' >broken.hls
printf '%s\n' 'connect Z -> rc 0 required' 'copyps -> rc 0' 'teardown' 'disconnect' >required.hls

failures=0
# check NAME STATUS ERRORS ARGS...: runs the runner, then both readers on its JUnit file.
check() {
  local name=$1 want_status=$2 errors=$3
  shift 3
  timeout 120 wine "$runner" --junit "$name.xml" "$@" >"$name.out" 2>"$name.err"
  local status=$?
  tr -d '\r' <"$name.out" >"$name.txt"
  local why=""
  [ "$status" = "$want_status" ] || why="exit status $status, not $want_status"
  [ -z "$why" ] && [ ! -f "$name.xml" ] && why="no $name.xml"
  local passed=0 failed=$errors skipped=0
  if [ -z "$why" ] && [ "$want_status" != 2 ] && [ "$want_status" != 3 ]; then
    local summary
    summary=$(tail -n 1 "$name.txt")
    if [[ $summary =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed(,\ ([0-9]+)\ skipped)?$ ]]; then
      passed=${BASH_REMATCH[1]} failed=${BASH_REMATCH[2]} skipped=${BASH_REMATCH[4]:-0}
    else
      why="the last line is not a summary: $summary"
    fi
  fi
  if [ -z "$why" ] && ! node "$here/counts.mjs" "$name.xml" "$passed" "$failed" "$skipped" "$errors" >"$name.counts"; then
    why="the readers disagree with $passed passed, $failed failed, $skipped skipped, $errors errors: $(tr '\n' ';' <"$name.counts")"
  fi
  if [ -n "$why" ]; then
    echo "consumers: $name: $why" >&2
    cat "$name.txt" "$name.err" >&2
    [ -f "$name.xml" ] && cat "$name.xml" >&2
    failures=$((failures + 1))
  else
    echo "consumers: $name: $passed passed, $failed failed ($errors errors), $skipped skipped: $(head -n 1 "$name.counts")"
  fi
}

check pass 0 0 --library "$sim" pass.hls
check fail 1 0 --library "$sim" fail.hls
check crash 1 1 --library "$hostile" crash.hls pass.hls
check timeout 1 1 --library "$hostile" --timeout 1000 timeout.hls
# A required line that did not pass: an error, the rest before the teardown skipped, exit 4.
check required 4 1 --library "$sim" required.hls
check script-error 2 1 --library "$sim" pass.hls broken.hls
check unusable-library 3 1 --library 'C:\nowhere\whllapi.dll' pass.hls
# Statements from standard input: the line with a script error counts as failed, and is an error.
printf '%s\n' 'connect A -> rc 0' 'frobnicate' 'copyps -> rc 0' >stdin.txt
check standard-input 1 1 --library "$sim" - <stdin.txt

[ "$failures" = 0 ] || exit 1
echo "consumers: every outcome reads as the summary says in both readers"
