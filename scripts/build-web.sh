#!/usr/bin/env bash
# Builds the web page into build-web/: index.html, its scripts and the WebAssembly module,
# static files for any web server. Installs what is missing (Debian's emscripten) and fetches
# Debian's AdPlug source for the OPL core into a scratch folder.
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

mkdir -p "$out.partial"
cp "$cmake_dir/velmora.js" "$cmake_dir/velmora.wasm" web/index.html web/machine.js web/page.js \
  web/sound-worklet.js "$out.partial/"
rm -rf "$out"
mv "$out.partial" "$out"
raw=$(cat "$out"/* | wc -c)
gz=$(for f in "$out"/*; do gzip -9c "$f"; done | wc -c)
echo "build-web: $(ls "$out" | wc -l) files, $raw bytes, $gz bytes gzipped"
