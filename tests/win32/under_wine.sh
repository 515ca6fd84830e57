#!/usr/bin/env bash
# Runs a Windows test executable under wine, in a wine prefix of the build's own:
#   under_wine.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# The prefix is made once (wineboot), under a lock, by whichever run comes first.
# Console programs need no display; wine's own dialogs (Mono, Gecko) are kept off.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
if [ ! -f "$prefix/.ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
      env -u DISPLAY -u WAYLAND_DISPLAY wineboot --init >/dev/null 2>&1
      wineserver -w
      touch "$prefix/.ready"
    fi
  ) 9>"$prefix.lock"
fi
exec env -u DISPLAY -u WAYLAND_DISPLAY wine "$@"
