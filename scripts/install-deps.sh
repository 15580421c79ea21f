#!/usr/bin/env bash
# Installs what building and testing Wandeltag needs on Debian 12, only what is missing.
# With package names as arguments, installs those instead (the Windows test script's list).
set -euo pipefail

packages=("$@")
[ "$#" -gt 0 ] || packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n qt6-l10n-tools libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libboost1.81-dev
  xdg-utils fonts-dejavu-core locales
  dpkg-dev file lintian desktop-file-utils appstream librsvg2-bin groff-base man-db bash-completion
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
