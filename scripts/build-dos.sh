#!/usr/bin/env bash
# Builds build-dos/VELMORA.COM, the intro as a DOS program for a 386 with a VGA (and an AdLib),
# from the same intro sources as the native program, with Debian's g++ and binutils.
#   scripts/build-dos.sh            -> build-dos/VELMORA.COM (and velmora.elf, velmora.map)
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for tool in cmake g++ ld objcopy; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "build-dos: installing cmake, g++ and binutils"
  export DEBIAN_FRONTEND=noninteractive
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends cmake g++ binutils >/dev/null
fi

# The build itself is CMake's: cmake/dos-toolchain.cmake and cmake/dos.cmake, over the intro's
# sources as cmake/intro.cmake lists them for every target.
cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/dos-toolchain.cmake >/dev/null
cmake --build build-dos
