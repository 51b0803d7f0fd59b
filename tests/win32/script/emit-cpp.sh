#!/usr/bin/env bash
# Programs emitted by hllapi-run --emit cpp from the sample scripts, from one that fails, from
# a suite's (a secret, required, teardown) and from a table of judging cases: each is compiled
# with the build's MinGW, run under Wine on the simulated session beside hllapi-run on the same
# script, and must print the same report lines and summary and exit with the same status (1 for
# the failing one and the judging table, 4 for the suite's); the judging table does the same on
# a library that writes past its buffer and on one that fills it with high bytes. The secret is
# in neither the program nor any output.
# Usage: emit-cpp.sh BUILD_DIR SOURCE_DIR CXX
set -uo pipefail
build=$1 source=$2 cxx=$3
bin=$build/bin
work=$build/tests/script_emit_cpp
rm -rf "$work"
mkdir -p "$work"
cp "$bin/whllapi.dll" "$work/" || exit 1
library=$(winepath -w "$work/whllapi.dll")
misbehaving=$(winepath -w "$build/fixtures/misbehaving/whllapi.dll")
failures=0
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}

# both NAME LIBRARY [LABEL]: runs NAME.exe and hllapi-run on NAME.hls with LIBRARY, which the
# program finds itself (beside it) unless a LABEL names the library's case; their report lines
# and summaries must agree, and so must their exit statuses (left in $program and $runner).
both() {
  local name=$1 library=$2 label=${3:+ with $3} out=$work/$1${3:+.$3} named=()
  [ -z "${3:-}" ] || named=("$library")
  (cd "$work" && wine "./$name.exe" "${named[@]}") | tr -d '\r' >"$out.program.out"
  program=${PIPESTATUS[0]}
  (cd "$work" && wine "$bin/hllapi-run.exe" "${secret[@]}" --library "$library" "$name.hls") | tr -d '\r' \
    >"$out.runner.out"
  runner=${PIPESTATUS[0]}
  # The report lines and the summary; the screen rows the runner prints under a failure are its
  # own, and so are the calls it makes to copy them.
  local pattern="^$name\\.hls:[0-9]+: |^[0-9]+ passed, [0-9]+ failed"
  grep -E "$pattern" "$out.runner.out" >"$out.runner.lines"
  grep -E "$pattern" "$out.program.out" >"$out.program.lines"
  if ! diff -u "$out.runner.lines" "$out.program.lines"; then
    fail "$name$label: the program's report differs from hllapi-run's"
  fi
  if [ ! -s "$out.program.lines" ]; then
    fail "$name$label: the program printed no report"
    return 1
  fi
  # The samples' own verdicts are the runner's tests' to keep; here both sides must agree.
  [ "$program" = "$runner" ] || fail "$name$label: the program exited $program, hllapi-run $runner"
  echo "$name$label: $(tail -n 1 "$out.program.lines"), exit $program"
}
export HC_EMIT_PASSWORD='Emit-Secret-42'
export HC_EMIT_PREFIX='Emit-Secret'
for script in "$source"/examples/*.hls "$source"/tests/win32/script/{failing,suite,judging}.hls; do
  name=$(basename "$script" .hls)
  cp "$script" "$work/$name.hls"
  secret=()
  [ "$name" != suite ] || secret=(--secret HC_EMIT_PASSWORD)
  [ "$name" != judging ] || secret=(--secret HC_EMIT_PREFIX --secret HC_EMIT_PASSWORD)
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
  both "$name" "$library" || continue
  [ "$name" != failing ] || [ "$program" = 1 ] || fail "$name: the program exited $program, not 1"
  [ "$name" != judging ] || [ "$program" = 1 ] || fail "$name: the program exited $program, not 1"
  [ "$name" != suite ] || [ "$program" = 4 ] || fail "$name: the program exited $program, not 4"
  if [ "$name" = judging ]; then
    for misbehave in "overrun=5;on=5" "overrun=8192;on=5" "fill=high;on=5"; do
      HC_MISBEHAVE=$misbehave both "$name" "$misbehaving" "$misbehave" || continue
      [ "$program" = 1 ] || fail "$name with $misbehave: the program exited $program, not 1"
    done
  fi
  if grep -l "$HC_EMIT_PASSWORD" "$work/$name.cpp" "$work/$name.program.out" "$work/$name.runner.out"; then
    fail "$name: the secret was printed"
  fi
done
[ "$failures" = 0 ] || exit 1
