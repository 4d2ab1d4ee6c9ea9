#!/usr/bin/env bash
# Builds the D00 player's libFuzzer target with clang (address and undefined-behaviour
# sanitizers) and runs it for a fixed time, the song as the program exports it as the seed. A
# crash, a sanitizer report or an input that takes longer than 10 s (an Update() that does not
# return) fails it; libFuzzer then keeps the input as BUILD/fuzz/crash-* or timeout-*.
#   tests/fuzz/fuzz_d00_player.sh build-asan 20      # the build folder (its velmora), seconds
set -euo pipefail
build=$1
seconds=${2:-20}
cd "$(dirname "$0")/../.."
out=$build/fuzz
mkdir -p "$out/seeds" "$out/corpus"
clang++ -std=c++20 -O1 -g1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc tests/fuzz/d00_player_fuzz.cpp src/music/d00_player.cpp -o "$out/d00_player_fuzz"
"$build/velmora" --export-song "$out/seeds/velmora.d00"
"$out/d00_player_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$out/" "$out/corpus" "$out/seeds" 2>"$out/fuzz.log" || {
  tail -40 "$out/fuzz.log" >&2
  exit 1
}
grep -E '^stat::number_of_executed_units|^Done' "$out/fuzz.log"
