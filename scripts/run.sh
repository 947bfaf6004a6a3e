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
if [ -x "$ORVSYS" ] && [ -x "$SIM" ]; then
  LINK="${XDG_RUNTIME_DIR:-/tmp}/peregrix-sim-$$"
  "$SIM" --link "$LINK" &
  SIM_PID=$!
  trap 'kill $SIM_PID 2>/dev/null || true; rm -f "$LINK"' EXIT
  for _ in $(seq 50); do [ -e "$LINK" ] && break; sleep 0.1; done
  "$ORVSYS" "/COM" "$@" --port "$LINK"
elif [ -x "$ORVSYS" ]; then
  "$ORVSYS" "$@"
elif [ -x "$BUILD/tools/orvtool" ]; then
  echo "The program is not built yet; the command-line tool is:"
  "$BUILD/tools/orvtool" --help
else
  echo "Built libraries:"
  find "$BUILD" -maxdepth 3 -name '*.so' -printf '  %P\n'
fi
