# The unit, whole-show and end-to-end tests (ctest), and the benchmarks (build/velmora_bench).
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

file(GLOB_RECURSE VELMORA_TEST_SOURCES CONFIGURE_DEPENDS tests/*_tests.cpp tests/test_*.cpp)
add_executable(velmora_tests ${VELMORA_TEST_SOURCES})
target_include_directories(velmora_tests PRIVATE tests)
target_compile_options(velmora_tests PRIVATE ${VELMORA_WARNINGS})
# AdPlug's own D00 player judges ours in the tests.
target_link_libraries(velmora_tests PRIVATE velmora_content velmora_window_host PkgConfig::ADPLUG
  GTest::gtest GTest::gtest_main)
target_compile_definitions(velmora_tests PRIVATE
  VELMORA_BINARY="$<TARGET_FILE:velmora>"
  VELMORA_VERSION="${PROJECT_VERSION}"
  OPL_MATCH_BINARY="$<TARGET_FILE:opl_match>"
  VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(velmora_tests velmora opl_match)
# The content and checking tools run where no display is: they need neither SDL nor X11.
foreach(tool render_logo opl_match frame_match compile_song make_font)
  add_test(NAME ${tool}_links_no_window_libraries
    COMMAND sh -c "readelf -d '$<TARGET_FILE:${tool}>' > ${tool}.needed && ! grep -iE 'NEEDED.*(SDL|X11|xcb)' ${tool}.needed")
endforeach()
# The program plays with its own D00 player: AdPlug's is for the tests alone.
add_test(NAME program_links_no_adplug_player
  COMMAND sh -c "! nm -C --undefined-only '$<TARGET_FILE:velmora>' | grep -q Cd00Player")
# The player is freestanding: it compiles for a 16-bit DOS program and needs nothing at link
# time there (no library call, no 64-bit division helper).
file(WRITE ${CMAKE_BINARY_DIR}/m16-stubs/gnu/stubs-32.h "")
add_test(NAME music_player_is_freestanding
  COMMAND sh -c "'${CMAKE_CXX_COMPILER}' -std=c++20 -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -Os -Wall -Wextra -Wconversion -Wsign-conversion -Werror -isystem '${CMAKE_BINARY_DIR}/m16-stubs' -I'${CMAKE_SOURCE_DIR}/src' -c '${CMAKE_SOURCE_DIR}/src/music/d00_player.cpp' -o d00_player_m16.o && nm -u d00_player_m16.o > d00_player_m16.undefined && test ! -s d00_player_m16.undefined")
include(GoogleTest)
# A test that cannot run here (GTEST_SKIP: no root, no Xvfb) shows as skipped, not as passed.
gtest_discover_tests(velmora_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600
  SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")

if(benchmark_FOUND)
  file(GLOB VELMORA_BENCH_SOURCES CONFIGURE_DEPENDS bench/*.cpp)
  if(VELMORA_BENCH_SOURCES)
    add_executable(velmora_bench ${VELMORA_BENCH_SOURCES})
    target_compile_options(velmora_bench PRIVATE ${VELMORA_WARNINGS})
    target_include_directories(velmora_bench PRIVATE tests)  # the tests' support headers
    target_link_libraries(velmora_bench PRIVATE velmora_window_host benchmark::benchmark benchmark::benchmark_main)
  endif()
endif()
