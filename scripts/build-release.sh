#!/usr/bin/env bash
# Builds the program and everything `cmake --install` and `cpack` take (manual page, icons,
# metainfo, copyright, changelog) in build-release/, without the tests: a Release build with
# Debian's hardening flags from dpkg-buildflags, its file names relative to the source folder
# (-ffile-prefix-map), so two checkouts make the same program and package.
#   scripts/build-release.sh            # warnings do not fail the build
#   VELMORA_WERROR=ON scripts/build-release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-release
export CCACHE_BASEDIR=$PWD CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmora-ccache}

cflags="" cxxflags="" ldflags=""
if command -v dpkg-buildflags >/dev/null; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cppflags=$(dpkg-buildflags --get CPPFLAGS)
  cflags="$cppflags $(dpkg-buildflags --get CFLAGS)"
  cxxflags="$cppflags $(dpkg-buildflags --get CXXFLAGS)"
  ldflags=$(dpkg-buildflags --get LDFLAGS)
fi
# dpkg-buildflags maps the current folder where it can; the same mapping where it does not.
case "$cxxflags" in
  *-ffile-prefix-map=*) ;;
  *) cflags+=" -ffile-prefix-map=$PWD=." cxxflags+=" -ffile-prefix-map=$PWD=." ;;
esac

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DVELMORA_WERROR="${VELMORA_WERROR:-OFF}" \
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$build" -j"$(nproc)" --target velmora velmora_data
