#!/usr/bin/env bash
# Ends the window program with a key, many times, in an Xvfb without a window manager while a
# second X client draws at 70 frames a second on the same server, and counts the runs that did
# not end with exit code 0 and the farewell line alone. Long (about 4 s a run): not part of CI.
#   scripts/soak-window-exit.sh [RUNS] [BINARY]
set -uo pipefail
runs=${1:-100}
binary=${2:-build/velmora}
work=$(mktemp -d)
drawer=""
xvfb_pid=""
trap 'kill $drawer $xvfb_pid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

. "$(dirname "$0")/own-xvfb.sh"
start_own_xvfb 1280x1024x24 || exit 1
# The busy neighbour: a test picture through SDL at 70 fps.
SDL_AUDIODRIVER=dummy ffmpeg -loglevel quiet -nostdin -re -f lavfi -i testsrc2=size=640x480:rate=70 \
  -t 100000 -f sdl2 neighbour &
drawer=$!
sleep 1

failures=0
for run in $(seq "$runs"); do
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" "$binary" >"$work/out" 2>"$work/err" &
  pid=$!
  # xdotool itself can trip over a window that vanishes while it looks: ask again.
  window=
  for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.2f", 2 + r / 32768 }')"
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$window" key space 2>/dev/null && break
  done
  for _ in $(seq 150); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then
    kill -KILL $pid
    echo "run $run: the key did not end the program within 15 s (window '$window')"
  fi
  wait $pid
  code=$?
  if [ $code -ne 0 ] || [ -s "$work/err" ]; then
    failures=$((failures + 1))
    echo "run $run: exit $code: $(tr '\n' ' ' <"$work/err" | cut -c1-200)"
  fi
done
echo "$failures of $runs runs failed"
[ $failures -eq 0 ]
