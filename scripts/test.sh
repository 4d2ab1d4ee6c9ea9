#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build (unit, whole-show and end-to-end tests),
# the web page (its WebAssembly against the native program, the page in headless Chromium),
# an address + undefined-behaviour sanitizer build, and a thread-sanitizer build of the tests
# that run the audio thread against the main line.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# A compiler cache shared by every build folder and checkout on this machine.
export CCACHE_BASEDIR=$PWD CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmora-ccache}

scripts/setup.sh

build() {  # folder, extra cmake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

echo "== build"
build build
echo "== tests"
(cd build && ctest --output-on-failure -j"$jobs")

echo "== web page"
scripts/test-web.sh

echo "== address and undefined-behaviour sanitizers"
build build-asan -DVELMORA_SANITIZE=address,undefined
(cd build-asan && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" -E 'EndToEnd|WindowHostTest')
# The in-process window tests load the system's video and GL drivers, which keep allocations
# for the life of the process (reported from unloaded modules, so no suppression can name
# them): memory errors are still checked there, leaks are not.
(cd build-asan && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=0 \
  ctest --output-on-failure -j"$jobs" -R 'WindowHostTest')

echo "== thread sanitizer"
build build-tsan -DVELMORA_SANITIZE=thread
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 \
  ctest --output-on-failure -j"$jobs" -R 'Thread|Gate|Audio')

echo "== benchmarks are built: build/velmora_bench (run on demand)"
