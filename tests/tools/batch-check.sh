#!/usr/bin/env bash
# orvtool over a directory with one damaged file: peaks --csv, export-andi,
# integrate and report go on past it, name it, and end non-zero; the exported
# files read back; on a terminal the commands show their progress.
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
cp "$EXAMPLES"/*.VOC "$WORK/data/"
for command in integrate report; do
  status=0
  "$ORVTOOL" $command "$WORK/data" > "$WORK/$command.out" 2> "$WORK/$command.err" || status=$?
  [ "$status" -eq 1 ] || fail "$command exit status $status"
  [ "$(grep -c BAD.PID "$WORK/$command.err")" -eq 1 ] || { cat "$WORK/$command.err"; fail "$command did not name the damaged file once"; }
  grep -q 'BAD.PID' "$WORK/$command.out" && fail "$command reported the damaged file"
  expected=6; [ $command = report ] && expected=7 # the TVOC record too
  [ "$(grep -c '^File: ' "$WORK/$command.out")" -eq $expected ] || { cat "$WORK/$command.out"; fail "$command reports"; }
done
grep -q "^File: $WORK/data/V0004.VOC\$" "$WORK/report.out" || fail "report did not read the TVOC record"

# Progress on a terminal: "[i/n] name" lines on standard error, none in the output.
if command -v script > /dev/null; then
  script -qec "'$ORVTOOL' report '$WORK/data' > '$WORK/tty.out' 2> /dev/tty" /dev/null > "$WORK/tty.err" || true
  grep -q '\[8/8\] ' "$WORK/tty.err" || { cat -v "$WORK/tty.err"; fail "no progress on a terminal"; }
  grep -q '\[1/' "$WORK/tty.out" && fail "progress reached the output"
  cmp -s "$WORK/tty.out" "$WORK/report.out" || fail "the output differs on a terminal"
fi
echo "batch commands checked"
