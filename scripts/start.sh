#!/usr/bin/env bash
# Sets up, builds and starts the intro: in a window when there is a display; on a machine without
# one it records the show instead (velmora.mp4, 30 s with its sound) and says how to play it.
# Options are passed on to velmora (e.g. --fullscreen, or --seconds 60 for the recording).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x scripts/setup.sh ]; then
  scripts/setup.sh
fi
# Its own build folder, so that switching between this and scripts/test.sh rebuilds nothing.
build=build-release
export CCACHE_BASEDIR=$PWD CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmora-ccache}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$build" -j"$(nproc)" --target velmora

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
    --record | --record=* | --headless | --help | -h | --version | --export-song | --export-song=*)
      exec "$build/velmora" "$@" ;;
  esac
done

if display_usable; then
  exec "$build/velmora" "$@"
fi

video=velmora.mp4
echo "No display here, so the intro is recorded as a video instead."
"$build/velmora" --record "$video" "$@"
echo
echo "The recording: $(pwd)/$video"
echo "Play it with any video player, for example:"
echo "  ffplay $video      (comes with ffmpeg; close it with q or Esc)"
echo "  mpv $video   or   vlc $video"
