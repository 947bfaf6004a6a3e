#!/usr/bin/env bash
# orvtool over a directory with one damaged file: peaks --csv and export-andi
# go on past it, name it, and end non-zero; the exported files read back.
set -euo pipefail
ORVTOOL="$1"; EXAMPLES="$2"
WORK="$(mktemp -d)"; trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -p "$WORK/data/site"
cp "$EXAMPLES"/*.PID "$EXAMPLES"/*.ECD "$WORK/data/site/"
printf 'PK\003\004 not an analysis' > "$WORK/data/site/BAD.PID"

status=0
"$ORVTOOL" peaks "$WORK/data" --csv > "$WORK/peaks.csv" 2> "$WORK/peaks.err" || status=$?
[ "$status" -eq 1 ] || fail "peaks exit status $status"
grep -q 'BAD.PID' "$WORK/peaks.err" || { cat "$WORK/peaks.err"; fail "peaks did not name the damaged file"; }
[ "$(wc -l < "$WORK/peaks.csv")" -eq 7 ] || { cat "$WORK/peaks.csv"; fail "peaks rows"; }
sed -n 1p "$WORK/peaks.csv" > "$WORK/header.csv"
grep -qx 'File,Date,Detector,Benzene,Ethylbenzene,PCE,TCE,Toluene,m/p-Xylene,o-Xylene' "$WORK/header.csv" \
  || { head -1 "$WORK/peaks.csv"; fail "peaks header"; }
grep -q 'RUN0002.PID,2026-11-03 10:40:00,PID,7.5' "$WORK/peaks.csv" || { cat "$WORK/peaks.csv"; fail "peaks values"; }

status=0
"$ORVTOOL" export-andi "$WORK/data" --out "$WORK/cdf" > "$WORK/export.out" 2> "$WORK/export.err" || status=$?
[ "$status" -eq 1 ] || fail "export-andi exit status $status"
grep -q 'BAD.PID' "$WORK/export.err" || fail "export-andi did not name the damaged file"
[ "$(ls "$WORK/cdf/site"/*.cdf | wc -l)" -eq 6 ] || { ls -R "$WORK/cdf"; fail "export-andi files"; }
"$ORVTOOL" convert "$WORK/cdf/site/RUN0002-PID.cdf" "$WORK/back.PID"
"$ORVTOOL" report "$WORK/back.PID" > "$WORK/back.txt"
grep -q 'Benzene' "$WORK/back.txt" || fail "the exported analysis lost its peaks"
echo "batch commands checked"
