#!/usr/bin/env bash
# Regenerates the example files in examples/ with the project's generator.
# Usage: scripts/make-examples.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-${ORVANE_BUILD_DIR:-$ROOT/build}}"
ORVANE_BUILD_TARGETS="orvane-make-examples" "$ROOT/scripts/build.sh" "$BUILD"
"$BUILD/bin/orvane-make-examples" "$ROOT/examples"
ls -l "$ROOT/examples"
