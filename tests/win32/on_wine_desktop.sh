#!/usr/bin/env bash
# Runs a Windows test executable under wine on an X display of its own (Xvfb),
# in a wine prefix of its own, for tests that type into Wine's windows:
#   on_wine_desktop.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# The X server and the prefix's wine server end with the run.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
# One run at a time in the prefix, listing a program's tests at build time
# included: its wine server serves one display, and each run ends it.
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
scratch=$(mktemp -d /tmp/brellix-wine-desktop-XXXXXX)
xvfb_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$scratch/display")"
unset WAYLAND_DISPLAY
if [ ! -f "$prefix/.ready" ]; then
  wineboot --init >/dev/null 2>&1
  wineserver -w
  touch "$prefix/.ready"
fi
status=0
wine "$@" || status=$?
exit "$status"
