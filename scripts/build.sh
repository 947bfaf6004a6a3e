#!/usr/bin/env bash
# Configures and builds Orvane. Usage: scripts/build.sh [BUILD_DIR] [cmake options...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
shift || true
cmake -S "$ROOT" -B "$BUILD" -G Ninja "$@" >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
