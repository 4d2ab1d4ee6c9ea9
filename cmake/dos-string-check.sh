#!/bin/sh
# dos-string-check.sh OBJECT...: fails, naming them, when the compiled code holds string
# instructions with 16-bit addresses (no 67h address-size prefix). g++ -m16 can write such
# instructions, and they miss every block above the DOS program's 64 KB.
listing=$(objdump -d -Mi8086 "$@") || exit 1
bad=$(printf '%s\n' "$listing" | grep -E '\b(rep[a-z]* )?(stos|movs[bwl]?|lods|scas|cmps)\b' |
  grep -v '67 ')
if [ -n "$bad" ]; then
  echo "build-dos: string instructions with 16-bit addresses:" >&2
  echo "$bad" >&2
  exit 1
fi
