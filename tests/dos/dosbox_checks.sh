#!/usr/bin/env bash
# The DOS program judged by DOSBox (Debian's, under Xvfb): exit codes after a key, after
# Ctrl-Break and out of memory, a run in the least memory the README names, pictures equal to the
# native program's frames, a new frame at every refresh at the speed of a 486DX-33, and the OPL
# register writes DOSBox captures equal to the native program's --opl-log.
#   tests/dos/dosbox_checks.sh   (after scripts/build-dos.sh and the native build in build/;
#                                KEEP=1 keeps the DOS drives, screenshots and outputs)
set -euo pipefail
cd "$(dirname "$0")/../.."
com=build-dos/VELMORA.COM
for f in "$com" build/velmora build/frame_match build/opl_match; do
  [ -x "$f" ] || [ -f "$f" ] || { echo "dosbox-checks: $f is missing" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
dosbox_pid=""
cleanup() {
  [ -n "$dosbox_pid" ] && kill -9 "$dosbox_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  if [ -n "${KEEP:-}" ]; then echo "dosbox-checks: kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# The least free conventional memory the program runs in, as the README states it (203 KB ends
# with run-time error 203).
least_free_kb=204

# The test-only resident programs: Ctrl-Break after a while, and all memory held but 96 KB (too
# little) or but the least the program runs in.
tsr() {  # source, output, assembler options
  as --32 "${@:3}" "tests/dos/$1" -o "$work/$2.o"
  ld -m elf_i386 -T tests/dos/tsr.ld --oformat binary -o "$work/$2.COM" "$work/$2.o"
}
tsr break_tsr.S BRKTSR
tsr memory_tsr.S MEMTSR
tsr memory_tsr.S LEASTTSR --defsym FREE_KB=$least_free_kb

# A display of our own.
. scripts/own-xvfb.sh
start_own_xvfb 1024x768x24
setxkbmap -option srvrkeys:none 2>/dev/null || true

# The speed of the case whose video is judged: a 486DX-33 by third-party tables of DOSBox
# speeds (scripts/dos-rate.sh finds the slowest that holds).
rate_cycles=12000

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs VELMORA.COM in DOSBox after the given resident program (or none) and DOS command (or
# none); the exit code lands in ELn.TXT files and standard output in OUT.TXT. Then calls the
# case's actions with the window id and the drive.
run() {  # name, resident program or "", actions function, DOS command before the program
  local name=$1 tsr=$2 actions=$3 before=${4:-}
  local drive="$work/$name"
  mkdir -p "$drive" "$drive/shots"
  cp "$com" "$drive/"
  [ -n "$tsr" ] && cp "$work/$tsr" "$drive/"
  cat >"$drive/run.conf" <<CONF
[dosbox]
captures=$drive/shots
[cpu]
cycles=fixed $rate_cycles
[autoexec]
mount c $drive
c:
$tsr
$before
VELMORA.COM > OUT.TXT
if errorlevel 0 echo 0 > EL0.TXT
if errorlevel 1 echo 1 > EL1.TXT
if errorlevel 2 echo other > EL2.TXT
if errorlevel 203 echo 203 > EL203.TXT
if errorlevel 204 echo other > EL204.TXT
if errorlevel 255 echo 255 > EL255.TXT
exit
CONF
  # Line-buffered, so that its messages can be waited for.
  stdbuf -oL dosbox -conf dos/dosbox.conf -conf "$drive/run.conf" >"$drive/dosbox.log" 2>&1 &
  dosbox_pid=$!
  local window
  window=$(timeout 20 xdotool search --sync --class dosbox | head -1)
  $actions "$window" "$drive"
  for _ in $(seq 300); do kill -0 "$dosbox_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$dosbox_pid" 2>/dev/null; then
    fail "$name: DOSBox still running 30 s after the case ended"
    kill -9 "$dosbox_pid"
  fi
  wait "$dosbox_pid" 2>/dev/null || true
  dosbox_pid=""
}

# DOSBox's shell opens a redirection even when the condition before it is false: each level
# has its own file, and the highest one written holds the code.
code_of() {
  local code=none
  for n in 0 1 2 203 204 255; do
    [ -s "$1/EL$n.TXT" ] && code=$(tr -d '\r\n ' <"$1/EL$n.TXT")
  done
  echo "$code"
}

# A key after fourteen seconds of the show: ten seconds of it captured as video (DOSBox keeps
# every refresh), with three screenshots during it. DOS waits at 'pause' until DOSBox's OPL
# capture is armed, so the capture sees the program's writes from the first.
key_actions() {
  local window=$1 drive=$2
  xdotool windowfocus "$window" 2>/dev/null || true
  # A key DOSBox gets before its keyboard is up is lost: again until it answers.
  for _ in 1 2 3 4 5; do
    xdotool key --window "$window" ctrl+alt+F7
    for _ in $(seq 10); do
      grep -q "Preparing to capture Raw OPL" "$drive/dosbox.log" && break 2
      sleep 0.1
    done
  done
  xdotool key --window "$window" space
  sleep 3
  # DOSBox makes a new window when the program changes the video mode: look it up again.
  window=$(xdotool search --class dosbox | tail -1)
  xdotool windowfocus "$window" 2>/dev/null || true
  xdotool key --window "$window" ctrl+alt+F5
  for _ in 1 2 3; do
    sleep 3
    xdotool key --window "$window" ctrl+F5
  done
  sleep 1
  xdotool key --window "$window" ctrl+alt+F5
  # The OPL capture ends during the show, the span the native log covers too.
  xdotool key --window "$window" ctrl+alt+F7
  sleep 0.5
  xdotool key --window "$window" space
}
run key "" key_actions pause
drive="$work/key"
[ "$(code_of "$drive")" = 0 ] || fail "after a key: exit code $(code_of "$drive"), expected 0"

# The OPL register writes: DOSBox's capture against the native log of a longer span.
[ "$(grep -c "Preparing to capture Raw OPL" "$drive/dosbox.log")" = 1 ] &&
  grep -q "Stopped Raw OPL capturing" "$drive/dosbox.log" ||
  fail "the OPL capture was not started once before the program and stopped during the show"
build/velmora --headless --frames 1400 --opl-log "$work/native.dro" >/dev/null
capture=$(ls "$drive"/shots/*.dro 2>/dev/null | head -1)
if [ -z "$capture" ]; then
  fail "DOSBox captured no OPL register writes"
elif result=$(build/opl_match "$capture" "$work/native.dro"); then
  echo "OPL capture: $result"
else
  fail "OPL capture: $result"
fi

# The native program's frames of the same span (DOSBox runs no faster than 70 frames a second).
build/velmora --headless --no-sound --frames 1400 --dump-frames "$work/native" >/dev/null
matched=0
for shot in "$drive"/shots/*.png; do
  [ -f "$shot" ] || continue
  if result=$(build/frame_match "$shot" "$work"/native/frame-*.png); then
    echo "screenshot $(basename "$shot") equals native ${result//$work\/native\//}"
    matched=$((matched + 1))
  else
    echo "screenshot $(basename "$shot"): $result"
  fi
done
# Every screenshot is a native frame, or two consecutive ones mixed where the copy to video
# memory (not tied to the retrace) and the drawing of the screen crossed.
[ "$matched" -ge 1 ] && [ "$matched" -eq "$(ls "$drive"/shots/*.png | wc -l)" ] ||
  fail "$matched screenshots equal native frames"

# The frame rate at cycles=fixed $rate_cycles: every captured refresh matched to the native frames
# (one that mixes two frames shows the newer), the frame number advancing by one at each. A
# repeated picture alone would miss a late frame, which shows as such a mix.
video=$(ls "$drive"/shots/*.avi 2>/dev/null | head -1)
if [ -z "$video" ]; then
  fail "no video captured"
else
  mkdir -p "$work/refreshes"
  ffmpeg -v error -i "$video" -map 0:v -f image2 "$work/refreshes/%05d.png"
  refreshes=$(ls "$work/refreshes" | wc -l)
  result=$(build/frame_match --refreshes "$work"/refreshes/*.png -- "$work"/native/frame-*.png) ||
    fail "frame rate at $rate_cycles cycles: a refresh without the next frame"
  echo "$result" | tail -6 | sed "s/^/frame rate at $rate_cycles cycles: /"
  # DOSBox falls behind the wall clock on a busy machine; the capture still holds every refresh
  # of the span it covers.
  [ "$refreshes" -ge 300 ] || fail "only $refreshes refreshes captured"
fi

run break BRKTSR.COM true
drive="$work/break"
[ "$(code_of "$drive")" = 255 ] || fail "after Ctrl-Break: exit code $(code_of "$drive"), expected 255"

run memory MEMTSR.COM true
drive="$work/memory"
[ "$(code_of "$drive")" = 203 ] || fail "out of memory: exit code $(code_of "$drive"), expected 203"
report=$(tr -d '\r' <"$drive/OUT.TXT" 2>/dev/null || true)
[[ "$report" =~ ^Runtime\ error\ 203\ at\ [0-9A-F]{4}:[0-9A-F]{4}\.$ ]] ||
  fail "out of memory: report '$report'"

# With the least memory it needs, the show runs until a key.
key_later_actions() {
  sleep 4
  local window
  window=$(xdotool search --class dosbox | tail -1)
  xdotool windowfocus "$window" 2>/dev/null || true
  xdotool key --window "$window" space
}
run least LEASTTSR.COM key_later_actions
drive="$work/least"
[ "$(code_of "$drive")" = 0 ] ||
  fail "with $least_free_kb KB free: exit code $(code_of "$drive"), expected 0 after a key"

if [ "$failures" -gt 0 ]; then
  echo "dosbox-checks: $failures failed"
  exit 1
fi
echo "dosbox-checks: all passed"
