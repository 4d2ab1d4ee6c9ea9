#!/usr/bin/env bash
# Times the window as a user runs it: the CPU that the program and the X server take, each as a
# share of one core over the same SECONDS of show, at 960x720 (--scale 3) on an Xvfb of the
# script's own, with sound (SDL's disk driver writing to /dev/null, which takes the sound at a
# sound card's pace) and without (--no-sound). Each program given runs in turn, so that they
# share the machine's load alike; the figures stand beside the goals of 5.5 % of a core for the
# program and 3.5 % for the X server.
#   scripts/time-window.sh [--seconds S] [--runs N] /old/velmora build/velmora
set -euo pipefail
seconds=20
runs=3
settle=2  # seconds after the start before measuring: the window opens, the show begins
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--seconds S] [--runs N] PROGRAM..." >&2; exit 2; }
for program in "$@"; do
  [ -x "$program" ] || { echo "time-window: $program is not a program" >&2; exit 2; }
done
dir=$(mktemp -d)
xvfb_pid=""
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
. "$(dirname "$0")/own-xvfb.sh"
start_own_xvfb 1280x1024x24

# The CPU time of a process so far, in clock ticks (user + system, from /proc/PID/stat; the
# command name in parentheses may hold spaces, so the fields are counted after it).
ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
hz=$(getconf CLK_TCK)

for ((run = 1; run <= runs; ++run)); do
  for sound in "with sound" "--no-sound"; do
    for program in "$@"; do
      options=(--scale 3)
      [ "$sound" = "--no-sound" ] && options+=(--no-sound)
      SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$program" "${options[@]}" \
        >/dev/null 2>"$dir/err" &
      pid=$!
      sleep "$settle"
      kill -0 "$pid" 2>/dev/null || { echo "time-window: $program ended early:" >&2; cat "$dir/err" >&2; exit 1; }
      start=$(date +%s.%N)
      program_start=$(ticks "$pid")
      server_start=$(ticks "$xvfb_pid")
      sleep "$seconds"
      program_end=$(ticks "$pid")
      server_end=$(ticks "$xvfb_pid")
      end=$(date +%s.%N)
      kill -TERM "$pid"  # the show ends as after a key
      wait "$pid" || true
      pid=""
      awk -v p="$program" -v s="$sound" -v a="$program_start" -v b="$program_end" \
        -v c="$server_start" -v d="$server_end" -v t0="$start" -v t1="$end" -v hz="$hz" 'BEGIN {
          wall = t1 - t0
          cpu = (b - a) / hz / wall * 100
          x = (d - c) / hz / wall * 100
          printf "%-40s %-10s  program %5.2f %% of a core (goal 5.5 %%, %.2fx)   X server %5.2f %% (goal 3.5 %%, %.2fx)\n",
            p, s, cpu, cpu / 5.5, x, x / 3.5 }'
    done
  done
done
uptime
