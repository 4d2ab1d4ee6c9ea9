# `cpack -G DEB` in the build folder: velmora_<version>_<arch>.deb from the install rules, its
# Depends line found by dpkg-shlibdeps from the libraries the program links. For Debian's
# hardening flags, configure the build with dpkg-buildflags' flags (scripts/start.sh does).
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora developers")
set(CPACK_PACKAGE_CONTACT "Velmora developers <dev@velmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DOS demo intro with a starfield, a wire logo and an FM song")
# Debian wraps nothing: the lines stay within 80 columns as written here.
set(CPACK_PACKAGE_DESCRIPTION
    "The Velmora intro, a real-mode DOS demo intro of the early nineties,
rebuilt exactly on a small model of the PC: a starfield, a wire logo with a
motion trail, a bitmap-font scroller and a song on an AdLib FM chip, in a
window, headless or recorded as a video.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VELMORA_HOMEPAGE}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ffmpeg is run as a program for --record, not linked: dpkg-shlibdeps cannot see it. Recording
# is one of the program's main uses, so it comes along unless asked not to.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
# The files' times in the package are the release's (data/changelog), not the build's.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack-project.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "set(ENV{SOURCE_DATE_EPOCH} ${VELMORA_RELEASE_EPOCH})\n")
include(CPack)
