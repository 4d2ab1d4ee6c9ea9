// The song compiler: the song notation to an EdLib D00 module (version 4, one subsong), the
// format the intro's player kit and AdPlug's D00 player read.
//   std::vector<uint8_t> module = content::CompileSong(text);   // throws "line N: ..." on errors
//
// The notation, line by line ('#' at the start of a word comments out the rest of the line; '|'
// may separate bars and groups anywhere and means nothing):
//   song "Velmora Intro"            module name, up to 32 characters
//   author "Nyx"                    author, up to 32 characters
//   tickrate 70                     player ticks per second, 19..255 (default 70)
//   instrument NAME  14 hex bytes   the module's 11 register bytes in D00 order (carrier AD SR
//                                   level 20h wave, modulator AD SR level 20h wave, C0h), then fine
//                                   tune, hard-restart time, hard-restart sustain/release
//                                   (an instrument with a hard restart plays notes of one
//                                   row, or notes a rest follows: the player would cut a
//                                   longer one after its first row)
//   pattern NAME                    rows follow on indented lines
//   channel N speed S [att A]       FM channel 0..8, row clock S (a row every 128 / S ticks),
//                                   attenuation A 0..63; the order list follows on indented lines
// Rows (one 16th per row at speed 16 and 70 ticks a second) are written one word each:
//   C-4 C#4 ... B-7   new note (octave = OPL block); the pitch follows the order's transpose
//   !C-3              a note that ignores the transpose (drums)
//   ~E-4              tied note: the pitch changes without a new attack
//   ---               rest (key off)
//   ...               one more row of the event before; at the start of a pattern, or after
//                     effects, a hold: the note sounding keeps sounding
// Effects go before the row word they belong to, in the same row:
//   @NAME  instrument      L12  level (attenuation 0..63, added to the channel's)
//   vib:D,S  vibrato: F-number step S (0..255) per tick, direction flips every D+1 ticks (D 0..15)
//   slide:+N / slide:-N   F-number change per tick, 1..4095, until the next note
// Order lists name patterns, with an optional transpose and repeat count: bass, bass-4, arp+5*2.
// After its last entry an order list jumps back to its start, or to the entry after a '|:'
// (once a list: what comes before it, an introduction, plays once). All channels must reach
// their loop and go round it in the same number of ticks, so that they stay in step.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace content {

std::vector<uint8_t> CompileSong(std::string_view source);

}  // namespace content
