#!/usr/bin/env bash
# Builds Brellix for 64-bit Windows on Debian 12, without its tests, and packs it:
#
#   scripts/build-windows.sh
#
# It installs what is missing (scripts/setup.sh --windows: mingw-w64, NSIS, and
# Qt for Windows, built once into ~/.cache/brellix/, about ten minutes of four
# cores the first time) and leaves, under build-windows/:
#   bin/brellix.exe                      one file that needs only Windows' own
#                                        libraries, with its debugging information,
#                                        the help files beside it
#   brellix-<version>-win64.zip          the portable copy: brellix.exe stripped,
#                                        the help files and a readme
#   brellix-<version>-win64-setup.exe    the per-user installer (no administrator rights)
# BRELLIX_JOBS caps the build's jobs (6 at most by default).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --windows
jobs=${BRELLIX_JOBS:-$(nproc)}
(( jobs > 6 )) && jobs=6
windows_qt=$(bash scripts/windows-qt.sh --prefix)
[ -n "$windows_qt" ] || { echo "no Qt for Windows: scripts/windows-qt.sh builds it" >&2; exit 1; }
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DBRELLIX_WINDOWS_PACKAGES=ON \
  -DBRELLIX_WINDOWS_QT="$windows_qt" >/dev/null
cmake --build build-windows -j "$jobs" --target brellix windows_packages
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
echo "build-windows/bin/brellix.exe"
echo "build-windows/brellix-$version-win64.zip"
echo "build-windows/brellix-$version-win64-setup.exe"
