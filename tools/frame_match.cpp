// frame_match: finds a picture among the native program's frames that equals a captured one
// (from DOSBox, say), pixel for pixel and palette entry for palette entry at the DAC's 6 bits.
// The program copies each frame to video memory without waiting for the retrace, so a captured
// refresh may show the frame before where the beam (or an emulator drawing the screen in parts)
// passed ahead of the copy, and the new one elsewhere: that counts too, every pixel from one
// of two consecutive frames, and such a refresh shows the newer of the two.
//   frame_match SHOT.png FRAME.png...   (the frames in order)
//   -> prints the equal frame, or "NEW with OLD in N runs" (exit 0); or the nearest (exit 1)
//   frame_match --refreshes REFRESH.png... -- FRAME.png...   (every refresh of a video, in order)
//   -> the frame each refresh shows must be the one after the last refresh's: prints every
//      refresh where it is not and a summary (exit 0 when there is none)
#include <cstdio>
#include <cstring>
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

bool SameSize(const Picture& a, const Picture& b) {
  return a.width == b.width && a.height == b.height;
}

size_t Differences(const Picture& a, const Picture& b) {
  size_t differences = 0;
  for (size_t k = 0; k < a.pixels.size(); ++k) differences += a.pixels[k] != b.pixels[k];
  return differences;
}

// Whether every pixel of shot is frame's or before's (two consecutive frames, both with the
// shot's colours) and at least one is frame's alone; counts the runs of before's pixels, in
// raster order, where the two differ.
bool MixOf(const Picture& shot, const Picture& frame, const Picture& before, size_t& old_runs) {
  if (!SameSize(shot, frame) || !SameSize(shot, before) || !SameDac(shot.palette, frame.palette) ||
      !SameDac(shot.palette, before.palette)) {
    return false;
  }
  old_runs = 0;
  bool in_old = false;
  bool any_new = false;
  for (size_t k = 0; k < shot.pixels.size(); ++k) {
    const bool is_new = shot.pixels[k] == frame.pixels[k];
    const bool is_old = shot.pixels[k] == before.pixels[k];
    if (!is_new && !is_old) return false;
    if (is_old && !is_new && !in_old) ++old_runs;
    any_new = any_new || !is_old;
    if (is_old != is_new) in_old = is_old;
  }
  return any_new;
}

bool Equal(const Picture& shot, const Picture& frame) {
  return SameSize(shot, frame) && SameDac(shot.palette, frame.palette) &&
         Differences(shot, frame) == 0;
}

// The frame shot shows: frames[i] whole, or frames[i] mixed with frames[i - 1]; -1 for none.
// Frames near `expected` are tried first.
long Shown(const Picture& shot, const std::vector<Picture>& frames, long expected, bool& mixed) {
  const long n = static_cast<long>(frames.size());
  auto try_at = [&](long i) {
    if (i < 0 || i >= n) return false;
    mixed = false;
    if (Equal(shot, frames[static_cast<size_t>(i)])) return true;
    size_t runs;
    mixed = i > 0 &&
            MixOf(shot, frames[static_cast<size_t>(i)], frames[static_cast<size_t>(i - 1)], runs);
    return mixed;
  };
  for (const long i : {expected, expected - 1, expected + 1, expected + 2}) {
    if (try_at(i)) return i;
  }
  for (long i = 0; i < n; ++i) {
    if (try_at(i)) return i;
  }
  return -1;
}

int MatchRefreshes(int argc, char** argv) {
  int split = 2;
  while (split < argc && std::strcmp(argv[split], "--") != 0) ++split;
  if (split == 2 || split + 1 >= argc) {
    std::fprintf(stderr, "usage: frame_match --refreshes REFRESH.png... -- FRAME.png...\n");
    return 2;
  }
  std::vector<Picture> frames(static_cast<size_t>(argc - split - 1));
  for (size_t i = 0; i < frames.size(); ++i) {
    if (!Load(argv[split + 1 + static_cast<int>(i)], frames[i])) {
      std::fprintf(stderr, "frame_match: cannot read '%s' as an indexed PNG\n",
                   argv[split + 1 + static_cast<int>(i)]);
      return 2;
    }
  }
  long last = -1;
  long first = -1;
  int faults = 0;
  int mixes = 0;
  const int refreshes = split - 2;
  for (int r = 0; r < refreshes; ++r) {
    const char* path = argv[2 + r];
    Picture shot;
    if (!Load(path, shot)) {
      std::fprintf(stderr, "frame_match: cannot read '%s' as an indexed PNG\n", path);
      return 2;
    }
    bool mixed = false;
    const long shown = Shown(shot, frames, last + 1, mixed);
    mixes += mixed;
    if (shown < 0) {
      std::printf("refresh %d (%s): no native frame, nor two consecutive ones\n", r, path);
      ++faults;
    } else if (last >= 0 && shown != last + 1) {
      if (shown <= last) {
        std::printf("refresh %d: frame %ld again (%ld before)\n", r, shown, last);
      } else {
        std::printf("refresh %d: frame %ld after %ld, %ld lost\n", r, shown, last,
                    shown - last - 1);
      }
      ++faults;
    }
    if (shown >= 0) {
      if (first < 0) first = shown;
      last = shown;
    }
  }
  std::printf("%d refreshes, frames %ld to %ld (%d of them two frames mixed): %s\n", refreshes,
              first, last, mixes,
              faults == 0 && refreshes > 0 ? "a new frame at every refresh"
                                           : (std::to_string(faults) + " without").c_str());
  return faults == 0 && refreshes > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--refreshes") == 0) return MatchRefreshes(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: frame_match SHOT.png FRAME.png...\n"
                 "       frame_match --refreshes REFRESH.png... -- FRAME.png...\n");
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
    if (!Load(argv[i], frame) || !SameSize(frame, shot)) {
      have_before = false;
      continue;
    }
    const size_t differences = Differences(shot, frame);
    const bool dac = SameDac(shot.palette, frame.palette);
    if (differences == 0 && dac) {
      std::printf("%s\n", argv[i]);
      return 0;
    }
    size_t old_runs = 0;
    if (have_before && MixOf(shot, frame, before, old_runs)) {
      std::printf("%s with %s in %zu runs\n", argv[i], argv[i - 1], old_runs);
      return 0;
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
