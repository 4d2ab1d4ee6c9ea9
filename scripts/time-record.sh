#!/usr/bin/env bash
# Times `--record` as a user runs it: wall and CPU time (the program and its ffmpeg together) of
# a recording of SECONDS of show, for each program given, run in turn so that they share the
# machine's load alike, beside the goal of 12 s of wall time for 30 s of show.
#   scripts/time-record.sh [--seconds S] [--runs N] /old/velmora build/velmora
set -euo pipefail
seconds=30
runs=1
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--seconds S] [--runs N] PROGRAM..." >&2; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
goal=$(awk -v s="$seconds" 'BEGIN { printf "%.1f", 12 * s / 30 }')
TIMEFORMAT='%R %U %S'
for ((run = 1; run <= runs; ++run)); do
  for program in "$@"; do
    { time "$program" --record "$dir/show.mp4" --seconds "$seconds" >/dev/null 2>"$dir/err"; } \
      2>"$dir/time"
    read -r wall user system <"$dir/time"
    size=$(stat -c %s "$dir/show.mp4")
    awk -v p="$program" -v w="$wall" -v u="$user" -v s="$system" -v b="$size" -v g="$goal" \
      -v len="$seconds" 'BEGIN {
        printf "%s: %s s of show in %.2f s wall (goal %s s, %.2fx), CPU %.2f s, %.1f MB\n",
          p, len, w, g, w / g, u + s, b / 1e6 }'
  done
done
uptime
