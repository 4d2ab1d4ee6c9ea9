#!/usr/bin/env bash
# Installs a build into an empty prefix and lets the outside judges look at what landed: every
# file is there, desktop-file-validate and appstreamcli accept the entry and the metainfo, man
# renders the page without a warning and names every option of --help, the icons have their size.
#   tests/package/install_check.sh BUILD-FOLDER
set -euo pipefail
build=$(realpath "$1")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
id=example.velmora.Velmora
problems=0
fail() {
  echo "install check: $*" >&2
  problems=$((problems + 1))
}

cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(games/velmora share/man/man6/velmora.6.gz "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml" share/doc/velmora/copyright share/doc/velmora/changelog.gz)
sizes=(16 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected[@]}"; do
  [ -s "$prefix/$file" ] || fail "missing $file"
done
unexpected=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort |
  comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$unexpected" ] || fail "installed but not expected: $unexpected"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --pedantic --no-net "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "appstreamcli validate"

page=$(MANWIDTH=100 man --warnings -l "$prefix/share/man/man6/velmora.6.gz" 2>"$prefix/man.err") ||
  fail "man -l"
[ ! -s "$prefix/man.err" ] || fail "man warns: $(cat "$prefix/man.err")"
help=$("$prefix/games/velmora" --help)
for option in $(grep -oE -- '--[a-z][a-z-]+' <<<"$help" | sort -u); do
  grep -qF -- "$option" <<<"$page" || fail "the manual page lacks $option"
done
# The sections of the include file, and every exit code that --help names (the numbers up to 255
# in its paragraph on exit codes) in EXIT STATUS.
for section in KEYS "EXIT STATUS" ENVIRONMENT FILES "SEE ALSO" "REPORTING BUGS"; do
  grep -q "^$section\$" <<<"$page" || fail "the manual page has no $section section"
done
exit_status=$(sed -n '/^EXIT STATUS$/,/^[A-Z]/p' <<<"$page")
for code in $(sed -n '/^Exit/,/^$/p' <<<"$help" | grep -oE '\<[0-9]+\>' | awk '$1 <= 255' | sort -u); do
  grep -qE "^ +([0-9]+, )*$code\>" <<<"$exit_status" || fail "the manual page's EXIT STATUS lacks $code"
done

version=$("$prefix/games/velmora" --version | sed -n 1p)
grep -qF "$version" <<<"$(man -l "$prefix/share/man/man6/velmora.6.gz" 2>/dev/null | tail -1)" ||
  fail "the manual page does not carry '$version'"
grep -qF "release version=\"${version#velmora }\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo does not name the release '$version'"

for size in "${sizes[@]}"; do
  got=$(identify -format '%wx%h %[channels]' "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png")
  [ "$got" = "${size}x${size} srgba" ] || fail "icon ${size}: $got"
done

if [ "$problems" -ne 0 ]; then
  echo "install check: $problems problems" >&2
  exit 1
fi
echo "install check: $((${#expected[@]})) files installed and accepted by their validators"
