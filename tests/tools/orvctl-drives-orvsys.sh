#!/usr/bin/env bash
# Drives a running Orvsys (offscreen) with orvctl against the instrument
# simulator: ask for the status and the test item, poke an assay and read it
# back, start a run and see the simulator start it, then quit the program.
# Usage: orvctl-drives-orvsys.sh ORVSYS ORVCTL PEREGRIX_SIM ASSAY_FILE
set -euo pipefail
ORVSYS="$1" ORVCTL="$2" SIM="$3" ASSAY_FILE="$4"

WORK="$(mktemp -d)"
chmod 700 "$WORK"
export XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" XDG_CONFIG_DIRS="$WORK/system"
export QT_QPA_PLATFORM=offscreen
mkdir -m 700 "$XDG_RUNTIME_DIR"
SIM_PID="" ORV_PID=""
cleanup() {
  [ -n "$ORV_PID" ] && kill "$ORV_PID" 2>/dev/null || true
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- simulator:" >&2; cat "$WORK/sim.log" >&2 || true
  echo "--- Orvsys:" >&2; cat "$WORK/orvsys.log" >&2 || true
  exit 1
}
# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths="$1"; shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  return 1
}

"$SIM" --link "$WORK/pgx" --verbose >"$WORK/sim.log" 2>&1 &
SIM_PID=$!
wait_for 100 test -e "$WORK/pgx" || fail "the simulator made no terminal"

"$ORVSYS" --port "$WORK/pgx" >"$WORK/orvsys.log" 2>&1 &
ORV_PID=$!
SERVICE="Gravik-$WORK/pgx"
wait_for 200 sh -c "\"$ORVCTL\" list | grep -qxF \"$SERVICE\"" || fail "Orvsys does not serve $SERVICE"

# The test item and the status answer; an unknown item is refused with status 1.
[ "$("$ORVCTL" request "$SERVICE" Test)" = '"This is a test string"' ] || fail "request Test"
# One request each, no conversation kept open: the current diagnostics once
# the instrument sends its status.
wait_for 400 sh -c "\"$ORVCTL\" request \"$SERVICE\" PIDStatus | grep -q '^\"Fault\" '" || fail "request PIDStatus"
wait_for 100 sh -c "\"$ORVCTL\" request \"$SERVICE\" ECDStatus | grep -q '^\"Pressure(psi)\" '" || fail "request ECDStatus"
set +e
"$ORVCTL" request "$SERVICE" NoSuchItem >/dev/null 2>"$WORK/err"
status=$?
set -e
[ "$status" = 1 ] && grep -q "no-data" "$WORK/err" || fail "unknown item: status $status"

# Poke an assay in the assay text and read it back.
printf '[Assay Notes]\r\n"Notes" "Poked by the script"\r\n[Assay Info]\r\n"AssayName" "/field/SCRIPT.APP"\r\n"AssayID" 7\r\n"WizardWindow" 1\r\n"RefLibWindow" 20\r\n[Library - PID A]\r\n"ColumnName" "Column A"\r\n"CompoundCount" 1\r\n"Benzene" 1 100 30 1 0 100 3 "Linear" "Closest" 0\r\n' >"$WORK/assay.txt"
"$ORVCTL" poke "$SERVICE" Assay "$WORK/assay.txt" || fail "poke Assay"
"$ORVCTL" request "$SERVICE" Assay >"$WORK/back.txt" || fail "request Assay"
grep -q '"Poked by the script"' "$WORK/back.txt" || fail "the poked notes did not come back"
grep -q '"Benzene"' "$WORK/back.txt" || fail "the poked compound did not come back"

# An assay file is poked as its assay text.
"$ORVCTL" poke "$SERVICE" Assay "$ASSAY_FILE" || fail "poke the assay file"
"$ORVCTL" request "$SERVICE" Assay >"$WORK/back.txt" || fail "request Assay"
grep -q '"Ethylbenzene"' "$WORK/back.txt" && grep -q '"PCE"' "$WORK/back.txt" \
  || fail "the assay file's compounds did not come back"

# Start a run on column B; the simulator starts it.
"$ORVCTL" exec "$SERVICE" Start B || fail "exec Start"
wait_for 100 grep -q "analysis 1 started on column B" "$WORK/sim.log" || fail "the simulator did not start the run"
"$ORVCTL" exec "$SERVICE" Stop || fail "exec Stop"
wait_for 100 grep -q "command 0x84 control 0x40 value 0" "$WORK/sim.log" || fail "the simulator got no stop"

# Quit: the program ends at once and removes its socket.
"$ORVCTL" exec "$SERVICE" Quit || fail "exec Quit"
for _ in $(seq 100); do kill -0 "$ORV_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$ORV_PID" 2>/dev/null && fail "Orvsys still runs after Quit"
wait "$ORV_PID" || fail "Orvsys exit status $?"
ORV_PID=""
[ -z "$("$ORVCTL" list)" ] || fail "a socket is left after Quit"
set +e
"$ORVCTL" request "$SERVICE" Test >/dev/null 2>&1
status=$?
set -e
[ "$status" = 3 ] || fail "request after Quit: status $status, not 3"
echo "orvctl drove Orvsys: status, pokes, start and stop, quit"
