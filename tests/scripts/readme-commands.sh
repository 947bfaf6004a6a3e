#!/usr/bin/env bash
# The README's two set-up commands in a fresh clone, in the order a newcomer
# types them: run (here taking pictures instead of opening a window), then
# test. The second must configure and run tests in the folder the first made.
set -euo pipefail
SRC="${1:?source checkout}"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/orvane-readme.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

git clone -q "$SRC" "$WORK/orvane"
cd "$WORK/orvane"

export QT_QPA_PLATFORM=offscreen
./scripts/run.sh -- --screenshot "$WORK/shots" > "$WORK/run.log" 2>&1 || { cat "$WORK/run.log"; exit 1; }
[ -x build/bin/Orvsys ] && [ -x build/bin/orvtool ] && [ -x build/bin/peregrix-sim ] && [ -x build/bin/orvctl ] \
  || { echo "programs not in build/bin"; ls build/bin; exit 1; }
ls "$WORK/shots"/*.png >/dev/null || { echo "run.sh took no pictures"; cat "$WORK/run.log"; exit 1; }

# A subset keeps this quick; the point is that tests are configured and run.
ORVANE_CTEST_ARGS="-L data" ./scripts/test.sh > "$WORK/test.log" 2>&1 || { tail -40 "$WORK/test.log"; exit 1; }
grep -Eq '100% tests passed, 0 tests failed out of [1-9]' "$WORK/test.log" \
  || { echo "test.sh ran no test"; tail -20 "$WORK/test.log"; exit 1; }
echo "run then test: $(grep -E 'tests passed' "$WORK/test.log")"
