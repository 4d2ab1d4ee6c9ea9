#!/usr/bin/env bash
# Builds the web page into build-web/: index.html, its scripts, the WebAssembly module, the web
# app manifest with its icons (drawn from the logo by the native render_logo, built in build/
# when missing) and the service worker: static files for any web server, each beside a gzip
# (.gz) and a brotli (.br) copy for servers that send precompressed files. Installs what is
# missing (Debian's emscripten) and fetches Debian's AdPlug source for the OPL core into a
# scratch folder.
#   scripts/build-web.sh            # then scripts/web.sh serves it
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-web
cmake_dir=$root/build-web-cmake
scratch=${VELMORA_WEB_SCRATCH:-$HOME/.cache/velmora-web}
export CCACHE_BASEDIR=$root CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmora-ccache}
# emcc needs Debian's JavaScript packages (acorn) when the machine's node is another one.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

scripts/setup.sh web
scripts/fetch-adplug-source.sh "$scratch" adplug

emcmake cmake -S . -B "$cmake_dir" -DCMAKE_BUILD_TYPE=Release \
  -DVELMORA_ADPLUG_SOURCE="$scratch/adplug" \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$cmake_dir" -j"$(nproc)"

# The icons: the native program's own, from the same renderer.
if [ ! -x build/render_logo ]; then
  scripts/setup.sh
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
  cmake --build build -j"$(nproc)" --target render_logo
fi

rm -rf "$out.partial"
mkdir -p "$out.partial"
cp "$cmake_dir/velmora.js" "$cmake_dir/velmora.wasm" web/index.html web/machine.js web/page.js \
  web/picture.js web/sound-worklet.js web/service-worker.js web/manifest.webmanifest \
  "$out.partial/"
for size in 32 192 512; do
  build/render_logo --icon "$size" "$out.partial/icon-$size.png" >/dev/null
done
for f in "$out.partial"/*; do
  case $f in *.png) continue ;; esac  # already compressed
  gzip -9 -n -k "$f"
  brotli -q 11 -k "$f"
done
rm -rf "$out"
mv "$out.partial" "$out"
plain=("$out"/*[^rz])
raw=$(cat "${plain[@]}" | wc -c)
gz=$(cat "$out"/*.gz "$out"/*.png | wc -c)
br=$(cat "$out"/*.br "$out"/*.png | wc -c)
echo "build-web: ${#plain[@]} files, $raw bytes, $gz bytes gzipped, $br bytes with brotli"
