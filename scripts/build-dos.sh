#!/usr/bin/env bash
# Builds build-dos/VELMORA.COM, the intro as a DOS program for a 386 with a VGA (and an AdLib),
# from the same intro sources as the native program, with Debian's g++ and binutils.
#   scripts/build-dos.sh            -> build-dos/VELMORA.COM (and velmora.elf, velmora.map)
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for tool in g++ ld objcopy; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "build-dos: installing g++ and binutils"
  export DEBIAN_FRONTEND=noninteractive
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends g++ binutils >/dev/null
fi

out=build-dos
mkdir -p "$out/obj" "$out/include/gnu"
# -m16 with the C++ library's headers asks for the 32-bit glibc stubs header; nothing of glibc
# is used, so an empty one serves.
: >"$out/include/gnu/stubs-32.h"

# -O2, not -Os: a 386 pays for every instruction, and in DOSBox at 20,000 cycles/ms the -Os
# program lost a third of its frames; the program grows by 3 KB.
flags=(-std=c++20 -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -nostdlib -O2
  -fno-pic -fno-asynchronous-unwind-tables -fno-stack-protector -fno-threadsafe-statics
  -fno-use-cxa-atexit -ffunction-sections -fdata-sections -DNDEBUG
  # memcpy and memset stay builtins (short ones become moves); g++ -m16 writes its own string
  # instructions with 16-bit addresses, so every block move and fill goes to ours.
  -fbuiltin -mstringop-strategy=libcall
  -Wall -Wextra -Wconversion -Wsign-conversion -Werror -isystem "$out/include" -Isrc)

# The intro, the real PC and the DOS entry. The intro's sources are the native program's.
sources=(src/display/*.cpp src/driver/intro.cpp src/effects/*/*.cpp src/music/*.cpp
  src/pc/dos/*.cpp src/app/dos/*.cpp)
objects=()
for source in "${sources[@]}"; do
  object="$out/obj/$(echo "${source#src/}" | tr / _).o"
  g++ "${flags[@]}" -c "$source" -o "$object"
  objects+=("$object")
done
g++ -m16 -march=i386 -c src/pc/dos/start_up.S -o "$out/obj/start_up.o"

ld -m elf_i386 --no-warn-rwx-segments -T src/app/dos/velmora.ld --gc-sections -Map "$out/velmora.map" \
  -o "$out/velmora.elf" "$out/obj/start_up.o" "${objects[@]}"
objcopy -O binary "$out/velmora.elf" "$out/VELMORA.COM"
size=$(stat -c %s "$out/VELMORA.COM")
echo "build-dos: $out/VELMORA.COM, $size bytes"

# g++ -m16 can write string instructions with 16-bit addresses (SI, DI, CX), which miss every
# block above the program's 64 KB: none may be left in the compiled code.
bad=$(objdump -d -Mi8086 "${objects[@]}" | grep -E '\b(rep[a-z]* )?(stos|movs[bwl]?|lods|scas|cmps)\b' |
  grep -v '67 ' || true)
if [ -n "$bad" ]; then
  echo "build-dos: string instructions with 16-bit addresses:" >&2
  echo "$bad" >&2
  exit 1
fi
