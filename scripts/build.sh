#!/usr/bin/env bash
# Configures and builds Orvane. Usage: scripts/build.sh [BUILD_DIR] [cmake options...]
# ORVANE_BUILD_TARGETS="a b" builds only those targets.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
shift || true
# Paths relative to the checkout in ccache's keys, so that another clone of
# the same sources (a CI run, the fresh-clone test) reuses the compiled objects.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja "$@" >/dev/null
TARGETS=()
for t in ${ORVANE_BUILD_TARGETS:-}; do TARGETS+=(--target "$t"); done
cmake --build "$BUILD" -j "${ORVANE_JOBS:-$(nproc)}" "${TARGETS[@]}"
