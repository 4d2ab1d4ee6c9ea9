#!/usr/bin/env bash
# Sets up, builds and starts the intro (in a window; see README for a machine without a screen).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target velmora
exec build/velmora "$@"
