#!/usr/bin/env bash
# Installs, with apt-get, every Debian package the program and its tests need.
# Idempotent: packages already present are skipped, so a second run takes seconds.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config git python3 lld
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-serialport-dev
  qt6-charts-dev libqt6opengl6-dev qt6-svg-dev qt6-image-formats-plugins
  libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3 zlib1g-dev libjpeg-dev libpcre2-dev libgif-dev
  libxlsxwriter-dev libhunspell-dev hunspell-en-us qtkeychain-qt6-dev
  libusb-1.0-0-dev libudev-dev libchm-dev libssl-dev fp-utils
  xvfb xauth x11-apps imagemagick socat libmodbus-dev python3-pymodbus
  poppler-utils xdg-utils fonts-liberation fonts-dejavu-core dbus-daemon
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
