#!/usr/bin/env bash
# Orvsys --screenshot leaves the user's settings as they were: no file made,
# an existing one unchanged.
set -euo pipefail
ORVSYS="$1"
WORK="$(mktemp -d)"; trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" QT_QPA_PLATFORM=offscreen
"$ORVSYS" --screenshot "$WORK/shots" > "$WORK/run.log" 2>&1 || { cat "$WORK/run.log"; exit 1; }
[ ! -e "$WORK/config/Dovetal/Orvane.conf" ] || { cat "$WORK/config/Dovetal/Orvane.conf"; echo "FAIL: pictures wrote settings"; exit 1; }
mkdir -p "$WORK/config/Dovetal"
printf '[RealTimeView]\nGraphView=ECD\n' > "$WORK/config/Dovetal/Orvane.conf"
cp "$WORK/config/Dovetal/Orvane.conf" "$WORK/before.conf"
"$ORVSYS" --screenshot "$WORK/shots2" > "$WORK/run2.log" 2>&1 || { cat "$WORK/run2.log"; exit 1; }
cmp "$WORK/before.conf" "$WORK/config/Dovetal/Orvane.conf" || { echo "FAIL: pictures changed the settings"; exit 1; }
echo "screenshots leave the settings alone"
