#!/usr/bin/env bash
# Fetches Debian's source of AdPlug (for its Nuked OPL3 core) into a scratch folder, through a
# private sources list: the system's own package lists are neither read nor changed.
#   scripts/fetch-adplug-source.sh DIR [PACKAGE...]   # unpacks each into DIR/PACKAGE
set -euo pipefail
dir=$(realpath -m "${1:?usage: fetch-adplug-source.sh DIR [PACKAGE...]}")
shift
packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(adplug)

missing=()
for p in "${packages[@]}"; do
  [ -d "$dir/$p" ] || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

mkdir -p "$dir/parts" "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/download"
cat >"$dir/parts/src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$dir/parts"
  -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache" -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" -qq update
(cd "$dir/download" && apt-get "${apt_options[@]}" -qq source --download-only "${missing[@]}")
for p in "${missing[@]}"; do
  # apt checked the files against the signed index; the tree goes in place only when whole.
  dsc=$(ls "$dir/download/${p}_"*.dsc | head -n 1)
  rm -rf "$dir/$p.partial"
  dpkg-source --no-check -x "$dsc" "$dir/$p.partial" >/dev/null
  mv "$dir/$p.partial" "$dir/$p"
done
