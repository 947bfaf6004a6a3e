#!/usr/bin/env bash
# scripts/run.sh ended by its process id (as a desktop session or a service
# manager ends it) takes everything it started with it: the program ends as
# after a logout (settings written, socket removed), then the simulator and
# the virtual screen. The script runs in a copy of the tree whose install and
# build steps only note what they were asked, over the programs already built.
# Usage: run-ends-with-its-children.sh SOURCE_DIR ORVSYS PEREGRIX_SIM ORVCTL
set -euo pipefail
SRC="$1" ORVSYS="$2" SIM="$3" ORVCTL="$4"

WORK="$(mktemp -d)"
chmod 700 "$WORK"
RUN_PID=""
cleanup() {
  [ -n "$RUN_PID" ] && kill -KILL "$RUN_PID" 2>/dev/null || true
  for pid in ${CHILDREN:-}; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  cat "$WORK/run.log" >&2 || true
  exit 1
}
wait_for() {
  local tenths="$1"; shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  return 1
}

ROOT="$WORK/root"
mkdir -p "$ROOT/scripts" "$ROOT/build/bin"
cp "$SRC/scripts/run.sh" "$ROOT/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$ROOT/scripts/install-deps.sh"
printf '#!/bin/sh\necho "$ORVANE_BUILD_TARGETS" >"%s/targets"\n' "$WORK" >"$ROOT/scripts/build.sh"
chmod +x "$ROOT/scripts/"*.sh
ln -s "$ORVSYS" "$ROOT/build/bin/Orvsys"
ln -s "$SIM" "$ROOT/build/bin/peregrix-sim"

export XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" XDG_CONFIG_DIRS="$WORK/system"
export QT_LOGGING_RULES="orvane.*=true"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# No display: run.sh starts its own virtual screen.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u ORVANE_BUILD_DIR \
  bash "$ROOT/scripts/run.sh" >"$WORK/run.log" 2>&1 &
RUN_PID=$!

for t in Orvsys peregrix-sim orvtool orvctl; do
  wait_for 50 grep -qw "$t" "$WORK/targets" 2>/dev/null || fail "run.sh does not build $t"
done
wait_for 200 sh -c "\"$ORVCTL\" list | grep -q '^Gravik-'" || fail "the program did not start"
CHILDREN="$(pgrep -P "$RUN_PID" | tr '\n' ' ')"
[ "$(echo $CHILDREN | wc -w)" -ge 3 ] || fail "expected the program, the simulator and Xvfb, got: $CHILDREN"

kill -TERM "$RUN_PID"
wait_for 100 sh -c "! kill -0 $RUN_PID 2>/dev/null" || fail "run.sh still runs"
RUN_PID=""
for pid in $CHILDREN; do
  wait_for 50 sh -c "! kill -0 $pid 2>/dev/null" || fail "left running: $(ps -o pid=,comm= -p "$pid")"
done
grep -q '^Port=' "$XDG_CONFIG_HOME/Dovetal/Orvane.conf" || fail "the program did not write its settings"
[ -z "$("$ORVCTL" list)" ] || fail "a service is left"
[ -z "$(ls "$XDG_RUNTIME_DIR"/peregrix-sim-* 2>/dev/null)" ] || fail "the simulator's link is left"
echo "ok: run.sh ended with its children"
