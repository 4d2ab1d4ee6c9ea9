// Where the picture goes in an output of any size: at 4:3, centred, with black bars where the
// shapes differ. The window, its CPU scaler and the recording all place it so.
//   host::ViewRect view = host::AspectFit(out_width, out_height);
#pragma once

namespace host {

struct ViewRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

// The largest 4:3 rectangle centred in an output of `width` x `height` pixels, its sides
// rounded to the nearest whole pixel and never beyond the output (empty for an empty output).
ViewRect AspectFit(int width, int height);

}  // namespace host
