#!/usr/bin/env bash
# Installs the dependencies, builds Orvane and runs it against the bundled
# instrument simulator on a pseudo-terminal.
# Usage: scripts/run.sh [--sim "SIMULATOR OPTIONS"] [--] [Orvsys options...]
#   e.g. scripts/run.sh --sim "--log 20 --faults 0x05" -- /SUPERVISOR
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ORVANE_BUILD_DIR:-$ROOT/build}"

SIM_OPTIONS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sim)
      [ $# -ge 2 ] || { echo "run.sh: --sim needs the simulator's options in one argument" >&2; exit 2; }
      read -r -a more <<<"$2"
      SIM_OPTIONS+=("${more[@]}")
      shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done

"$ROOT/scripts/install-deps.sh"
ORVANE_BUILD_TARGETS="Orvsys peregrix-sim orvtool orvctl" "$ROOT/scripts/build.sh" "$BUILD"

ORVSYS="$BUILD/bin/Orvsys"
SIM="$BUILD/bin/peregrix-sim"

# The demo run keeps the instrument's log in a data directory of its own.
DATA_DIR="$BUILD/demo-data"
mkdir -p "$DATA_DIR"

# Everything started here ends with the script, however it ends: the
# program first (it writes its settings and closes the link), then the
# simulator and the virtual screen.
LINK="${XDG_RUNTIME_DIR:-/tmp}/peregrix-sim-$$"
SIM_PID="" XVFB_PID="" APP_PID=""
cleanup() {
  if [ -n "$APP_PID" ]; then
    kill -TERM "$APP_PID" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$APP_PID" 2>/dev/null || true
  fi
  for pid in $SIM_PID $XVFB_PID; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "$LINK"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Without a display the program runs on an invisible virtual screen; Ctrl+C
# or a kill of this script ends it as a logout would (the settings are written).
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: Orvsys runs on an invisible virtual screen. To see it, run this"
  echo "script on a desktop or through 'ssh -X', or take pictures with:"
  echo "  $ORVSYS --screenshot DIR"
  if command -v Xvfb >/dev/null; then
    DISPLAY_FILE="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$DISPLAY_FILE" 2>/dev/null &
    XVFB_PID=$!
    for _ in $(seq 100); do grep -q . "$DISPLAY_FILE" && break; sleep 0.1; done
    if grep -q . "$DISPLAY_FILE"; then
      export DISPLAY=":$(head -n 1 "$DISPLAY_FILE")"
    else
      export QT_QPA_PLATFORM=offscreen
    fi
    rm -f "$DISPLAY_FILE"
  else
    export QT_QPA_PLATFORM=offscreen
  fi
fi

"$SIM" --link "$LINK" "${SIM_OPTIONS[@]}" &
SIM_PID=$!
for _ in $(seq 50); do [ -e "$LINK" ] && break; sleep 0.1; done
if [ ! -e "$LINK" ]; then
  echo "run.sh: the simulator did not start (options: ${SIM_OPTIONS[*]:-none})" >&2
  exit 1
fi
echo "Simulator on $LINK; received log entries go to $DATA_DIR"
# --port and --data-dir hold for this run only; the stored settings stay.
# In the background, so that a signal to this script reaches its trap at once.
"$ORVSYS" --port "$LINK" --data-dir "$DATA_DIR" "$@" &
APP_PID=$!
status=0
wait "$APP_PID" || status=$?
APP_PID=""
exit "$status"
