#!/usr/bin/env bash
# Starts the built programs as separate processes on a private X server, as a
# user starts them, and drives them from outside with xdotool (key presses on
# the real windows), so that start-up, the event loop and the end are the
# programs' own.
# Usage: program-on-display.sh CHECK ORVSYS ORVCTL PEREGRIX_SIM ORVSETUP ASSAY
#   CHECK: exit-from-menu | startup-box-SIGTERM | startup-box-SIGHUP |
#          startup-box-SIGINT | startup-box-quit | killed | setup-abort
set -euo pipefail
CHECK="$1" ORVSYS="$2" ORVCTL="$3" SIM="$4" ORVSETUP="$5" ASSAY="$6"

WORK="$(mktemp -d)"
chmod 700 "$WORK"
export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" XDG_CONFIG_DIRS="$WORK/system"
export XDG_DATA_HOME="$WORK/share" QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="orvane.*=true"
mkdir -p "$HOME" "$WORK/data"
mkdir -m 700 "$XDG_RUNTIME_DIR"
SETTINGS="$XDG_CONFIG_HOME/Dovetal/Orvane.conf"
XVFB_PID="" SIM_PID="" APP_PID=""
cleanup() {
  for pid in $APP_PID $SIM_PID $XVFB_PID; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "FAIL ($CHECK): $*" >&2
  for log in "$WORK"/*.log; do [ -e "$log" ] && { echo "--- $log:" >&2; tail -n 40 "$log" >&2; }; done
  exit 1
}
# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths="$1"; shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  return 1
}
running() { kill -0 "$APP_PID" 2>/dev/null; }
stopped() { ! running; }
# The exit status of the program once it has ended by itself within 10 s.
ended_with() {
  wait_for 100 stopped || fail "the program still runs"
  local status=0
  wait "$APP_PID" || status=$?
  APP_PID=""
  [ "$status" = "$1" ] || fail "exit status $status, not $1"
}
# The window whose whole title matches the pattern, focused, with the program's events flushed.
focus_window() {
  local id=""
  wait_for 100 sh -c "xdotool search --onlyvisible --name '^$1\$' >/dev/null 2>&1" \
    || fail "no window \"$1\" among: $(for w in $(xdotool search --onlyvisible --name .); do xdotool getwindowname "$w"; done | tr '\n' '|')"
  id="$(xdotool search --onlyvisible --name "^$1\$" | tail -n 1)"
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  sleep 0.3
}

# The private X server, on a display number it picks itself, taken only once
# a client can connect to it; a server that went away at once (its number
# taken by another test's server in the same instant) is started again.
display_answers() { xdotool getdisplaygeometry >/dev/null 2>&1; }
for attempt in 1 2 3; do
  : >"$WORK/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" 2>>"$WORK/xvfb.log" &
  XVFB_PID=$!
  wait_for 100 grep -q . "$WORK/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n 1 "$WORK/display")"
  wait_for 50 display_answers && break
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  [ "$attempt" = 3 ] && fail "no client can connect to Xvfb on $DISPLAY"
done

start_simulator() {
  "$SIM" --link "$WORK/pgx" --verbose >"$WORK/sim.log" 2>&1 &
  SIM_PID=$!
  wait_for 100 test -e "$WORK/pgx" || fail "the simulator made no terminal"
}
# Orvsys as a user starts it, with the port given and any more arguments.
start_program() {
  "$ORVSYS" --port "$@" --data-dir "$WORK/data" >"$WORK/orvsys.log" 2>&1 &
  APP_PID=$!
  SERVICE="Gravik-$1"
  wait_for 200 sh -c "\"$ORVCTL\" list | grep -qxF \"$SERVICE\"" || fail "Orvsys does not serve $SERVICE"
}
# The end of a run writes the settings and removes the program's socket.
ended_cleanly() {
  grep -q '^Port=' "$SETTINGS" 2>/dev/null || fail "the settings were not written back"
  [ -z "$(ls -A "$XDG_RUNTIME_DIR/orvane" 2>/dev/null)" ] || fail "a socket is left: $(ls "$XDG_RUNTIME_DIR/orvane")"
  [ -z "$("$ORVCTL" list)" ] || fail "orvctl still lists a service"
}
# A port that does not exist: the start-up message box stays open.
start_with_startup_box() {
  start_program "$WORK/no-such-port"
  wait_for 100 grep -q "message: Could not open communications port!" "$WORK/orvsys.log" \
    || fail "no start-up message box"
  focus_window Orvane
}

case "$CHECK" in
  exit-from-menu)
    start_simulator
    start_program "$WORK/pgx" "$ASSAY"
    "$ORVCTL" request "$SERVICE" Assay | grep -q '"Toluene"' || fail "the assay on the command line did not open"
    focus_window ".* - Orvane"
    # F1 opens the guide at the page's topic.
    xdotool key F1
    wait_for 100 sh -c "xdotool search --onlyvisible --name '^Orvane Help\$' >/dev/null 2>&1" \
      || fail "F1 opened no help window"
    # File > New asks about the ECD; Yes makes the new assay.
    focus_window ".* - Orvane"
    xdotool key ctrl+n
    focus_window Orvane
    xdotool key y
    wait_for 50 sh -c "! \"$ORVCTL\" request \"$SERVICE\" Assay | grep -q '\"Toluene\"'" \
      || fail "Yes to \"Do you want to include support for the ECD?\" made no new assay"
    # File > Exit from the keyboard: nothing was changed, nothing is asked.
    focus_window ".* - Orvane"
    xdotool key alt+f
    sleep 0.3
    xdotool key x
    ended_with 0
    ended_cleanly
    ;;
  startup-box-SIGTERM | startup-box-SIGHUP | startup-box-SIGINT)
    start_with_startup_box
    kill -s "${CHECK#startup-box-}" "$APP_PID"
    ended_with 0
    ended_cleanly
    ;;
  startup-box-quit)
    start_with_startup_box
    "$ORVCTL" exec "$SERVICE" Quit || fail "exec Quit"
    ended_with 0
    ended_cleanly
    ;;
  killed)
    # A program that cannot clean up leaves its socket; orvctl lists only
    # services that answer.
    start_simulator
    start_program "$WORK/pgx"
    kill -KILL "$APP_PID"
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=""
    [ -n "$(ls -A "$XDG_RUNTIME_DIR/orvane")" ] || fail "no socket left behind to test with"
    [ -z "$("$ORVCTL" list)" ] || fail "orvctl lists a service that does not answer: $("$ORVCTL" list)"
    ;;
  setup-abort)
    # Cancel asks "Abort Orvane setup?": No stays, Yes ends with nothing written.
    "$ORVSETUP" >"$WORK/orvsetup.log" 2>&1 &
    APP_PID=$!
    focus_window "Orvane Setup"
    xdotool key Escape
    wait_for 50 sh -c "[ \$(xdotool search --onlyvisible --name '^Orvane Setup\$' | wc -l) -ge 2 ]" \
      || fail "Cancel asked nothing"
    xdotool key n
    sleep 0.5
    running || fail "No ended the setup"
    focus_window "Orvane Setup"
    xdotool key Escape
    sleep 0.5
    xdotool key y
    ended_with 0
    [ ! -e "$SETTINGS" ] && [ -z "$(ls -A "$WORK/system" 2>/dev/null)" ] || fail "the aborted setup wrote settings"
    ;;
  *)
    echo "unknown check $CHECK" >&2
    exit 2
    ;;
esac
echo "ok: $CHECK"
