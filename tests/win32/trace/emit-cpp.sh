#!/usr/bin/env bash
# Programs emitted by hllapi-run --emit cpp from the sample scripts, from one that fails and from
# a suite's (a secret, required, teardown): each is compiled with the build's MinGW, run under
# Wine on the simulated session beside hllapi-run on the same script, and must print the same
# report lines and summary and exit with the same status (1 for the failing one, 4 for the
# suite's); the secret is in neither the program nor any output.
# Usage: emit-cpp.sh BUILD_DIR SOURCE_DIR CXX
set -uo pipefail
build=$1 source=$2 cxx=$3
bin=$build/bin
work=$build/tests/trace_emit_cpp
rm -rf "$work"
mkdir -p "$work"
cp "$bin/whllapi.dll" "$work/" || exit 1
library=$(winepath -w "$work/whllapi.dll")
failures=0
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}
export HC_EMIT_PASSWORD='Emit-Secret-42'
for script in "$source"/examples/*.hls "$source/tests/win32/trace/failing.hls" "$source/tests/win32/trace/suite.hls"; do
  name=$(basename "$script" .hls)
  cp "$script" "$work/$name.hls"
  secret=()
  [ "$name" != suite ] || secret=(--secret HC_EMIT_PASSWORD)
  if ! (cd "$work" && wine "$bin/hllapi-run.exe" "${secret[@]}" --emit cpp "$name.hls" >"$name.cpp"); then
    fail "$name: --emit cpp did not succeed"
    continue
  fi
  if LC_ALL=C grep -q '[^[:print:][:space:]]' "$work/$name.cpp"; then
    fail "$name: the program is not pure ASCII"
  fi
  if ! "$cxx" -std=c++17 -static -Wall -Wextra -Wshadow -Werror -o "$work/$name.exe" "$work/$name.cpp"; then
    fail "$name: the program does not compile"
    continue
  fi
  (cd "$work" && wine "./$name.exe") | tr -d '\r' >"$work/$name.program.out"
  program=${PIPESTATUS[0]}
  (cd "$work" && wine "$bin/hllapi-run.exe" "${secret[@]}" --library "$library" "$name.hls") | tr -d '\r' \
    >"$work/$name.runner.out"
  runner=${PIPESTATUS[0]}
  # The report lines and the summary; the screen rows the runner prints under a failure are its
  # own, and so are the calls it makes to copy them.
  pattern="^$name\\.hls:[0-9]+: |^[0-9]+ passed, [0-9]+ failed"
  grep -E "$pattern" "$work/$name.runner.out" >"$work/$name.runner.lines"
  grep -E "$pattern" "$work/$name.program.out" >"$work/$name.program.lines"
  if ! diff -u "$work/$name.runner.lines" "$work/$name.program.lines"; then
    fail "$name: the program's report differs from hllapi-run's"
  fi
  [ -s "$work/$name.program.lines" ] || fail "$name: the program printed no report"
  # The samples' own verdicts are the runner's tests' to keep; here both sides must agree.
  [ "$program" = "$runner" ] || fail "$name: the program exited $program, hllapi-run $runner"
  [ "$name" != failing ] || [ "$program" = 1 ] || fail "$name: the program exited $program, not 1"
  [ "$name" != suite ] || [ "$program" = 4 ] || fail "$name: the program exited $program, not 4"
  if grep -l "$HC_EMIT_PASSWORD" "$work/$name.cpp" "$work/$name.program.out" "$work/$name.runner.out"; then
    fail "$name: the secret was printed"
  fi
  echo "$name: $(tail -n 1 "$work/$name.program.lines"), exit $program"
done
[ "$failures" = 0 ] || exit 1
