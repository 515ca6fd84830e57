#!/usr/bin/env bash
# Runs a Windows test executable under wine with a sound setup of the test's own:
#   with_sound.sh server PREFIX PROGRAM.exe [ARGUMENTS...]
#     a private PulseAudio server with one null sink, "rec", which wine's pulse
#     driver plays to (PULSE_SERVER); its monitor is recorded, from before the
#     program starts, into the raw file (48 kHz mono s16le) named in
#     BRELLIX_MONITOR_RECORDING, as a Windows path.
#   with_sound.sh none PREFIX PROGRAM.exe [ARGUMENTS...]
#     a prefix whose audio drivers are switched off (HKCU\Software\Wine\Drivers,
#     Audio=""), so wine offers no sound device.
# The prefix is made once, under a lock; the server ends with the run.
set -euo pipefail
mode=$1
prefix=$2
shift 2
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$prefix/.ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
      wineboot --init >/dev/null 2>&1
      if [ "$mode" = none ]; then
        wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d '' /f >/dev/null 2>&1
      fi
      wineserver -w
      touch "$prefix/.ready"
    fi
  ) 9>"$prefix.lock"
fi

# Listing the tests needs no server.
if [ "$mode" = none ] || [[ " $* " == *" --gtest_list_tests "* ]]; then
  exec env -u PULSE_SERVER wine "$@"
fi

scratch=$(mktemp -d /tmp/brellix-wine-sound-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch/home"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch" XDG_CONFIG_HOME="$scratch/home"
socket="$scratch/native"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr --log-level=error \
  --enable-memfd=no -L "module-native-protocol-unix socket=$socket auth-anonymous=1" \
  -L "module-null-sink sink_name=rec rate=48000 channels=1" &
pids+=($!)
for _ in $(seq 200); do [ -S "$socket" ] && break; sleep 0.05; done
[ -S "$socket" ] || { echo "the sound server did not come up" >&2; exit 1; }
export PULSE_SERVER="unix:$socket"
# An idle null sink sleeps for up to 2 s between renders and then renders a new
# stream that far ahead; a silent stream of its own keeps it at a short latency,
# as a sound card's sink runs.
pacat --playback --device=rec --raw --format=s16le --rate=48000 --channels=1 --latency-msec=10 </dev/zero &
pids+=($!)
parec --device=rec.monitor --raw --format=s16le --rate=48000 --channels=1 --latency-msec=5 >"$scratch/monitor.raw" &
pids+=($!)
# Ready once the monitor is recorded at its rate: 96,000 bytes a second, so
# between 14,400 and 24,000 in a fifth of a second.
settled=""
for _ in $(seq 50); do
  before=$(stat -c %s "$scratch/monitor.raw")
  sleep 0.2
  grown=$(($(stat -c %s "$scratch/monitor.raw") - before))
  if [ "$before" -gt 0 ] && [ "$grown" -ge 14400 ] && [ "$grown" -le 24000 ]; then settled=1; break; fi
done
[ -n "$settled" ] || { echo "the sound server's sink did not settle" >&2; exit 1; }
export BRELLIX_MONITOR_RECORDING="Z:${scratch//\//\\}\\monitor.raw"
status=0
wine "$@" || status=$?
exit "$status"
