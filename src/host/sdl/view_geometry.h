// How the window scales the picture on the GPU, and its default size. Sharp scaling is done in
// two steps: nearest-neighbour up by whole factors to 320*k.x by 200*k.y (at least the view's
// size, see AspectFit), then a smooth reduction to the view; every picture pixel becomes the same
// number of output pixels, give or take one blended row or column at an edge.
//   host::Prescale k = host::PrescaleFor(view.width, view.height, max_texture_size);
#pragma once

#include "host/common/aspect_fit.h"
#include "host/common/picture.h"

namespace host {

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
