#!/usr/bin/env bash
# Serves the web page on 127.0.0.1 (building it first when needed) and prints its address.
#   scripts/web.sh [PORT]       # default 8070
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build-web/index.html ] || [ -n "$(find web src cmake CMakeLists.txt -newer build-web/index.html -type f | head -n 1)" ]; then
  scripts/build-web.sh
fi
exec node scripts/serve-web.js build-web "${1:-8070}"
