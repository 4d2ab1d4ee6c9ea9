# What `cmake --install` puts on a system: the program, its manual page (made from --help by
# help2man, so the two cannot differ), the desktop entry, the icons rendered from the logo by
# render_logo, the AppStream metainfo, the copyright file and the changelog. Debian packages come
# from the same rules (cpack). `cmake --build BUILD --target velmora_data` builds all of it and
# nothing else (no tests).
include(GNUInstallDirs)

# The desktop entry's id: also the window's WM_CLASS and Wayland app id, so that docks and task
# bars pair the window with its entry and icon.
set(VELMORA_APP_ID example.velmora.Velmora)
target_compile_definitions(velmora PRIVATE VELMORA_APP_ID="${VELMORA_APP_ID}")
# Placeholders until the project has public addresses (velmora.example is reserved for
# examples): --help, the metainfo and the package name them.
set(VELMORA_HOMEPAGE "https://velmora.example/")
set(VELMORA_BUG_TRACKER "https://velmora.example/bugs")
target_compile_definitions(velmora PRIVATE VELMORA_BUG_TRACKER="${VELMORA_BUG_TRACKER}"
                                           VELMORA_HOMEPAGE="${VELMORA_HOMEPAGE}")

# The release: the changelog's newest entry names the version and the date. The manual page, the
# metainfo and the package carry that date, so two builds of one release are the same.
file(STRINGS data/changelog VELMORA_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT VELMORA_CHANGELOG_TOP MATCHES "^velmora \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/changelog's newest entry is not version ${PROJECT_VERSION}: "
                      "${VELMORA_CHANGELOG_TOP}")
endif()
file(STRINGS data/changelog VELMORA_CHANGELOG_SIGNATURES REGEX "^ -- ")
list(GET VELMORA_CHANGELOG_SIGNATURES 0 VELMORA_CHANGELOG_SIGNATURE)
string(REGEX REPLACE "^.*>  " "" VELMORA_RELEASE_TIME "${VELMORA_CHANGELOG_SIGNATURE}")
execute_process(COMMAND date -u -d "${VELMORA_RELEASE_TIME}" +%s
                OUTPUT_VARIABLE VELMORA_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND date -u -d "@${VELMORA_RELEASE_EPOCH}" +%Y-%m-%d
                OUTPUT_VARIABLE VELMORA_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

# A demo is a game by Debian's sections: the program goes where games go (/usr/games).
set(VELMORA_INSTALL_GAMESDIR games CACHE PATH "where the program is installed, under the prefix")
install(TARGETS velmora RUNTIME DESTINATION ${VELMORA_INSTALL_GAMESDIR})

find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
set(VELMORA_MAN_INCLUDE ${CMAKE_SOURCE_DIR}/data/velmora.h2m)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/velmora.6.gz
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VELMORA_RELEASE_EPOCH}
          ${HELP2MAN} --no-info --section=6 --no-discard-stderr
          "--name=the Velmora demo intro on a model of the PC"
          --include=${VELMORA_MAN_INCLUDE}
          --output=${CMAKE_BINARY_DIR}/velmora.6 $<TARGET_FILE:velmora>
  # Without the name and time in the header (-n), so the file is the same on every build.
  COMMAND ${GZIP} -9nf ${CMAKE_BINARY_DIR}/velmora.6
  DEPENDS velmora ${VELMORA_MAN_INCLUDE}
  COMMENT "Manual page velmora.6.gz from velmora --help"
  VERBATIM)

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/data/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/data/changelog)

set(VELMORA_ICON_SIZES 16 24 32 48 64 128 256)
set(VELMORA_ICONS)
foreach(size ${VELMORA_ICON_SIZES})
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}/${VELMORA_APP_ID}.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
    COMMAND render_logo --icon ${size} ${icon}
    DEPENDS render_logo
    VERBATIM)
  list(APPEND VELMORA_ICONS ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(velmora_data ALL
  DEPENDS ${CMAKE_BINARY_DIR}/velmora.6.gz ${CMAKE_BINARY_DIR}/changelog.gz ${VELMORA_ICONS})
add_dependencies(velmora_data velmora)

# Without the tests, `all` (and so cpack, which builds it first) makes only what is installed:
# the program, the icons' renderer and the data; the other tools serve the tests.
if(NOT BUILD_TESTING)
  get_property(VELMORA_TARGETS DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${VELMORA_TARGETS})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL EXECUTABLE AND NOT target MATCHES "^(velmora|render_logo)$")
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
endif()

configure_file(data/${VELMORA_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/${VELMORA_APP_ID}.metainfo.xml
               @ONLY)

install(FILES ${CMAKE_BINARY_DIR}/velmora.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES data/${VELMORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${VELMORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
