#!/usr/bin/env bash
# Runs build-dos/VELMORA.COM in DOSBox with the shipped settings (dos/dosbox.conf: a VGA, an
# OPL2 at 388h, fixed cycles). Builds it first when it is missing. The exit code shows in DOSBox.
#   scripts/dos.sh
set -euo pipefail
cd "$(dirname "$0")/.."
command -v dosbox >/dev/null || { echo "dos: DOSBox is not installed (Debian: apt-get install dosbox)" >&2; exit 1; }
[ -f build-dos/VELMORA.COM ] || scripts/build-dos.sh
exec dosbox -conf dos/dosbox.conf -c "mount c \"$PWD/build-dos\"" -c "c:" -c "VELMORA.COM"
