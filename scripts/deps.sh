#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tervalo need.
# Idempotent and quiet when everything is already present. Arguments name further packages.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libxkbcommon-x11-0 libxcb-cursor0
  libnotify-bin
  ca-certificates nlohmann-json3-dev
  libgtest-dev libbenchmark-dev
  fonts-dejavu-core fonts-noto-color-emoji fonts-noto-core
  python3 openssl
  xvfb xdotool x11-utils x11-xserver-utils imagemagick
  desktop-file-utils librsvg2-bin
  faketime
  libcsv-dev libgeonames-dev libboost1.81-dev libboost-url1.81-dev
  libhowardhinnant-date-dev libssl-dev python3-prometheus-client
  libicu-dev libsodium-dev libgit2-dev git
  libqrencode-dev zbar-tools python3-fonttools python3-brotli
  libzip-dev libexpat1-dev python3-openpyxl
  clang libclang-rt-14-dev
  chromium chromium-driver python3-selenium python3-icalendar nginx
  ccache
  debhelper dpkg-dev fakeroot lintian appstream systemd man-db
)
# Further packages a caller needs (the benchmarks: python3-tk, libbenchmark-dev, wrk, nginx, nodejs).
PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
