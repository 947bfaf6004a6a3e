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
ORVANE_BUILD_TARGETS="Orvsys peregrix-sim orvtool" "$ROOT/scripts/build.sh" "$BUILD"

ORVSYS="$BUILD/bin/Orvsys"
SIM="$BUILD/bin/peregrix-sim"

# The demo run keeps the instrument's log in a data directory of its own.
DATA_DIR="$BUILD/demo-data"
mkdir -p "$DATA_DIR"

# Without a display the program runs on an invisible virtual screen; Ctrl+C
# closes it as the window's close button would (the settings are written).
RUN=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: Orvsys runs on an invisible virtual screen. To see it, run this"
  echo "script on a desktop or through 'ssh -X', or take pictures with:"
  echo "  $ORVSYS --screenshot DIR"
  if command -v xvfb-run >/dev/null; then
    RUN=(xvfb-run -a)
  else
    export QT_QPA_PLATFORM=offscreen
  fi
fi

LINK="${XDG_RUNTIME_DIR:-/tmp}/peregrix-sim-$$"
"$SIM" --link "$LINK" "${SIM_OPTIONS[@]}" &
SIM_PID=$!
trap 'kill $SIM_PID 2>/dev/null || true; rm -f "$LINK"' EXIT
for _ in $(seq 50); do [ -e "$LINK" ] && break; sleep 0.1; done
if [ ! -e "$LINK" ]; then
  echo "run.sh: the simulator did not start (options: ${SIM_OPTIONS[*]:-none})" >&2
  exit 1
fi
echo "Simulator on $LINK; received log entries go to $DATA_DIR"
# --port and --data-dir hold for this run only; the stored settings stay.
"${RUN[@]}" "$ORVSYS" --port "$LINK" --data-dir "$DATA_DIR" "$@"
