#!/usr/bin/env bash
# Takes the options dialog's pictures of the README (docs/options.png and
# docs/options-en.png) from the real program: built in build/, started on a
# private Xvfb with first-run settings, the dialog opened from the main menu by
# the keyboard, the interval test started and "･- ･･･ ･-･" keyed on Shift; then
# the keying dialog's (docs/keying.png, docs/keying-en.png), opened from the
# options dialog by its access key, with two switches chosen.
# Needs xvfb, xdotool and imagemagick (scripts/setup.sh --tests installs them).
# Look at each picture afterwards: a busy machine can misjudge a sign.
set -euo pipefail
cd "$(dirname "$0")/.."

# A ton well below the first-run dash length of 100 ms, a too well above it,
# the pause inside a code below the 200 ms gap and the pause between codes above it.
readonly TON_S=0.05 TOO_S=0.30 SIGN_GAP_S=0.12 CODE_GAP_S=0.40
# The twips of the dialog's layout per pixel at 96 dpi, and the centre of the test's start button.
readonly TWIPS_PER_PIXEL=15 START_BUTTON_X_TWIPS=1147 START_BUTTON_Y_TWIPS=3247

cmake --build build --target brellix >/dev/null

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  if [[ -n "$program_pid" ]]; then kill "$program_pid" 2>/dev/null || true; fi
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb writes the number of the display it took into the FIFO once it is ready.
mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r display_number <"$work/display"
export DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$work/runtime"

# Waits for a shown window whose name is exactly $1 and prints its id.
window_named() {
  for _ in $(seq 100); do
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
    if [[ -n "$id" ]]; then echo "$id"; return; fi
    sleep 0.1
  done
  echo "no window \"$1\" appeared" >&2
  exit 1
}

press_shift() { xdotool keydown Shift_L; sleep "$1"; xdotool keyup Shift_L; sleep "$SIGN_GAP_S"; }

# Starts the program (its arguments given) on a copy of the program folder, so
# the pictures show the first-run settings, and opens the options dialog from
# the main menu by the keyboard.
open_options() {
  rm -rf "${work:?}/bin" && cp -r build/bin "$work/bin"
  "$work/bin/brellix" "$@" >"$work/log" 2>&1 &
  program_pid=$!
  xdotool windowfocus --sync "$(window_named Brellix)"
  xdotool key --delay 300 alt+m o
}

# Moves the pointer out of the way (no button shows hovered), takes the window's
# picture into $2 and ends the program.
take_picture() {
  local window=$1 output=$2
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH + 50)) $((Y + HEIGHT + 50))
  sleep 0.5
  import -window "$window" "$output"
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=
  echo "$output"
}

# picture DIALOG-CAPTION OUTPUT [PROGRAM-ARGUMENT...]
picture() {
  local caption=$1 output=$2
  shift 2
  open_options "$@"
  local dialog
  dialog=$(window_named "$caption")
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool mousemove $((X + START_BUTTON_X_TWIPS / TWIPS_PER_PIXEL)) $((Y + START_BUTTON_Y_TWIPS / TWIPS_PER_PIXEL)) click 1
  xdotool mousemove $((X + WIDTH + 50)) $((Y + HEIGHT + 50))
  sleep 0.5
  press_shift "$TON_S"; press_shift "$TOO_S"; sleep "$CODE_GAP_S"
  press_shift "$TON_S"; press_shift "$TON_S"; press_shift "$TON_S"; sleep "$CODE_GAP_S"
  press_shift "$TON_S"; press_shift "$TOO_S"; press_shift "$TON_S"
  take_picture "$dialog" "$output"
}

# keying_picture OPTIONS-CAPTION KEYING-CAPTION TWO-SWITCHES-KEY OUTPUT [PROGRAM-ARGUMENT...]
keying_picture() {
  local options=$1 caption=$2 two_switches=$3 output=$4
  shift 4
  open_options "$@"
  xdotool windowfocus --sync "$(window_named "$options")"
  xdotool key --delay 300 alt+k
  local dialog
  dialog=$(window_named "$caption")
  xdotool windowfocus --sync "$dialog"
  xdotool key --delay 300 "alt+$two_switches"
  take_picture "$dialog" "$output"
}

picture "ｵﾌﾟｼｮﾝ" docs/options.png
picture "Options" docs/options-en.png --language=en
keying_picture "ｵﾌﾟｼｮﾝ" "入力方式" 2 docs/keying.png
keying_picture "Options" "Keying Mode" w docs/keying-en.png --language=en
