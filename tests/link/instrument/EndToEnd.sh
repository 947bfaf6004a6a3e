#!/usr/bin/env bash
# End to end as a user runs it (scripts/run.sh): the simulator with a log of 20
# GC entries (and 4 TVOC entries), the program off screen on its terminal in a
# fresh data directory; the program downloads the log into the data
# directory, and orvtool reads every file it stored.
# Usage: EndToEnd.sh ORVSYS PEREGRIX_SIM ORVTOOL
set -euo pipefail
ORVSYS="$1"
SIM="$2"
ORVTOOL="$3"

WORK="$(mktemp -d)"
SIM_PID=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/data" "$WORK/config"
export XDG_CONFIG_HOME="$WORK/config"
export QT_QPA_PLATFORM=offscreen

"$SIM" --link "$WORK/peregrix" --log 20 --log-seconds 60 --status-ms 500 >"$WORK/sim.log" 2>&1 &
SIM_PID=$!
for _ in $(seq 100); do [ -e "$WORK/peregrix" ] && break; sleep 0.1; done
[ -e "$WORK/peregrix" ] || { echo "the simulator made no terminal"; cat "$WORK/sim.log"; exit 1; }

# The data directory is the directory the program starts in (none is stored).
(cd "$WORK/data" && exec "$ORVSYS" --port "$WORK/peregrix") >"$WORK/app.log" 2>&1 &
APP_PID=$!

ENTRIES="$WORK/data/PGX-10417"
count() { find "$ENTRIES" -maxdepth 1 -type f 2>/dev/null | wc -l; }
for _ in $(seq 1200); do
  [ "$(count)" -ge 24 ] && break
  kill -0 "$APP_PID" 2>/dev/null || { echo "the program ended early"; cat "$WORK/app.log"; exit 1; }
  sleep 0.1
done
# Let a last write finish, then close the program as the window manager would.
sleep 0.5
kill -TERM "$APP_PID"
for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$APP_PID" 2>/dev/null; then echo "the program did not close"; exit 1; fi
wait "$APP_PID" || true
APP_PID=""

found="$(count)"
echo "stored entries: $found"
ls "$ENTRIES"
[ "$found" -eq 24 ] || { echo "expected 24 entries"; cat "$WORK/app.log" "$WORK/sim.log"; exit 1; }
[ "$(find "$ENTRIES" -maxdepth 1 -name '*.VOC' | wc -l)" -eq 4 ] || { echo "expected 4 TVOC entries"; exit 1; }
# Nothing outside the instrument's directory (the record of each analysis's
# arrival is kept beside it).
[ "$(find "$WORK/data" -type f -not -path "$ENTRIES/.history/*" | wc -l)" -eq 24 ] || { echo "files outside $ENTRIES"; find "$WORK/data"; exit 1; }
# Every analysis arrived with its digest recorded, and none was changed since.
"$ORVTOOL" verify "$ENTRIES" | tail -1
"$ORVTOOL" verify "$ENTRIES" | grep -q " 0 changed outside Orvane or damaged, 0 not recorded" || { echo "arrivals not recorded"; exit 1; }

failed=0
for file in "$ENTRIES"/*; do
  if ! "$ORVTOOL" report "$file" >"$WORK/report.txt" 2>&1; then
    echo "orvtool cannot read $file"; cat "$WORK/report.txt"; failed=1
  elif ! grep -q "PGX-10417" "$WORK/report.txt"; then
    echo "no serial number in the report of $file"; cat "$WORK/report.txt"; failed=1
  fi
done
exit $failed
