// The song the intro plays: an EdLib D00 module, version 4, one subsong, 70 ticks a second, five
// FM channels that loop for ever. Built from src/music/song/velmora.song by
//   compile_song src/music/song/velmora.song src/music/song_module.inc
// (tests/music/song_module_tests.cpp checks that the two agree).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace music {

inline constexpr size_t kSongModuleBytes = 1561;

extern const std::array<uint8_t, kSongModuleBytes> SongModule;

}  // namespace music
