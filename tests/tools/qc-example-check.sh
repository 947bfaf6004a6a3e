#!/usr/bin/env bash
# orvtool qc on the generator's QC folder: roles, MDL from replicates, every
# kind of check, the qualifiers, the limits saved into the assay (and not
# sent to the instrument), exit codes.
set -euo pipefail
GEN="$1"; ORVTOOL="$2"
WORK="$(mktemp -d)"; trap 'rm -rf "$WORK"' EXIT
fail() { echo "$1"; [ -n "${out:-}" ] && echo "$out"; exit 1; }
expect() { grep -qF -- "$1" <<<"$out" || fail "missing: $1"; }
absent() { ! grep -qF -- "$1" <<<"$out" || fail "unexpected: $1"; }

mkdir "$WORK/a" "$WORK/b"
"$GEN" "$WORK/a"; "$GEN" "$WORK/b"
diff -r "$WORK/a" "$WORK/b" > /dev/null || fail "the generator wrote different bytes twice"
D="$WORK/a"
grep -qa "Quality Control" "$D/QC.APP" && fail "a new assay has a quality-control block"
"$ORVTOOL" send-assay "$D/QC.APP" --dump "$WORK/sent-before" > /dev/null
cp "$D/QC.APP" "$WORK/QC-before.APP"

MDL="$(cd "$D" && ls mdl/*.PID | paste -sd,)"
set +e
out="$(cd "$D" && "$ORVTOOL" qc . --assay QC.APP --role QC0001.PID=check --role QC0003.PID=blank \
  --role QC0005.PID=duplicate:QC0004.PID --role QC0008.PID=check --mdl "$MDL" --save-limits)"
rc=$?
set -e
[ "$rc" = 1 ] || fail "exit status $rc with failing checks"
expect "PID A Ethylbenzene: quadratic, 3 levels"
expect "PID A Benzene: MDL 0.2466 ppm from 7 replicates"
expect "t 3.143"
expect "Check standard QC0001.PID: FAIL (%D within +-20 %)"
expect "%D +25.01  FAIL"
expect "Check standard QC0008.PID: pass"
expect "Blank QC0003.PID: FAIL"
expect "Duplicate QC0005.PID of QC0004.PID: pass"
expect "Second column QC0006.PID with QC0007.PID: FAIL (RPD <= 40 %)"
expect "Toluene          20 / 9.013 ppm  RPD 75.73 %  FAIL, reported 9.013"
grep -A3 "QC0004.PID (Sample)" <<<"$out" | grep -q "Toluene .*B,CHK" || fail "no B,CHK on QC0004 toluene"
grep -A3 "QC0009.PID (Sample)" <<<"$out" | grep -q "Benzene          < 0.7398   U" || fail "no U on QC0009 benzene"
expect "PID A Toluene: 2 checks, mean 112.5"
expect "QC: FAIL (3 failed)"
[ "$(grep -c '^"Role"' "$D/ROLES.QC")" = 4 ] || fail "roles not saved"
grep -qa "\[Quality Control\]" "$D/QC.APP" || fail "limits not saved into the assay"
perl -0777 -pe 's/\[Quality Control\]\r\n(?:"[^\r\n]*\r\n)*//' "$D/QC.APP" | cmp -s - "$WORK/QC-before.APP" \
  || fail "saving the limits changed more than the quality-control block"

# Saved limits and roles are used without the options; at 30 % the check passes.
set +e
out="$("$ORVTOOL" qc "$D" --assay "$D/QC.APP" --limit check=30)"
rc=$?
set -e
[ "$rc" = 1 ] || fail "exit status $rc (the second-column pair and the blank still fail)"
expect "PID A Benzene: MDL 0.2466 ppm from 7 replicates"
expect "Check standard QC0001.PID: pass (%D within +-30 %)"
expect "QC: FAIL (2 failed)"
grep -A3 "QC0002.PID (Sample)" <<<"$out" | grep -q "CHK" && fail "CHK after a passing check"

# Nothing new goes to the instrument.
"$ORVTOOL" send-assay "$D/QC.APP" --dump "$WORK/sent-after" > /dev/null
diff -r "$WORK/sent-before" "$WORK/sent-after" > /dev/null || fail "the limits changed what is sent"

# A folder whose checks pass exits 0.
mkdir "$WORK/clean"; cp "$D/QC0008.PID" "$D/QC0009.PID" "$WORK/clean/"
out="$("$ORVTOOL" qc "$WORK/clean" --assay "$D/QC.APP" --role QC0008.PID=check)" || fail "exit status $? when all pass"
expect "QC: pass"

# Wrong command lines change nothing.
for args in "" "--role ../x=blank $D" "--role QC0001.PID=bogus $D" "--role QC0001.PID=duplicate $D" \
    "--limit check=abc $D" "--limit speed=3 $D" "$D --save-limits"; do
  set +e; "$ORVTOOL" qc $args > /dev/null 2>&1; rc=$?; set -e
  [ "$rc" = 2 ] || fail "exit status $rc for: qc $args"
done
[ "$(grep -c '^"Role"' "$D/ROLES.QC")" = 4 ] || fail "a refused command line changed the roles"
echo "qc example: checks, qualifiers, MDL and saved limits as expected"
