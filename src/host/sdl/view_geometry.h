// Where the 320x200 picture goes in a window: at 4:3 (each pixel 1.2 times as tall as it is
// wide, as a VGA monitor shows mode 13h), centred, with black bars where the shapes differ.
//   host::ViewRect view = host::AspectFit(out_width, out_height);
//   host::Prescale k = host::PrescaleFor(view.width, view.height, max_texture_size);
// Sharp scaling is done in two steps: nearest-neighbour up by whole factors to 320*k.x by
// 200*k.y (at least the view's size), then a smooth reduction to the view; every picture pixel
// becomes the same number of output pixels, give or take one blended row or column at an edge.
#pragma once

namespace host {

inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 200;
// The shape of the picture on the monitor.
inline constexpr int kAspectWidth = 4;
inline constexpr int kAspectHeight = 3;

struct ViewRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

// The largest 4:3 rectangle centred in an output of `width` x `height` pixels.
ViewRect AspectFit(int width, int height);

struct Prescale {
  int x = 1;
  int y = 1;
  friend bool operator==(const Prescale&, const Prescale&) = default;
};

// The smallest whole factors per axis whose multiples of the picture cover a view of
// `width` x `height`, kept within a texture size limit.
Prescale PrescaleFor(int width, int height, int max_texture_size);

// The default window: the largest n for which 320n x 240n fits in nine tenths of the usable
// desktop (at least 1).
int DefaultWindowScale(int usable_width, int usable_height);

}  // namespace host
