#!/usr/bin/env bash
# The pictures of docs/index.md, all made by the program itself: the window as a desktop shows
# it, a contact sheet of frames across the logo's turn, and the song's spectrogram.
#   scripts/make-docs-pictures.sh   (after the native build; needs Xvfb, xdotool, ImageMagick,
#                                    ffmpeg and sox, all from scripts/setup.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
velmora=${VELMORA_BINARY:-$root/build/velmora}
[ -x "$velmora" ] || { echo "make-docs-pictures: $velmora is missing; build first" >&2; exit 1; }
for tool in Xvfb xdotool import ffmpeg sox; do
  command -v "$tool" >/dev/null || { echo "make-docs-pictures: $tool is missing" >&2; exit 1; }
done
docs=$root/docs
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Each picture is made in the scratch folder and moved into docs/ only when whole.
place() { mv "$work/$1" "$docs/$1"; echo "make-docs-pictures: docs/$1"; }

# A contact sheet: twelve frames, 50 apart (0.71 s), each at 4:3 as the monitor shows it.
"$velmora" --headless --no-sound --frames 700 --dump-frames "$work/frames" >/dev/null
ffmpeg -v error -start_number 0 -i "$work/frames/frame-%06d.png" \
  -vf "select='not(mod(n+1\,50))',scale=320:240:flags=neighbor,tile=4x3:padding=4:margin=4:color=0x505060" \
  -frames:v 1 "$work/contact-sheet.png"
place contact-sheet.png

# The window at twice the picture's size, three seconds into the show, on a display of its own.
. "$root/scripts/own-xvfb.sh"
start_own_xvfb 800x600x24
"$velmora" --no-sound --scale 2 --frames 400 >/dev/null &
velmora_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Velmora$' | head -1)
sleep 3
import -window "$window" "$work/window.png"
wait "$velmora_pid"
place window.png

"$root/scripts/make-spectrogram.sh" "$work/spectrogram.png" >/dev/null
place spectrogram.png
