#!/usr/bin/env bash
# Builds the Debian package of a build folder, lets lintian judge it (no error and no warning,
# pedantic), installs it with apt-get (as root, or through sudo), runs the installed program
# away from the build tree, and removes the package again, also when a step fails. Refuses to
# touch a velmora package that was installed before.
#   tests/package/deb_check.sh BUILD-FOLDER
set -euo pipefail
build=$(realpath "$1")
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "deb check: needs root or sudo to install" >&2; exit 1; }
  sudo="sudo"
fi

rm -f "$build"/velmora_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/velmora_*.deb)
echo "deb check: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb --field "$deb" Depends
# (Minimal systems may be set to leave manual pages out when installing: look in the package.)
# The listing is read whole first: grep -q stops at the first match, and dpkg-deb, still writing
# into the closed pipe, would die of SIGPIPE and fail the pipeline under pipefail.
contents=$(dpkg-deb --contents "$deb")
grep -q ' ./usr/share/man/man6/velmora.6.gz$' <<<"$contents" ||
  { echo "deb check: the package has no manual page" >&2; exit 1; }

# Errors and warnings fail; the informational tags are shown.
lintian --pedantic --info --fail-on error,warning "$deb" ||
  { echo "deb check: lintian found errors or warnings" >&2; exit 1; }
echo "deb check: lintian --pedantic: no error, no warning"

work=$(mktemp -d)
# One package test at a time on a machine: another checkout's run must not remove ours.
exec 9>/tmp/velmora-deb-check.lock
flock 9
if dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -q "install ok installed"; then
  echo "deb check: a velmora package is already installed here; not replacing it" >&2
  exit 1
fi
cleanup() {
  $sudo dpkg --purge velmora >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$deb" "$work/"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 \
  "$work/$(basename "$deb")" >/dev/null

# The installed program, from an empty folder with a plain environment.
cd "$work"
run() { env -i PATH=/usr/bin:/bin:/usr/games HOME="$work" "$@"; }
[ "$(run sh -c 'command -v velmora')" = /usr/games/velmora ] || { echo "deb check: velmora is not /usr/games/velmora" >&2; exit 1; }
output=$(run velmora --headless --frames 10)
grep -q "velmora.example" <<<"$output" || { echo "deb check: no farewell line: $output" >&2; exit 1; }
run velmora --version
$sudo dpkg --remove velmora >/dev/null
if [ -e /usr/games/velmora ]; then
  echo "deb check: /usr/games/velmora is still there after dpkg --remove" >&2
  exit 1
fi
echo "deb check: installed, ran 10 frames outside the build tree, removed"
