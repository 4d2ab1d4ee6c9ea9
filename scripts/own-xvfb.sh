# An X server of the script's own, for the scripts that run windows (sourced, not run):
#   . scripts/own-xvfb.sh
#   start_own_xvfb 1280x1024x24 || exit 1   # sets DISPLAY and xvfb_pid; kill $xvfb_pid at the end
# Xvfb picks a display number that is free at that moment itself (-displayfd), so scripts and
# tests running side by side never race for one, and answers to the caller only once it accepts
# clients. -noreset: a program starting while the last client leaves still finds the display.
start_own_xvfb() {
  local screen=$1 file number=""
  file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$file" ] && break
    sleep 0.1
  done
  number=$(head -1 "$file")
  rm -f "$file"
  if [ -z "$number" ]; then
    echo "$(basename "$0"): Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=:$number
}
