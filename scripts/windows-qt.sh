#!/usr/bin/env bash
# Qt for Windows: a static qtbase (Core, Gui, Widgets and the Windows platform
# plugin) built with mingw-w64 from Debian's own qt6-base source package, of the
# same version as the installed host Qt, whose moc, rcc and uic it uses.
#
#   scripts/windows-qt.sh            builds it once into the cache folder and prints that folder
#                                    (its progress goes to the standard error)
#   scripts/windows-qt.sh --prefix   prints the cache folder only (empty until built)
#
# The folder, ~/.cache/brellix/qt-<version>-mingw-static-<hash>, is keyed by the
# version, the options, the toolchain file and the compiler: one that is
# complete is never built again. The source comes through an apt configuration
# of this script's own (a deb-src line for the registry the machine already
# uses, its own lists and cache): the machine's apt sources stay as they are.
# BRELLIX_JOBS caps the build's jobs (6 at most by default).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
toolchain="$here/cmake/mingw-w64-x86_64.cmake"

debian_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)  # e.g. 6.4.2+dfsg-10
qt_version=${debian_version%%+*}
compiler=x86_64-w64-mingw32-g++-posix

# Only what the program uses is built: no network, database, D-Bus, OpenGL,
# printing, XML, test library nor Vulkan. Debian's source has no wintab, so no
# tablet events; direct2d, directwrite and directwrite3 all off, since 6.4 links
# no application with direct2d off and directwrite3 on. The image, font and
# regular-expression libraries are Qt's bundled ones, built for Windows.
qt_options=(
  -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DINPUT_opengl=no -DFEATURE_opengl=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=OFF
  -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_direct2d=OFF -DFEATURE_directwrite=OFF -DFEATURE_directwrite3=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
)

key=$( { echo "$debian_version"; printf '%s\n' "${qt_options[@]}"; cat "$toolchain"; "$compiler" -dumpfullversion; } |
       sha256sum | cut -c1-12)
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/brellix"
prefix="$cache_root/qt-$qt_version-mingw-static-$key"

if [ "${1:-}" = --prefix ]; then
  [ -f "$prefix/.complete" ] && echo "$prefix"
  exit 0
fi
[ -z "${1:-}" ] || { echo "usage: $0 [--prefix]" >&2; exit 2; }
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

jobs=${BRELLIX_JOBS:-$(nproc)}
(( jobs > 6 )) && jobs=6
mkdir -p "$cache_root"
work=$(mktemp -d "$cache_root/qt-build-XXXXXX")
trap 'rm -rf "$work"' EXIT
started=$SECONDS

# The registry the machine's own apt sources name for this release, as a deb-src line.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
source_line=$(
  {
    for f in /etc/apt/sources.list.d/*.sources; do [ -f "$f" ] && { cat "$f"; echo; }; done
  } | awk -v suite="$codename" '
      BEGIN { RS = ""; FS = "\n" }
      {
        uri = ""; suites = ""; signed = ""; types = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/) { uri = $i; sub(/^URIs:[ \t]*/, "", uri); sub(/[ \t].*/, "", uri) }
          if ($i ~ /^Suites:/) { suites = " " $i " " }
          if ($i ~ /^Types:/) { types = " " $i " " }
          if ($i ~ /^Signed-By:/) { signed = $i; sub(/^Signed-By:[ \t]*/, "", signed) }
        }
        if (uri != "" && types ~ / deb / && suites ~ (" " suite " ")) {
          opts = signed != "" ? "[signed-by=" signed "] " : ""
          print "deb-src " opts uri " " suite " main"; exit
        }
      }'
)
if [ -z "$source_line" ] && [ -f /etc/apt/sources.list ]; then
  source_line=$(awk -v suite="$codename" '$1 == "deb" {
      for (i = 2; i <= NF; i++) if ($i == suite) { $1 = "deb-src"; print; exit } }' /etc/apt/sources.list)
fi
[ -n "$source_line" ] || { echo "no apt source for $codename found in /etc/apt" >&2; exit 1; }

mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.list.d" "$work/source"
echo "$source_line" >"$work/apt/sources.list"
apt_private=(-o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts="$work/apt/sources.list.d"
             -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache" -o APT::Sandbox::User=root)
echo "Qt for Windows: fetching qt6-base $debian_version ($source_line)" >&2
apt-get "${apt_private[@]}" update -qq >&2
(cd "$work/source" && apt-get "${apt_private[@]}" source -qq --download-only "qt6-base=$debian_version" >&2)
# Unpacking applies Debian's patches, as Debian's own build does.
(cd "$work/source" && dpkg-source --no-check -x qt6-base_*.dsc qtbase >/dev/null 2>&1)

echo "Qt for Windows: configuring" >&2
configure_start=$SECONDS
cmake -S "$work/source/qtbase" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  "${qt_options[@]}" >"$work/configure.log" 2>&1 || { tail -50 "$work/configure.log" >&2; exit 1; }
echo "Qt for Windows: configured in $((SECONDS - configure_start)) s; building with $jobs jobs" >&2
build_start=$SECONDS
cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 || { tail -50 "$work/build.log" >&2; exit 1; }
echo "Qt for Windows: built in $((SECONDS - build_start)) s" >&2
rm -rf "$prefix"
cmake --install "$work/build" >/dev/null
touch "$prefix/.complete"
echo "Qt for Windows: installed into $prefix in $((SECONDS - started)) s in all" >&2
echo "$prefix"
