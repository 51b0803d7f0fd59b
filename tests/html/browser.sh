#!/usr/bin/env bash
# hllapi-run's --html page of a run that passes, fails, crashes and skips, on the simulated
# session with attribute bytes on and a secret on the screen, and on its 27 x 132 session, opened in the system's Chromium (tests/html/page.mjs). The
# runner runs under Wine on the Linux side, where node and Chromium are.
# Usage: browser.sh <win32 build folder> [SCREENSHOT.png]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
shot=${2:-}
work=$build/tests/html_report
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
[ -d "$here/node_modules/playwright-core" ] || { echo "browser: run scripts/setup first (npm ci in tests/html)" >&2; exit 1; }

cat >logon.hls <<'HLS'
# the welcome screen of the simulated session, with its fields
connect A                     -> rc 0
setparams "ATTRB"             -> rc 0
copystring "${PW}" at 1861    -> rc 0
copyps                        -> rc 0 has "Welcome"
copyps                        -> rc 0 at 323 "Userid :"
querycursor                   -> length 656
call 900 data "av"
disconnect                    -> rc 0
HLS
cat >wide.hls <<'HLS'
# the widest of the standard screens
connect D                     -> rc 0
copyps                        -> has "NOT ON THIS SCREEN"
HLS
library=$(winepath -w "$build/fixtures/hostile/whllapi.dll")
# A secret typed onto the screen: the page shows *** in its place.
PW=hunter2 timeout 120 wine "$build/bin/hllapi-run.exe" --library "$library" --secret PW --show-screen --html report.html \
  logon.hls wide.hls >out.txt 2>err.txt
status=$?
summary=$(tr -d '\r' <out.txt | tail -n 1)
if [ "$status" != 1 ] || [ ! -f report.html ]; then
  echo "browser: exit status $status, report.html $( [ -f report.html ] && echo there || echo missing)" >&2
  cat out.txt err.txt >&2
  exit 1
fi
args=(report.html "$summary")
[ -n "$shot" ] && args+=("$shot")
timeout 120 node "$here/page.mjs" "${args[@]}"
