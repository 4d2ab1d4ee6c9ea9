# The intro's sources and the warnings its code is built with, listed once for every build that
# compiles them: the native program (CMakeLists.txt), the web page (cmake/web.cmake) and the DOS
# program (cmake/dos.cmake). Paths are relative to the source folder.

# The intro itself: the same files on every target.
set(VELMORA_INTRO_SOURCES
  src/display/overlay_bands.cpp
  src/display/palette.cpp
  src/display/primitives.cpp
  src/driver/intro.cpp
  src/effects/logo/draw_line.cpp
  src/effects/logo/logo.cpp
  src/effects/logo/logo_lines.cpp
  src/effects/logo/pixel_lists.cpp
  src/effects/logo/tables.cpp
  src/effects/scroller/blit_transparent.cpp
  src/effects/scroller/font.cpp
  src/effects/scroller/font_blob.cpp
  src/effects/scroller/scroll_text.cpp
  src/effects/scroller/scroller.cpp
  src/effects/stars/starfield.cpp
  src/music/d00_player.cpp
  src/music/music_driver.cpp
  src/music/player_kit.cpp
  src/music/port_opl.cpp
  src/music/song_module.cpp)

# The DOS program's hand-written 386 loops, each in place of the file of its name one folder up.
set(VELMORA_INTRO_I386_SOURCES
  src/effects/logo/i386/pixel_lists.cpp
  src/effects/scroller/i386/blit_transparent.cpp)

# The emulated PC the intro runs on inside a host (the native program and the web page).
set(VELMORA_EMULATED_PC_SOURCES
  src/pc/bios_keystroke.cpp
  src/pc/code_page_437.cpp
  src/pc/keyboard.cpp
  src/pc/machine.cpp
  src/pc/pit.cpp
  src/pc/runtime.cpp
  src/pc/vga.cpp)
# Its FM chip, around the OPL emulator that AdPlug ships.
set(VELMORA_FM_CHIP_SOURCES src/pc/fm_chip.cpp)

# The real PC and the DOS program's start-up: the DOS program alone.
set(VELMORA_REAL_PC_SOURCES
  src/pc/dos/compiler_support.cpp
  src/pc/dos/real_pc.cpp
  src/pc/dos/retrace_watch.cpp)
set(VELMORA_DOS_ENTRY_SOURCES src/app/dos/dos_main.cpp)
set(VELMORA_DOS_START_UP src/pc/dos/start_up.S)
set(VELMORA_DOS_LINKER_SCRIPT src/app/dos/velmora.ld)

# Warnings fail the DOS and web builds, and the native one in the test command and CI
# (scripts/test.sh turns it on): not a packager's native build, whose newer compiler may warn
# about something new.
if(VELMORA_DOS OR EMSCRIPTEN)
  set(VELMORA_WERROR_DEFAULT ON)
else()
  set(VELMORA_WERROR_DEFAULT OFF)
endif()
option(VELMORA_WERROR "treat warnings as errors" ${VELMORA_WERROR_DEFAULT})
set(VELMORA_WARNINGS -Wall -Wextra -Wconversion -Wsign-conversion)
if(VELMORA_WERROR)
  list(APPEND VELMORA_WARNINGS -Werror)
endif()
