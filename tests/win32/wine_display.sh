# Sourced by the Windows tests that run Wine on an X display of their own:
#   . wine_display.sh SCRATCH_PREFIX
# makes a scratch folder ($scratch, /tmp/SCRATCH_PREFIX-XXXXXX), starts Xvfb on a
# free display and sets DISPLAY to it. At exit the wine server of WINEPREFIX (as
# it is then) and the X server end and the scratch folder goes.
scratch=$(mktemp -d "/tmp/$1-XXXXXX")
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
