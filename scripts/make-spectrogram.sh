#!/usr/bin/env bash
# A spectrogram of the song as the program plays it: two whole loops of the headless WAV output
# (the full band to 24 kHz, time in seconds along the bottom), drawn by SoX.
#   scripts/make-spectrogram.sh OUT.png   (after the native build; VELMORA_BINARY names another
#                                          program than build/velmora)
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 OUT.png" >&2
  exit 2
fi
out=$1
root=$(cd "$(dirname "$0")/.." && pwd)
velmora=${VELMORA_BINARY:-$root/build/velmora}
[ -x "$velmora" ] || { echo "make-spectrogram: $velmora is missing; build first" >&2; exit 1; }
command -v sox >/dev/null || { echo "make-spectrogram: sox is missing (scripts/setup.sh)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The song's first pass is 34 bars of 1.83 s (62.2 s), the two-bar introduction and the loop; each
# pass after it is the loop alone, 32 bars (58.5 s). It starts 0.13 s into the show. 8800 frames
# at 70.086 a second are 125.6 s: two passes and the show's own end.
"$velmora" --headless --frames 8800 --audio "$work/song.wav" >/dev/null
sox "$work/song.wav" -n spectrogram -x 1800 -y 1025 -z 96 \
  -t "Velmora intro: two loops of the song (velmora --headless --frames 8800 --audio)" \
  -o "$work/spectrogram.png"
# Written whole or not at all: a copy beside OUT, renamed onto it.
cp "$work/spectrogram.png" "$out.part"
mv "$out.part" "$out"
echo "make-spectrogram: $out"
