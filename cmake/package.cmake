# `cpack -G DEB` in the build folder: velmora_<version>_<arch>.deb from the install rules, its
# Depends line found by dpkg-shlibdeps from the libraries the program links.
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_CONTACT "Velmora <velmora@velmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DOS demo intro with a starfield, a wire logo and an FM song")
set(CPACK_PACKAGE_DESCRIPTION
    "The Velmora intro, a real-mode DOS demo intro of the early nineties, rebuilt exactly on a small
model of the PC: a starfield, a wire logo with a motion trail, a bitmap-font scroller and a song
on an AdLib FM chip, in a window, headless or recorded as a video.")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://velmora.example/")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ffmpeg is run as a program for --record, not linked: dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)
include(CPack)
