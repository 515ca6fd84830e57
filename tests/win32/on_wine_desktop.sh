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
. "$(dirname "$0")/wine_display.sh" brellix-wine-desktop
if [ ! -f "$prefix/.ready" ]; then
  wineboot --init >/dev/null 2>&1
  wineserver -w
  touch "$prefix/.ready"
fi
status=0
wine "$@" || status=$?
exit "$status"
