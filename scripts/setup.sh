#!/usr/bin/env bash
# Installs the Debian 12 packages that Brellix needs, only those missing; nothing
# comes from anywhere but apt.
#
#   scripts/setup.sh           building and running the program (scripts/run.sh)
#   scripts/setup.sh --windows building the program for Windows and its zip and
#                              installer (scripts/build-windows.sh): that, mingw-w64,
#                              NSIS, and Qt built for Windows once
#                              (scripts/windows-qt.sh, into ~/.cache/brellix/)
#   scripts/setup.sh --tests   all of that, and what the tests need (scripts/test.sh):
#                              GoogleTest, X and Wayland desktops, portals, clang, wine
set -euo pipefail

# Building the program, and what it loads at run time without linking it. The
# English catalogue is built with Qt's translation tools; Qt's own Japanese
# catalogue names the text boxes' context menus in Japanese where it is installed.
# The sidetone plays through the user's sound server with PulseAudio's client
# library (libpulse-dev), which PipeWire's server answers too.
run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libqt6svg6 qt6-qpa-plugins qt6-wayland
  libx11-dev libxtst-dev libxi-dev
  libwayland-dev libwayland-bin libxkbcommon-dev
  libpulse-dev
  fonts-ipafont-gothic
)

# The tests: GoogleTest, the fuzzing compiler, private X desktops with a target
# terminal and a tray, the installed-program checks, and the Wayland desktops
# (sway with grim for screenshots, kwin, GNOME) with their portals, the
# input methods with Mozc under a GTK window, and LibreOffice Writer in its
# GTK windows with xclip to read its text (Writer takes keys its own way: a
# BackSpace is applied after the characters that follow it closely). openbox:
# a window manager that drops a hidden window's states, as the passing note's
# test needs.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xterm xdotool x11-xkb-utils x11-utils imagemagick trayer libxkbfile-dev openbox
  locales desktop-file-utils appstream dpkg-dev file dbus-daemon libglib2.0-bin
  sway foot wtype grim chromium
  kwin-wayland xdg-desktop-portal xdg-desktop-portal-kde qtwayland5
  gnome-shell xdg-desktop-portal-gnome at-spi2-core python3-gi gir1.2-atspi-2.0
  pulseaudio  # a sound server of the sound tests' own, with a null sink
  fcitx5 fcitx5-mozc fcitx5-frontend-gtk3 ibus ibus-mozc ibus-gtk3 mozc-server gir1.2-gtk-3.0
  libreoffice-writer libreoffice-gtk3 xclip
)

# The Windows build: the mingw-w64 cross compiler (the posix-threads one: gcc
# 12's win32-threads one has no std::mutex), what building Qt for Windows from
# Debian's source package needs (apt-get source unpacks with dpkg-source; Qt 6.4
# runs its perl header script), and NSIS for the per-user installer.
windows_packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools
  dpkg-dev perl xz-utils
  nsis
)
# The Windows tests run what the Windows build makes under wine. wine64's pulse
# driver (winepulse.drv, in libwine) plays the Windows tone player's tests to a
# sound server of their own; pulseaudio-utils' pacat and parec keep that
# server's sink running and record its monitor.
windows_test_packages=(wine wine64 pulseaudio pulseaudio-utils)

packages=("${run_packages[@]}")
case "${1:-}" in
  "") ;;
  --windows) packages+=("${windows_packages[@]}") ;;
  --tests) packages+=("${test_packages[@]}" "${windows_packages[@]}" "${windows_test_packages[@]}") ;;
  *) echo "usage: $0 [--windows | --tests]" >&2; exit 2 ;;
esac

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
if [ "${1:-}" = --tests ] && ! locale -a 2>/dev/null | grep -qi '^C\.utf-\?8$'; then
  echo "warning: no C.UTF-8 locale found" >&2
fi

# Qt for Windows, built once into its cache folder (about 10 minutes of a
# machine's cores the first time; nothing later).
if [ "${1:-}" = --tests ] || [ "${1:-}" = --windows ]; then
  bash "$(dirname "$0")/windows-qt.sh" >/dev/null
fi
