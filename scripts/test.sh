#!/usr/bin/env bash
# Installs the dependencies, builds Orvane and runs every test.
# Usage: scripts/test.sh [cmake options...]   (build folder: $ORVANE_BUILD_DIR or build/)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ORVANE_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/install-deps.sh"
# Tests are switched on whatever the folder was configured with before.
"$ROOT/scripts/build.sh" "$BUILD" -DORVANE_BUILD_TESTS=ON "$@"
cd "$BUILD"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# A run in which no test ran is a failure, not a pass.
ctest --output-on-failure --no-tests=error -j "${ORVANE_JOBS:-$(nproc)}" --timeout 300 ${ORVANE_CTEST_ARGS:-}
