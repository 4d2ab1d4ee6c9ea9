#!/usr/bin/env bash
# Runs build-dos/VELMORA.COM in DOSBox with the shipped settings (dos/dosbox.conf: a VGA, an
# OPL2 at 388h, fixed cycles). Builds it first when it is missing. DOSBox closes when the
# program ends, and this script prints the program's exit code and ends with it.
#   scripts/dos.sh
set -euo pipefail
cd "$(dirname "$0")/.."
command -v dosbox >/dev/null || { echo "dos: DOSBox is not installed (Debian: apt-get install dosbox)" >&2; exit 1; }
[ -f build-dos/VELMORA.COM ] || scripts/build-dos.sh

# A drive of its own: the program and a batch file that notes its exit code there.
drive=$(mktemp -d)
trap 'rm -rf "$drive"' EXIT
cp build-dos/VELMORA.COM "$drive/"
{
  echo "@echo off"
  echo "VELMORA.COM"
  # "if errorlevel N" holds for N and above: the highest first, one label per code.
  for code in $(seq 255 -1 0); do echo "if errorlevel $code goto code$code"; done
  for code in $(seq 0 255); do
    echo ":code$code"
    echo "echo $code> EXIT.TXT"
    echo "goto end"
  done
  echo ":end"
  echo "exit"
} | sed 's/$/\r/' >"$drive/RUN.BAT"

dosbox -conf dos/dosbox.conf -c "mount c \"$drive\"" -c "c:" -c "RUN.BAT" >/dev/null
code=$(tr -dc '0-9' <"$drive/EXIT.TXT" 2>/dev/null || true)
if [ -z "$code" ]; then
  echo "dos: DOSBox closed before VELMORA.COM ended" >&2
  exit 1
fi
echo "VELMORA.COM ended with exit code $code"
exit "$code"
