#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Brellix need.
# Only what is missing is installed; nothing comes from anywhere but apt.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-qpa-plugins
  libx11-dev libxtst-dev libxi-dev libxkbfile-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xterm xdotool x11-xkb-utils x11-utils imagemagick trayer
  fonts-ipafont-gothic locales
  desktop-file-utils appstream dpkg-dev file dbus-daemon libglib2.0-bin
  libwayland-dev libwayland-bin libxkbcommon-dev sway foot wtype
  qt6-wayland kwin-wayland xdg-desktop-portal xdg-desktop-portal-kde qtwayland5
  gnome-shell xdg-desktop-portal-gnome at-spi2-core python3-gi gir1.2-atspi-2.0
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The end-to-end tests run xterm in a UTF-8 locale.
if ! locale -a 2>/dev/null | grep -qi '^C\.utf-\?8$'; then
  echo "warning: no C.UTF-8 locale found" >&2
fi
