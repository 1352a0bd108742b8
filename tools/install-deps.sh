#!/usr/bin/env bash
# Installs the Debian 12 packages that the build and the tests need; quick when all are present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libqt6sql6-sqlite qt6-multimedia-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  qt6-qpa-plugins libqt6svg6 libgl-dev libx11-dev
  libsqlite3-dev sqlite3 libarchive-dev libssl-dev libsodium-dev mdbtools-dev gcab
  libgtest-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core fonts-wine fonts-crosextra-carlito fonts-liberation2
  qt6-charts-dev libqt6opengl6-dev poppler-utils
)
# Extra packages a caller may ask for (for example the test-only LibreOffice).
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
