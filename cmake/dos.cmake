# The DOS program (CMakeLists.txt includes this under cmake/dos-toolchain.cmake): the intro's
# sources of cmake/intro.cmake with the real PC, compiled freestanding for a 386 in real mode.
enable_language(ASM)

# -m16 with the C++ library's headers asks for the 32-bit glibc stubs header; nothing of glibc
# is used, so an empty one serves.
set(dos_include ${CMAKE_BINARY_DIR}/include)
file(WRITE ${dos_include}/gnu/stubs-32.h "")

# The intro's sources, with the hand-written 386 loops in place of their C++ namesakes.
set(dos_intro_sources ${VELMORA_INTRO_SOURCES})
foreach(loops ${VELMORA_INTRO_I386_SOURCES})
  string(REPLACE "/i386/" "/" replaced ${loops})
  list(TRANSFORM dos_intro_sources REPLACE "^${replaced}$" ${loops})
endforeach()
add_library(velmora_dos_objects OBJECT
  ${dos_intro_sources} ${VELMORA_REAL_PC_SOURCES} ${VELMORA_DOS_ENTRY_SOURCES})
target_include_directories(velmora_dos_objects PRIVATE src)
target_include_directories(velmora_dos_objects SYSTEM PRIVATE ${dos_include})
# -O2, not -Os: a 386 pays for every instruction, and in DOSBox at 20,000 cycles/ms the -Os
# program lost a third of its frames; the program grows by 3 KB.
target_compile_options(velmora_dos_objects PRIVATE
  -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -nostdlib -O2
  -fno-pic -fno-asynchronous-unwind-tables -fno-stack-protector -fno-threadsafe-statics
  -fno-use-cxa-atexit -ffunction-sections -fdata-sections
  # memcpy and memset stay builtins (short ones become moves); g++ -m16 writes its own string
  # instructions with 16-bit addresses, so every block move and fill goes to ours.
  -fbuiltin -mstringop-strategy=libcall
  ${VELMORA_WARNINGS})
target_compile_definitions(velmora_dos_objects PRIVATE NDEBUG)
# The run-time's messages name source files as src/...: the program is the same from any folder.
target_compile_options(velmora_dos_objects PRIVATE -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

# The start-up first: the .COM image begins with its entry at 100h.
add_executable(velmora_dos ${VELMORA_DOS_START_UP} $<TARGET_OBJECTS:velmora_dos_objects>)
set_target_properties(velmora_dos PROPERTIES OUTPUT_NAME velmora SUFFIX .elf LINKER_LANGUAGE ASM
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/${VELMORA_DOS_LINKER_SCRIPT})
target_compile_options(velmora_dos PRIVATE -m16 -march=i386)
set(CMAKE_ASM_LINK_EXECUTABLE
  "ld -m elf_i386 --no-warn-rwx-segments -T ${CMAKE_SOURCE_DIR}/${VELMORA_DOS_LINKER_SCRIPT} --gc-sections -Map ${CMAKE_BINARY_DIR}/velmora.map -o <TARGET> <OBJECTS>")

# g++ -m16 can write string instructions with 16-bit addresses (SI, DI, CX), which miss every
# block above the program's 64 KB: none may be left in the compiled code. Then the flat image.
add_custom_command(TARGET velmora_dos POST_BUILD
  COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/dos-string-check.sh $<TARGET_OBJECTS:velmora_dos_objects>
  COMMAND objcopy -O binary $<TARGET_FILE:velmora_dos> ${CMAKE_BINARY_DIR}/VELMORA.COM
  COMMAND sh -c "echo build-dos: VELMORA.COM, $(stat -c %s VELMORA.COM) bytes"
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  BYPRODUCTS ${CMAKE_BINARY_DIR}/VELMORA.COM
  VERBATIM COMMAND_EXPAND_LISTS)
