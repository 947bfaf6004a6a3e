#!/usr/bin/env bash
# Installs the dependencies, builds Orvane and runs it against the bundled
# instrument simulator on a pseudo-terminal.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ORVANE_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh" "$BUILD" -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCHMARKS=OFF

ORVSYS="$BUILD/app/Orvsys"
SIM="$BUILD/tools/peregrix-sim"

# Without a display the program runs on a virtual screen; Ctrl+C closes it
# as the window's close button would (the settings are written).
RUN=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  if command -v xvfb-run >/dev/null; then
    echo "No display: Orvsys runs on a virtual screen (Ctrl+C ends it)."
    RUN=(xvfb-run -a)
  else
    export QT_QPA_PLATFORM=offscreen
  fi
fi

if [ -x "$ORVSYS" ] && [ -x "$SIM" ]; then
  LINK="${XDG_RUNTIME_DIR:-/tmp}/peregrix-sim-$$"
  "$SIM" --link "$LINK" &
  SIM_PID=$!
  trap 'kill $SIM_PID 2>/dev/null || true; rm -f "$LINK"' EXIT
  for _ in $(seq 50); do [ -e "$LINK" ] && break; sleep 0.1; done
  # --port: the simulator's pseudo-terminal for this run; the stored port stays.
  "${RUN[@]}" "$ORVSYS" --port "$LINK" "$@"
elif [ -x "$ORVSYS" ]; then
  "${RUN[@]}" "$ORVSYS" "$@"
elif [ -x "$BUILD/tools/orvtool" ]; then
  echo "The program is not built yet; the command-line tool is:"
  "$BUILD/tools/orvtool" --help
else
  echo "Built libraries:"
  find "$BUILD" -maxdepth 3 -name '*.so' -printf '  %P\n'
fi
