#!/usr/bin/env bash
# Sets up, builds and runs every test stage. Each stage runs even when an earlier one failed; the
# failures are listed at the end and the exit code is then 1. Each stage prints its wall and CPU
# time (user + system, which stays meaningful on a machine shared with other work).
#
# Stages: set-up; the C++'s formatting (clang-format); the normal build with its unit, whole-show and end-to-end tests; the web page
# (its WebAssembly against the native program, the page in headless Chromium); the DOS program
# (VELMORA.COM, judged by DOSBox against the native program); the sanitizer builds; the install
# rules and the Debian package (judged by lintian). The sanitizer stage also fuzzes the D00 player
# for 20 s (libFuzzer, built with clang).
#
# Build folders (each kept between runs, so a second run only rebuilds what changed):
#   build/       the normal build (RelWithDebInfo), the one to work in
#   build-asan/  address + undefined-behaviour sanitizers: the tests and the program only
#   build-tsan/  thread sanitizer: the tests only
#   build-release/  scripts/start.sh's Release build, without the tests: the Debian package
# A compiler cache (ccache) shared by every build folder and checkout on this machine makes a
# rebuild after switching branches cheap.
#
# To add a stage: write a function that builds what it needs and runs its tests (a failing
# command fails the stage), and name it in a `stage` line at the bottom.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
export CCACHE_BASEDIR=$PWD CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmora-ccache}

# configure FOLDER [cmake arguments...]
configure() {
  local dir=$1
  shift
  # Warnings fail the build here (not by default, where a packager's compiler may differ).
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DVELMORA_WERROR=ON "$@" >/dev/null
}

# compile FOLDER [targets...]  (all targets when none are named)
compile() {
  local dir=$1
  shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$dir" -j"$jobs" "${targets[@]}"
}

# The sanitizer builds optimise less and keep only line tables: a third of the compile time of
# -O2 -g under the address sanitizer, with stack traces that still name files and lines.
sanitizer_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")

stage_tests() {
  configure build
  compile build
  cd build && ctest --output-on-failure -j"$jobs"
}

# The C++ laid out as .clang-format says (Debian's clang-format): the files that drifted are
# named with the lines that differ.
stage_format() {
  git ls-files -z -- 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'tools/*.h' 'tools/*.cpp' \
    'bench/*.h' 'bench/*.cpp' | xargs -0 clang-format --dry-run -Werror
}

# VELMORA.COM built from the same intro sources and run in DOSBox (needs build/ from the tests).
stage_dos() {
  scripts/build-dos.sh
  # The hand-written 386 loops against the C++ they replace, as a 32-bit program here.
  tests/dos/i386_loops_check.sh
  tests/dos/dosbox_checks.sh
}

stage_asan() {
  # Built without the AVX2 variants, so the plain x86-64 code is tested too.
  configure build-asan -DVELMORA_SANITIZE=address,undefined "${sanitizer_flags[@]}" \
    -DCMAKE_CXX_FLAGS=-DVELMORA_PLAIN_X86_64
  compile build-asan velmora velmora_tests
  # The D00 player under libFuzzer for a fixed time, the song as its seed.
  tests/fuzz/fuzz_d00_player.sh build-asan 20
  cd build-asan
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  # What the tools link is the normal build's check: this build makes only the program and tests.
  ctest --output-on-failure -j"$jobs" -E 'EndToEnd|WindowHostTest|links_no_window_libraries'
  # The in-process window tests load the system's video and GL drivers, which keep allocations
  # for the life of the process (reported from unloaded modules, so no suppression can name
  # them): memory errors are still checked there, leaks are not.
  ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs" -R 'WindowHostTest'
}

stage_tsan() {
  # Without the AVX2 variants too: the code that picks one runs as the program loads, before the
  # thread sanitizer has started, and crashes there (first in render_logo, during the build).
  configure build-tsan -DVELMORA_SANITIZE=thread "${sanitizer_flags[@]}" \
    -DCMAKE_CXX_FLAGS=-DVELMORA_PLAIN_X86_64
  compile build-tsan velmora_tests
  cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j"$jobs" -R 'Thread|Gate|Audio'
}

# The install rules, from the normal build; the Debian package as the README makes it, from the
# Release build of scripts/start.sh (no tests, Debian's hardening flags), judged by lintian.
stage_install() {
  tests/package/install_check.sh build
}
stage_package() {
  VELMORA_WERROR=ON scripts/build-release.sh
  tests/package/deb_check.sh build-release
}

failed=()
summary=()

# The CPU seconds (user + system) of every command this shell has waited for so far. `times`
# must run in this shell itself: a $(...) subshell has children of its own.
cpu_file=$(mktemp)
trap 'rm -f "$cpu_file"' EXIT
take_cpu_reading() { times >"$cpu_file"; }
cpu_reading() {
  awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
                 printf "%.1f", t }' "$cpu_file"
}

# stage NAME COMMAND [arguments...]: runs the command in a subshell that stops at its first
# failing command, and records the outcome and the time it took.
stage() {
  local name=$1
  shift
  echo
  echo "== $name"
  local start_wall start_cpu status
  start_wall=$(date +%s.%N)
  take_cpu_reading
  start_cpu=$(cpu_reading)
  (set -e; "$@")
  status=$?
  local wall cpu outcome=passed
  wall=$(awk -v a="$start_wall" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a }')
  take_cpu_reading
  cpu=$(awk -v a="$start_cpu" -v b="$(cpu_reading)" 'BEGIN { printf "%.0f", b - a }')
  if [ "$status" -ne 0 ]; then
    outcome="FAILED (exit $status)"
    failed+=("$name")
  fi
  echo "== $name: $outcome, ${wall} s wall, ${cpu} s CPU"
  summary+=("$(printf '%-44s %-16s %6s s wall %6s s CPU' "$name" "$outcome" "$wall" "$cpu")")
}

stage "set-up" scripts/setup.sh
stage "formatting" stage_format
stage "unit, whole-show and end-to-end tests" stage_tests
stage "web page" scripts/test-web.sh
stage "DOS program in DOSBox" stage_dos
stage "address and undefined-behaviour sanitizers" stage_asan
stage "thread sanitizer" stage_tsan
stage "install rules and their validators" stage_install
stage "Debian package: install, run, remove" stage_package

echo
echo "== summary"
printf '%s\n' "${summary[@]}"
echo "Benchmarks are built as build/velmora_bench (run on demand)."
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED stages: ${failed[*]}" >&2
  exit 1
fi
echo "All stages passed."
