# VELMORA.COM, the intro as a DOS program for a 386, built by Debian's g++ writing 16-bit code
# (-m16) and linked by GNU ld with the program's own script into a flat .COM image:
#   cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/dos-toolchain.cmake
#   cmake --build build-dos        -> build-dos/VELMORA.COM (and velmora.elf, velmora.map)
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER g++)
# Nothing links without the program's script and start-up, so the compiler checks stop at objects.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(VELMORA_DOS ON)
