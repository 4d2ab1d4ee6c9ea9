/*
 * Holds the song module's bytes, taken from the generated include file.
 */
#include "music/song_module.h"

namespace music {

const std::array<uint8_t, kSongModuleBytes> SongModule = {
#include "music/song_module.inc"
};

}  // namespace music
