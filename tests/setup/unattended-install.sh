#!/usr/bin/env bash
# An unattended installation from the build's install tree into a temporary
# prefix, checked file by file, then run from where it was installed.
set -euo pipefail
BUILD="${1:?build folder}"
WORK="$(mktemp -d)"; trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$BUILD" --prefix "$WORK/stage" > "$WORK/install.log" || { cat "$WORK/install.log"; fail "cmake --install"; }
PREFIX="$WORK/opt/Orvane/Program"
DATA="$WORK/field/data/site 7/log"
export XDG_DATA_HOME="$WORK/home/share"
"$WORK/stage/bin/orvsetup" --unattended --prefix "$PREFIX" --data-dir "$DATA" --port /dev/ttyUSB0 \
  --user "Ann Field" --organization "Survey, Inc." > "$WORK/setup.log" 2>&1 || { cat "$WORK/setup.log"; fail "orvsetup"; }

for f in bin/Orvsys bin/orvtool bin/peregrix-sim bin/orvsetup lib/libQuelData.so lib/libQuelIO.so \
         share/doc/orvane/README.md share/orvane/install-tree; do
  [ -e "$PREFIX/$f" ] || fail "$f not installed"
done
[ -d "$DATA" ] || fail "data directory not created"
CONF="$PREFIX/etc/xdg/Dovetal/Orvane.conf"
for kv in "DataDirectory=$DATA" "Port=/dev/ttyUSB0" "Baud=9600" "User=Ann Field" 'Company="Survey, Inc."'; do
  grep -qxF "$kv" "$CONF" || { cat "$CONF"; fail "settings lack $kv"; }
done
! grep -q 'PhoneNumber\|Supervisor' "$CONF" || fail "settings hold values of the older class"
xmllint --noout "$XDG_DATA_HOME/mime/packages/orvane.xml" || fail "MIME XML"
desktop-file-validate "$XDG_DATA_HOME/applications/orvane.desktop" "$XDG_DATA_HOME/applications/orvane-help.desktop" \
  || fail "desktop entries"
grep -qxF "Exec=$PREFIX/bin/Orvsys %f" "$XDG_DATA_HOME/applications/orvane.desktop" || fail "Exec line"

# The installed program runs from its place and reads the settings written there.
QT_QPA_PLATFORM=offscreen "$PREFIX/bin/Orvsys" --help > /dev/null || fail "installed Orvsys --help"
"$PREFIX/bin/orvtool" --help > /dev/null || fail "installed orvtool --help"

# Installing again keeps the data directory and what it holds.
echo kept > "$DATA/A8100100.PID"
"$WORK/stage/bin/orvsetup" --unattended --prefix "$PREFIX" > "$WORK/setup2.log" 2>&1 || { cat "$WORK/setup2.log"; fail "second orvsetup"; }
grep -qxF "DataDirectory=$DATA" "$CONF" || fail "second installation changed the data directory"
[ "$(cat "$DATA/A8100100.PID")" = kept ] || fail "data lost"

# A stage that fails is named and the exit status is not zero.
if "$WORK/stage/bin/orvsetup" --unattended --prefix "$WORK/p2" --source "$WORK" > "$WORK/bad.log" 2>&1; then
  fail "an installation from a tree that is not an install tree succeeded"
fi
grep -q "stopped at the program files stage" "$WORK/bad.log" || { cat "$WORK/bad.log"; fail "failed stage not named"; }

# A name that is not UTF-8 is refused (not installed under another name), and
# nothing is made.
BAD="$WORK/$(printf 'bad\xff')"
set +e
"$WORK/stage/bin/orvsetup" --unattended --prefix "$BAD" > "$WORK/utf8.log" 2>&1
status=$?
set -e
[ "$status" = 2 ] || { cat "$WORK/utf8.log"; fail "a non-UTF-8 prefix: status $status"; }
grep -q 'not a usable directory name' "$WORK/utf8.log" || { cat "$WORK/utf8.log"; fail "non-UTF-8 prefix reason"; }
[ ! -e "$BAD" ] || fail "a non-UTF-8 prefix was created"

# A prefix that cannot be written is named with the reason.
if [ "$(id -u)" = 0 ] && mkdir -p "$WORK/ro" && mount -t tmpfs -o ro,size=64k tmpfs "$WORK/ro" 2>/dev/null; then
  set +e
  "$WORK/stage/bin/orvsetup" --unattended --prefix "$WORK/ro/Orvane" > "$WORK/ro.log" 2>&1
  status=$?
  set -e
  umount "$WORK/ro"
  [ "$status" = 1 ] && grep -q 'Read-only file system' "$WORK/ro.log" || { cat "$WORK/ro.log"; fail "read-only prefix: status $status"; }
fi

# A prefix with blanks and quotes: the menu entry is valid and names the program.
ODD="$WORK/My Apps/it's \$HOME"
"$WORK/stage/bin/orvsetup" --unattended --prefix "$ODD" --data-dir "$WORK/odd data" > "$WORK/odd.log" 2>&1 \
  || { cat "$WORK/odd.log"; fail "orvsetup into a prefix with blanks"; }
desktop-file-validate "$XDG_DATA_HOME/applications/orvane.desktop" || fail "desktop entry of the odd prefix"
grep -qF "Exec=\"$WORK/My Apps/it's \\\\\$HOME/bin/Orvsys\" %f" "$XDG_DATA_HOME/applications/orvane.desktop" \
  || { grep Exec "$XDG_DATA_HOME/applications/orvane.desktop"; fail "Exec line of the odd prefix"; }
[ -x "$ODD/bin/Orvsys" ] || fail "the program is not in the odd prefix"
echo "unattended installation checked"
