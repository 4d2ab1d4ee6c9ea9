#!/usr/bin/env bash
# The web page's tests: the WebAssembly build against the native program under Node, and the
# page in three browser engines (headless Chromium and Firefox; WebKitGTK's MiniBrowser on an
# Xvfb of its own). Needs the native build (build/velmora) for the native frames.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-web.sh
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
# One file at a time: the browser's frame rate and sound are measured, and the Node comparison
# beside it would take the CPU they are measured on.
VELMORA_BINARY=$PWD/build/velmora node --test --test-concurrency=1 tests/web/
