# What `cmake --install` puts on a system: the program, its manual page (made from --help by
# help2man, so the two cannot differ), the desktop entry, the icons rendered from the logo by
# render_logo, and the AppStream metainfo. Debian packages come from the same rules (cpack).
include(GNUInstallDirs)

set(VELMORA_APP_ID example.velmora.Velmora)

install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

find_program(HELP2MAN help2man REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/velmora.6
  COMMAND ${HELP2MAN} --no-info --section=6 --no-discard-stderr
          "--name=the Velmora demo intro on a model of the PC"
          --output=${CMAKE_BINARY_DIR}/velmora.6 $<TARGET_FILE:velmora>
  DEPENDS velmora
  COMMENT "Manual page velmora.6 from velmora --help"
  VERBATIM)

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
add_custom_target(velmora_data ALL DEPENDS ${CMAKE_BINARY_DIR}/velmora.6 ${VELMORA_ICONS})

configure_file(data/${VELMORA_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/${VELMORA_APP_ID}.metainfo.xml
               @ONLY)

install(FILES ${CMAKE_BINARY_DIR}/velmora.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES data/${VELMORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${VELMORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
