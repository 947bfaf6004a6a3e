#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one of them for a while.
# Usage: scripts/fuzz.sh TARGET [SECONDS]    (TARGET e.g. fuzz_archive)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
TARGET="${1:?fuzz target name, e.g. fuzz_archive}"
SECONDS_TO_RUN="${2:-600}"
BUILD="${ORVANE_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
CXX=clang++ CC=clang cmake -S "$ROOT" -B "$BUILD" -G Ninja -DORVANE_FUZZ=ON -DORVANE_BUILD_GUI=OFF \
  -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target "$TARGET" -j "$(nproc)"
CORPUS_NAME="${TARGET#fuzz_}"
WORK="$BUILD/corpus-$CORPUS_NAME"
mkdir -p "$WORK" "$BUILD/findings"
cp -n "$ROOT/fuzz/corpus/$CORPUS_NAME/"* "$WORK/" 2>/dev/null || true
"$BUILD/fuzz/$TARGET" -max_total_time="$SECONDS_TO_RUN" -print_final_stats=1 \
  -artifact_prefix="$BUILD/findings/" "$WORK"
