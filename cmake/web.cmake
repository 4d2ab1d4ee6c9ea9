# The web build (emcmake): the intro and the emulated PC as WebAssembly for the page in web/.
# Needs Debian's AdPlug source (scripts/fetch-adplug-source.sh) for its Nuked OPL3 core:
#   emcmake cmake -S . -B build-web-cmake -DVELMORA_ADPLUG_SOURCE=<dir>/adplug
set(VELMORA_ADPLUG_SOURCE "" CACHE PATH "Debian's adplug source tree")
if(NOT EXISTS "${VELMORA_ADPLUG_SOURCE}/src/nukedopl.c")
  message(FATAL_ERROR "VELMORA_ADPLUG_SOURCE must name Debian's adplug source tree")
endif()

# Code that throws (the run-time's exit) needs exceptions at compile and link time.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# WebAssembly's 128-bit SIMD, in every browser since 2021: the intro's lane code (and its class
# layouts, so every file alike) takes the same path as on a PC's vector unit.
add_compile_options(-msimd128)

# AdPlug's headers as the native build includes them: <adplug/...>.
set(adplug_include ${CMAKE_BINARY_DIR}/adplug-include)
file(MAKE_DIRECTORY ${adplug_include})
file(CREATE_LINK ${VELMORA_ADPLUG_SOURCE}/src ${adplug_include}/adplug SYMBOLIC)

# The OPL core is all the program takes from AdPlug (its D00 player is our own).
set(adplug_src ${VELMORA_ADPLUG_SOURCE}/src)
add_library(velmora_adplug STATIC ${adplug_src}/nukedopl.c ${adplug_src}/nemuopl.cpp)
target_include_directories(velmora_adplug SYSTEM PUBLIC ${adplug_include} ${adplug_src})
target_compile_options(velmora_adplug PRIVATE -w)

# The intro and the emulated PC with its FM chip (cmake/intro.cmake).
add_library(velmora_core STATIC
  ${VELMORA_INTRO_SOURCES} ${VELMORA_EMULATED_PC_SOURCES} ${VELMORA_FM_CHIP_SOURCES})
target_include_directories(velmora_core PUBLIC src)
# libc++ 14 lacks <source_location>: the web host supplies it.
target_include_directories(velmora_core SYSTEM PUBLIC src/host/web/compat)
target_compile_options(velmora_core PRIVATE ${VELMORA_WARNINGS})
target_link_libraries(velmora_core PUBLIC velmora_adplug)

set(web_library ${CMAKE_SOURCE_DIR}/src/host/web/web_library.js)
add_executable(velmora_web src/app/web_main.cpp src/host/web/web_host.cpp
  src/host/common/end_fade.cpp src/host/common/key_positions.cpp)
set_target_properties(velmora_web PROPERTIES OUTPUT_NAME velmora SUFFIX .js)
target_compile_options(velmora_web PRIVATE ${VELMORA_WARNINGS})
target_link_libraries(velmora_web PRIVATE velmora_core)
# The main line's retrace wait yields to the page through Asyncify; only the one import sleeps.
target_link_options(velmora_web PRIVATE
  -sASYNCIFY -sASYNCIFY_IMPORTS=[velmora_web_sleep] --js-library ${web_library}
  -sMODULARIZE -sEXPORT_NAME=Velmora -sENVIRONMENT=web,node -sFILESYSTEM=0
  -sINITIAL_MEMORY=16MB -sTOTAL_STACK=1MB -sEXPORTED_RUNTIME_METHODS=[HEAPU8,HEAP16,HEAPU16]
  -sINCOMING_MODULE_JS_API=[wasmBinary,print,printErr,locateFile])
set_property(TARGET velmora_web APPEND PROPERTY LINK_DEPENDS ${web_library})
