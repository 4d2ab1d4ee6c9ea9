#!/usr/bin/env bash
# The song as the program plays it, measured over two loops and printed beside its goals: where
# its power lies (an FM song's hats and snares belong at 5-10 kHz, not above 12), its loudness,
# peak and loudness range (ffmpeg's ebur128), and the loudness of the 3 s before and after every
# loop point. Exit code 1 when a figure misses its goal.
#   scripts/song-measure.sh [WAV]   (after the native build; without a WAV, `velmora --headless
#                                    --frames 8800 --audio` makes one: the first pass with the
#                                    introduction, one loop and the show's end, 125.6 s.
#                                    VELMORA_BINARY / SONG_MEASURE_BINARY name other programs than
#                                    build/velmora and build/song_measure)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
velmora=${VELMORA_BINARY:-$root/build/velmora}
measure=${SONG_MEASURE_BINARY:-$root/build/song_measure}
[ -x "$measure" ] || { echo "song-measure: $measure is missing; build first" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "song-measure: ffmpeg is missing (scripts/setup.sh)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wav=${1:-}
label=$wav
if [ -z "$wav" ]; then
  label="velmora --headless --frames 8800 --audio"
  [ -x "$velmora" ] || { echo "song-measure: $velmora is missing; build first" >&2; exit 1; }
  wav=$work/song.wav
  "$velmora" --headless --frames 8800 --audio "$wav" >/dev/null
fi

"$measure" "$wav" >"$work/figures"
# ebur128's summary: integrated loudness, loudness range, sample and true peak.
ebur128() { ffmpeg -nostats -hide_banner -nostdin -i "$wav" -af "$1" -f null - 2>&1; }
ebur128 ebur128=peak=sample+true | awk '
  /^  Integrated loudness:/ { part = "I" } /^  Loudness range:/ { part = "LRA" }
  /^  Sample peak:/ { part = "sample" } /^  True peak:/ { part = "true" }
  $1 == "I:" && part == "I" { print "integrated", $2 }
  $1 == "LRA:" && part == "LRA" { print "lra", $2 }
  $1 == "Peak:" { print part "-peak", $2 }' >>"$work/figures"
length=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$wav")
window_loudness() {
  ebur128 "atrim=start=$1:end=$2,ebur128" | awk '$1 == "I:" { value = $2 } END { print value }'
}
while read -r key at; do
  [ "$key" = loop-point ] || continue
  # Only loop points with 3 s on both sides inside the file.
  awk -v a="$at" -v l="$length" 'BEGIN { exit !(a >= 3 && a + 3 <= l) }' || continue
  echo "window $at $(window_loudness "$(awk -v a="$at" 'BEGIN { print a - 3 }')" "$at")" \
    "$(window_loudness "$at" "$(awk -v a="$at" 'BEGIN { print a + 3 }')")" >>"$work/figures"
done <"$work/figures"

awk -v wav="$label" '
  function row(what, value, goal, ok) {
    printf "%-52s %9s   %-16s %s\n", what, value, goal, ok ? "ok" : "MISSED"
    if (!ok) missed++
  }
  $1 == "band" { band[$2 "-" $3] = $4 }
  $1 == "line-above-14k" { line = $2; line_hz = $3 }
  $1 == "song-start" { start = $2 }
  $1 == "loop" { first = $2; again = $3 }
  $1 == "integrated" { integrated = $2 } $1 == "lra" { lra = $2 }
  $1 == "sample-peak" { peak = $2 } $1 == "true-peak" { true_peak = $2 }
  $1 == "window" { windows[++n] = $2 " " $3 " " $4 }
  END {
    printf "%s: the song starts %.3f s in; its first pass is %d ticks, each loop after %d\n",
      wav, start, first, again
    printf "%-52s %9s   %-16s\n", "figure", "measured", "goal"
    print "band power, dB of the whole sound:"
    split("0-4000 4000-8000 8000-12000 12000-16000 16000-20000 20000-24000 5000-10000", order, " ")
    for (i = 1; i in order; ++i) {
      split(order[i], edge, "-")
      printf "  %-50s %9.1f\n", sprintf("%g-%g kHz", edge[1] / 1000, edge[2] / 1000), band[order[i]]
    }
    row("  above 12 kHz", sprintf("%.1f", band["12000-24000"]), "<= -28", band["12000-24000"] <= -28)
    row("  4-8 kHz", sprintf("%.1f", band["4000-8000"]), ">= -20", band["4000-8000"] >= -20)
    row(sprintf("loudest line above 14 kHz (%.0f Hz), dB", line_hz), sprintf("%.1f", line),
        "<= -30", line <= -30)
    row("integrated loudness, LUFS", integrated, "-19.8 +- 1", integrated >= -20.8 && integrated <= -18.8)
    row("loudness range, LU", lra, ">= 3", lra >= 3)
    row("sample peak, dBFS", peak, "-1.5 ... -0.3", peak >= -1.5 && peak <= -0.3)
    row("true peak, dBTP", true_peak, "-1.5 ... -0.3", true_peak >= -1.5 && true_peak <= -0.3)
    if (n == 0) { print "no loop point with 3 s on both sides in the file"; missed++ }
    for (i = 1; i <= n; ++i) {
      split(windows[i], w, " ")
      d = w[2] - w[3]
      row(sprintf("loop point %.2f s: 3 s before %s, after %s LUFS", w[1], w[2], w[3]),
          sprintf("%+.1f", -d), "within 3 dB", d <= 3 && d >= -3)
    }
    exit missed > 0
  }' "$work/figures"
