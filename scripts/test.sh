#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit, window and
# end-to-end (each X test starts its own Xvfb), then the same tests again under
# AddressSanitizer + UndefinedBehaviorSanitizer, then the file-reader fuzzers
# for a bounded time.
#
#   scripts/test.sh [--ci | --allow-skips]
#
# --ci: a test that cannot run here (a skip) fails instead, and so does the run
# if ctest reports any test not run. It is the default when CI=true is in the
# environment, as in CI; --allow-skips turns it off, as on a developer's machine.
set -euo pipefail
cd "$(dirname "$0")/.."

ci_mode=0
[[ "${CI:-}" == "true" ]] && ci_mode=1
for arg in "$@"; do
  case "$arg" in
    --ci) ci_mode=1 ;;
    --allow-skips) ci_mode=0 ;;
    *) echo "usage: $0 [--ci | --allow-skips]" >&2; exit 2 ;;
  esac
done
if (( ci_mode )); then
  export BRELLIX_NO_SKIPS=1
else
  unset BRELLIX_NO_SKIPS
fi

bash scripts/setup.sh --tests

# Builds and the fuzzers, which use the CPU they get: at most 6 jobs.
jobs=$(nproc)
(( jobs > 6 )) && jobs=6
# Tests: at most 8 at once. Nearly all of them wait on real-time keying or a
# paced send (at 6 at once on 15 cores the suite kept 1.2 cores busy), so the
# number of slots, not the CPU, sets the suite's time; more X servers at once
# would gain little beyond the longest tests and make the timed presses of the
# end-to-end tests less steady.
test_jobs=$(nproc)
(( test_jobs > 8 )) && test_jobs=8
# The tests on a desktop of their own (kwin, GNOME Shell) take most of a core
# each: two at once, or one where there are few slots (tests/CMakeLists.txt).
desktops=2
(( test_jobs < 4 )) && desktops=1
# A limit for any test registered without a TIMEOUT of its own.
default_timeout=300

# Runs ctest; in CI mode a test that did not run (skipped) fails the run.
run_ctest() {
  local log
  log=$(mktemp)
  local status=0
  ctest --timeout "$default_timeout" "$@" 2>&1 | tee "$log" || status=$?
  if (( status == 0 && ci_mode )) && grep -q "The following tests did not run" "$log"; then
    echo "CI mode: tests were skipped (see above)" >&2
    status=1
  fi
  rm -f "$log"
  return "$status"
}
export QT_QPA_PLATFORM=offscreen
# The tests find windows and menu items by their Japanese names in what xwininfo
# and gdbus print, in the locale's charset. A bare container sets no locale, and
# in "C" they print no Japanese (a conversion failure, question marks).
if [[ "$(locale charmap 2>/dev/null)" != "UTF-8" ]]; then
  export LC_ALL=C.UTF-8
fi
# Leaks inside the X and font libraries are not ours to fix.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== build (warnings as errors)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELLIX_WERROR=ON \
  -DBUILD_TESTING=ON -DBRELLIX_BENCH=ON -DBRELLIX_DESKTOP_TESTS_AT_ONCE="$desktops" >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
run_ctest --test-dir build --output-on-failure -j "$test_jobs" -LE fuzz

echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRELLIX_WERROR=ON \
  -DBRELLIX_SANITIZE=ON -DBUILD_TESTING=ON -DBRELLIX_BENCH=OFF -DBRELLIX_DESKTOP_TESTS_AT_ONCE="$desktops" >/dev/null
cmake --build build-asan -j "$jobs"
echo "== tests under the sanitizers"
run_ctest --test-dir build-asan --output-on-failure -j "$test_jobs" -LE fuzz

echo "== installed program (cmake --install, desktop entry, AppStream metadata, Debian package)"
(
  set -euo pipefail
  scratch=$(mktemp -d /tmp/brellix-install-XXXXXX)
  xvfb_pid=""
  program_pid=""
  cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$scratch"
  }
  trap cleanup EXIT
  prefix="$scratch/prefix"
  cmake --install build --prefix "$prefix" >/dev/null
  for f in bin/brellix share/brellix/wendix.hlp share/brellix/wendix.en.hlp share/applications/org.brellix.Brellix.desktop \
           share/icons/hicolor/scalable/apps/org.brellix.Brellix.svg \
           share/metainfo/org.brellix.Brellix.metainfo.xml; do
    [ -e "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
  done
  desktop-file-validate "$prefix/share/applications/org.brellix.Brellix.desktop"
  appstreamcli validate --no-net "$prefix/share/metainfo/org.brellix.Brellix.metainfo.xml"

  rm -f build/brellix_*.deb
  (cd build && cpack -G DEB >/dev/null 2>&1)
  deb=$(ls build/brellix_*.deb)
  dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || { echo "no shlibdeps in $deb" >&2; exit 1; }
  dpkg-deb -c "$deb" >"$scratch/contents"
  grep -q './usr/bin/brellix$' "$scratch/contents" || { echo "no program in $deb" >&2; exit 1; }
  echo "package: $deb ($(dpkg-deb -f "$deb" Depends))"

  # The installed program, with a home of its own, on a display of its own.
  home="$scratch/home"
  mkdir -p "$home"
  [ "$(HOME="$home" "$prefix/bin/brellix" --version)" = "Version : 1.10.0013" ]
  Xvfb -displayfd 3 -screen 0 1280x800x24 3>"$scratch/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  display=":$(cat "$scratch/display")"
  env -u XDG_CONFIG_HOME HOME="$home" DISPLAY="$display" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: \
    "$prefix/bin/brellix" 2>"$scratch/stderr" &
  program_pid=$!
  shown=no
  for _ in $(seq 100); do
    if DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -qF '"Brellix": ("brellix" "org.brellix.Brellix")'; then
      shown=yes
      break
    fi
    sleep 0.1
  done
  [ "$shown" = yes ] || { echo "the installed program showed no window" >&2; cat "$scratch/stderr" >&2; exit 1; }
  kill -0 "$program_pid"
  # An installed copy writes nothing beside itself; its data go to ~/.config/brellix/.
  [ "$(ls "$prefix/bin")" = "brellix" ] || { echo "files written beside the installed program" >&2; exit 1; }
  echo "installed program started from $prefix/bin with HOME=$home"
)

echo "== fuzzers (clang, libFuzzer, bounded time)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELLIX_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBRELLIX_FUZZ=ON -DBRELLIX_GUI=OFF -DBRELLIX_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
run_ctest --test-dir build-fuzz --output-on-failure -j "$jobs" -L fuzz

echo "== Windows build and tests under wine"
# The program and its tests cross-built with mingw-w64 against the Qt built for
# Windows (scripts/setup.sh --tests builds it once), the tests run under wine.
windows_start=$SECONDS
windows_qt=$(bash scripts/windows-qt.sh --prefix)
[ -n "$windows_qt" ] || { echo "no Qt for Windows: scripts/setup.sh --tests builds it" >&2; exit 1; }
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELLIX_WERROR=ON -DBUILD_TESTING=ON \
  -DBRELLIX_WINDOWS_QT="$windows_qt" >/dev/null
cmake --build build-windows -j "$jobs"
run_ctest --test-dir build-windows --output-on-failure -j "$test_jobs"
echo "Windows build and tests: $((SECONDS - windows_start)) s"
