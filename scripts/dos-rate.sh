#!/usr/bin/env bash
# Whether VELMORA.COM shows a new frame at every refresh in DOSBox at a given speed: the show is
# captured as video (DOSBox keeps every refresh), and each refresh is matched to the native
# program's frames (build/frame_match), the frame number advancing by one at each.
#   scripts/dos-rate.sh CYCLES...          each setting (DOSBox `cycles=fixed N`) judged in turn
#   scripts/dos-rate.sh --slowest LOW HIGH the slowest setting that holds, bisected to 250 cycles
#                                          (HIGH must hold; LOW is taken as failing)
#   VIDEO_SECONDS=N  the length of the video (default 6); KEEP=1 keeps the captures
# After scripts/build-dos.sh and the native build in build/. Exit 0 when every setting held (or
# the slowest was found).
set -euo pipefail
cd "$(dirname "$0")/.."
com=build-dos/VELMORA.COM
seconds=${VIDEO_SECONDS:-6}
for f in "$com" build/velmora build/frame_match; do
  [ -f "$f" ] || { echo "dos-rate: $f is missing" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
dosbox_pid=""
cleanup() {
  [ -n "$dosbox_pid" ] && kill -9 "$dosbox_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  if [ -n "${KEEP:-}" ]; then echo "dos-rate: kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

. scripts/own-xvfb.sh
start_own_xvfb 1024x768x24
setxkbmap -option srvrkeys:none 2>/dev/null || true

# The native frames of the first 30 seconds: the capture lies within them at any speed that
# shows at least half the frames.
build/velmora --headless --no-sound --frames 2100 --dump-frames "$work/native" >/dev/null

# holds CYCLES: 0 when every captured refresh is the frame after the one before.
holds() {
  local cycles=$1 drive="$work/$1"
  mkdir -p "$drive/shots" "$drive/refreshes"
  cp "$com" "$drive/"
  cat >"$drive/run.conf" <<CONF
[dosbox]
captures=$drive/shots
[cpu]
cycles=fixed $cycles
[autoexec]
mount c $drive
c:
VELMORA.COM
exit
CONF
  dosbox -conf dos/dosbox.conf -conf "$drive/run.conf" >"$drive/dosbox.log" 2>&1 &
  dosbox_pid=$!
  local window
  window=$(timeout 20 xdotool search --sync --class dosbox | head -1)
  # Past the set-up and the switch to mode 13h (DOSBox then makes a new window).
  sleep 3
  window=$(xdotool search --class dosbox | tail -1)
  xdotool windowfocus "$window" 2>/dev/null || true
  xdotool key --window "$window" ctrl+alt+F5
  sleep "$seconds"
  xdotool key --window "$window" ctrl+alt+F5
  sleep 0.5
  xdotool key --window "$window" space
  for _ in $(seq 300); do kill -0 "$dosbox_pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$dosbox_pid" 2>/dev/null || true
  wait "$dosbox_pid" 2>/dev/null || true
  dosbox_pid=""
  local video
  video=$(ls "$drive"/shots/*.avi 2>/dev/null | head -1)
  if [ -z "$video" ]; then
    echo "cycles=fixed $cycles: no video captured"
    return 1
  fi
  ffmpeg -v error -i "$video" -f image2 "$drive/refreshes/%05d.png"
  local result status=0
  result=$(build/frame_match --refreshes "$drive"/refreshes/*.png -- "$work"/native/frame-*.png) ||
    status=$?
  echo "cycles=fixed $cycles: $(echo "$result" | tail -1)"
  [ -z "${KEEP:-}" ] && rm -rf "$drive/refreshes"
  return "$status"
}

if [ "${1:-}" = --slowest ]; then
  low=$2
  high=$3
  holds "$high" || { echo "dos-rate: $high cycles do not hold" >&2; exit 1; }
  while [ $((high - low)) -gt 250 ]; do
    middle=$(((low + high) / 2 / 250 * 250))
    [ "$middle" -le "$low" ] && middle=$((low + 250))
    if holds "$middle"; then high=$middle; else low=$middle; fi
  done
  echo "slowest setting that holds: cycles=fixed $high ($low does not)"
  exit 0
fi

status=0
for cycles in "$@"; do holds "$cycles" || status=1; done
exit "$status"
