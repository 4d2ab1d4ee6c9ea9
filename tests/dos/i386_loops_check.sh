#!/usr/bin/env bash
# Builds tests/dos/i386_loops_check.cpp with the DOS program's hand-written 386 loops as a 32-bit
# Linux program and runs it: the same g++, flags and header search as the DOS build, -m32 in
# place of -m16, no library.
#   tests/dos/i386_loops_check.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/include/gnu"
: >"$work/include/gnu/stubs-32.h"
# The folders g++ searches for -m16 (its 64-bit C++ configuration, which serves 32-bit code as
# well), which -m32 without the 32-bit development packages lacks.
includes=()
while read -r folder; do includes+=(-isystem "$folder"); done < <(
  g++ -m16 -x c++ -E -v /dev/null -o /dev/null 2>&1 |
    sed -n '/#include <...> search starts here:/,/End of search list./p' | sed -n 's/^ \(\/.*\)/\1/p')
loops=$(sed -n 's/^ *\(src\/.*\/i386\/.*\.cpp\).*/\1/p' cmake/intro.cmake)
# shellcheck disable=SC2086
g++ -std=c++20 -m32 -march=i386 -O2 -ffreestanding -nostdlib -static -fno-pic -no-pie \
  -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-stack-protector \
  -fno-threadsafe-statics -fno-tree-loop-distribute-patterns \
  -Wall -Wextra -Wconversion -Wsign-conversion -Werror \
  -isystem "$work/include" "${includes[@]}" -Isrc \
  tests/dos/i386_loops_check.cpp $loops -o "$work/i386_loops_check"
"$work/i386_loops_check"
