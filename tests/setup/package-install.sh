#!/usr/bin/env bash
# The Debian package, when it has been built (scripts/package.sh): installed
# with apt, run from the installed path, its file types asked of the system,
# and removed again. Needs root; skipped (77) otherwise.
set -euo pipefail
BUILD="$(cd "${1:?build folder}" && pwd)"
DEB="$(ls "$BUILD"/orvane_*.deb 2>/dev/null | head -1 || true)"
[ -n "$DEB" ] || { echo "no package built (scripts/package.sh builds it): skipped"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "installing a package needs root: skipped"; exit 77; }
WORK="$(mktemp -d)"; trap 'rm -rf "$WORK"; dpkg -s orvane >/dev/null 2>&1 && apt-get purge -y -qq orvane >/dev/null 2>&1 || true' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$DEB" > "$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log"; fail "apt-get install"; }
QT_QPA_PLATFORM=offscreen /usr/bin/Orvsys --help > /dev/null || fail "/usr/bin/Orvsys --help"
[ -f /usr/share/mime/packages/orvane.xml ] || fail "MIME types not installed"
[ -f /usr/share/applications/orvane.desktop ] || fail "desktop entry not installed"

cp "$(dirname "$0")/../../examples/RUN0001.PID" "$WORK/run.pid"
cp "$(dirname "$0")/../../examples/BTEX.APP" "$WORK/assay.app"
printf '2026-11-03 09:15:00 pump started\n' > "$WORK/pump.log"
type_of() { XDG_CURRENT_DESKTOP= xdg-mime query filetype "$1" 2>/dev/null | cut -d';' -f1; }
[ "$(type_of "$WORK/run.pid")" = application/x-orvane-pid-analysis ] || fail "analysis file: $(type_of "$WORK/run.pid")"
[ "$(type_of "$WORK/assay.app")" = application/x-orvane-assay ] || fail "assay file: $(type_of "$WORK/assay.app")"
case "$(type_of "$WORK/pump.log")" in application/x-orvane-*) fail "a foreign .log is claimed" ;; esac

apt-get purge -y -qq orvane > "$WORK/remove.log" 2>&1 || { cat "$WORK/remove.log"; fail "apt-get purge"; }
! dpkg -s orvane > /dev/null 2>&1 || fail "package still known to dpkg after removal"
[ ! -e /usr/bin/Orvsys ] || fail "program left after removal"
[ ! -e /usr/share/mime/packages/orvane.xml ] || fail "MIME types left after removal"
echo "package installed, checked and removed"
