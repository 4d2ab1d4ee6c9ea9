#!/usr/bin/env bash
# Installs the Debian packages the intro needs to build, run and test: only what is missing.
#   scripts/setup.sh          # the native program
#   scripts/setup.sh web      # the web page: emscripten, node and npm, brotli, and the three
#                             # browser engines of its tests (Chromium, Firefox ESR, WebKitGTK's
#                             # WebDriver and MiniBrowser, on an Xvfb)
set -euo pipefail

if [ "${1:-}" = web ]; then
  packages=(emscripten nodejs npm brotli chromium firefox-esr webkit2gtk-driver xvfb dpkg-dev
    ca-certificates)
else
  packages=(
    cmake g++ make pkg-config ccache
    libadplug-dev libbinio-dev libsdl2-dev libx11-dev libpng-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    ffmpeg adplay sox
    xvfb xdotool x11-utils x11-xkb-utils imagemagick xtrace weston
    binutils dosbox clang libclang-rt-dev clang-format
    help2man desktop-file-utils appstream man-db dpkg-dev file lintian
  )
fi

missing=()
for p in "${packages[@]}"; do
  # A node of another origin (with its own npm) serves as well as Debian's.
  if [ "$p" = nodejs ] || [ "$p" = npm ]; then command -v "${p/js/}" >/dev/null && continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: run as root to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# Other installs may hold the package lock for a while: wait for it rather than fail.
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
