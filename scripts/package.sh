#!/usr/bin/env bash
# Builds the Debian package of Orvane (build/orvane_VERSION_ARCH.deb).
# Usage: scripts/package.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-${ORVANE_BUILD_DIR:-$ROOT/build}}"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh" "$BUILD"
(cd "$BUILD" && cpack -G DEB >/dev/null)
ls "$BUILD"/orvane_*.deb
