#!/usr/bin/env bash
# Sets up, builds and starts the intro: in a window when there is a display; on a machine without
# one it records the show instead (velmora.mp4, 30 s with its sound) and says how to play it.
# Options are passed on to velmora (e.g. --fullscreen, or --seconds 60 for the recording).
# The program runs in the folder this is called from: files it writes land there, except
# screenshots when that folder is inside the source tree (they go to the Pictures folder then).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
if [ -x "$source_dir/scripts/setup.sh" ]; then
  "$source_dir/scripts/setup.sh"
fi
# Its own build folder (build-release/, also what `cmake --install` and `cpack` take), so that
# switching between this and scripts/test.sh rebuilds nothing.
"$source_dir/scripts/build-release.sh"
velmora=$source_dir/build-release/velmora

# F12's folder: the current one, unless that is inside the source tree.
screenshots=()
case "$PWD/" in
  "$source_dir"/*)
    pictures=$(xdg-user-dir PICTURES 2>/dev/null || true)
    [ -n "$pictures" ] && [ "$pictures" != "$HOME" ] || pictures=$HOME/Pictures
    mkdir -p "$pictures" 2>/dev/null || pictures=$HOME
    screenshots=(--screenshot-dir "$pictures")
    ;;
esac
for arg in "$@"; do
  case "$arg" in
    --screenshot-dir | --screenshot-dir=*) screenshots=() ;;
  esac
done

display_usable() {
  if [ -n "${DISPLAY:-}" ]; then
    # A DISPLAY left over from a closed session is not enough: ask the server when we can.
    if command -v xdpyinfo >/dev/null 2>&1; then
      xdpyinfo >/dev/null 2>&1 && return 0
    else
      return 0
    fi
  fi
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    case "$WAYLAND_DISPLAY" in
      /*) socket=$WAYLAND_DISPLAY ;;
      *) socket=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$WAYLAND_DISPLAY ;;
    esac
    [ -S "$socket" ] && return 0
  fi
  return 1
}

for arg in "$@"; do
  case "$arg" in
    --record | --record=* | --headless | --help | -h | --version | -V | --export-song | \
      --export-song=*)
      exec "$velmora" "$@" ;;
  esac
done

if display_usable; then
  exec "$velmora" "${screenshots[@]}" "$@"
fi

video=velmora.mp4
echo "No display here, so the intro is recorded as a video instead."
"$velmora" --record "$video" "$@"
echo
echo "The recording: $(pwd)/$video"
echo "Play it with any video player, for example:"
echo "  ffplay $video      (comes with ffmpeg; close it with q or Esc)"
echo "  mpv $video   or   vlc $video"
