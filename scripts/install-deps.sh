#!/usr/bin/env bash
# Installs everything Orvane needs to build, run and test on Debian 12.
# Calls apt only when a package is missing. Without root and without sudo it
# names the missing packages and how to install them, and goes on when none are.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  libx11-dev
  poppler-utils fonts-dejavu-core
  libnetcdf-dev netcdf-bin
  libcurl4-openssl-dev libsecret-1-dev libgps-dev gpsd python3-aiosmtpd openssl
  libsqlite3-dev libpq-dev nettle-dev postgresql
  dpkg-dev file desktop-file-utils libxml2-utils shared-mime-info xdg-utils libfile-mimeinfo-perl
  locales xvfb xauth xdotool
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

need_locale=0
locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' || need_locale=1

if [ "${#missing[@]}" -eq 0 ] && [ "$need_locale" -eq 0 ]; then
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=(sudo)
  else
    if [ "${#missing[@]}" -gt 0 ]; then
      echo "Missing Debian packages: ${missing[*]}" >&2
      echo "Install them as root with:" >&2
      echo "  apt-get install ${missing[*]}" >&2
      exit 1
    fi
    echo "Note: the de_DE.UTF-8 locale is missing; the decimal-comma tests skip without it." >&2
    exit 0
  fi
fi

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A decimal-comma locale for the locale-independence tests.
if [ "$need_locale" -eq 1 ] && [ -f /etc/locale.gen ]; then
  "${SUDO[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${SUDO[@]}" tee -a /etc/locale.gen >/dev/null
  "${SUDO[@]}" locale-gen >/dev/null
fi
