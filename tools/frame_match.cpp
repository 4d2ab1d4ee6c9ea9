// frame_match: finds a picture among the native program's frames that equals a captured one
// (from DOSBox, say), pixel for pixel and palette entry for palette entry at the DAC's 6 bits.
// The program copies each frame to video memory without waiting for the retrace, so a captured
// refresh may show the frame before where the beam (or an emulator drawing the screen in parts)
// passed ahead of the copy, and the new one elsewhere: that counts too, every pixel from one
// of two consecutive frames.
//   frame_match SHOT.png FRAME.png...   (the frames in order)
//   -> prints the equal frame, or "NEW with OLD in N runs" (exit 0); or the nearest (exit 1)
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/common/png_writer.h"

namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  host::Palette8 palette{};
};

bool Load(const std::string& path, Picture& p) {
  std::vector<uint8_t> bytes;
  return host::ReadFile(path, bytes) &&
         host::DecodeIndexedPng(bytes, p.width, p.height, p.pixels, p.palette);
}

// 8-bit components back to the DAC's 6 bits: every widening in use keeps them in the top bits.
bool SameDac(const host::Palette8& a, const host::Palette8& b) {
  for (size_t i = 0; i < 256; ++i) {
    if (a[i].red >> 2 != b[i].red >> 2 || a[i].green >> 2 != b[i].green >> 2 ||
        a[i].blue >> 2 != b[i].blue >> 2) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: frame_match SHOT.png FRAME.png...\n");
    return 2;
  }
  Picture shot;
  if (!Load(argv[1], shot)) {
    std::fprintf(stderr, "frame_match: cannot read '%s' as an indexed PNG\n", argv[1]);
    return 2;
  }
  size_t best_differences = SIZE_MAX;
  std::string best;
  Picture before;
  bool have_before = false;
  for (int i = 2; i < argc; ++i) {
    Picture frame;
    if (!Load(argv[i], frame) || frame.width != shot.width || frame.height != shot.height) {
      have_before = false;
      continue;
    }
    const size_t n = shot.pixels.size();
    size_t differences = 0;
    for (size_t k = 0; k < n; ++k) differences += shot.pixels[k] != frame.pixels[k];
    const bool dac = SameDac(shot.palette, frame.palette);
    if (differences == 0 && dac) {
      std::printf("%s\n", argv[i]);
      return 0;
    }
    if (have_before && dac && SameDac(shot.palette, before.palette)) {
      // Every pixel from one of the two; the runs of the frame before, in raster order, told.
      size_t k = 0;
      size_t old_runs = 0;
      bool in_old = false;
      for (; k < n; ++k) {
        const bool is_new = shot.pixels[k] == frame.pixels[k];
        const bool is_old = shot.pixels[k] == before.pixels[k];
        if (!is_new && !is_old) break;
        if (is_old && !is_new && !in_old) ++old_runs;
        if (is_old != is_new) in_old = is_old;
      }
      if (k == n) {
        std::printf("%s with %s in %zu runs\n", argv[i], argv[i - 1], old_runs);
        return 0;
      }
    }
    before = std::move(frame);
    have_before = true;
    if (differences < best_differences) {
      best_differences = differences;
      best = std::string(argv[i]) + (dac ? "" : " (palette differs)");
    }
  }
  std::printf("no equal frame; nearest %s with %zu pixels different\n", best.c_str(),
              best_differences);
  return 1;
}
