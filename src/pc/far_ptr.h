// A real-mode far address: segment and offset.
#pragma once

#include <cstdint>

namespace pc {

struct FarPtr {
  uint16_t segment = 0;
  uint16_t offset = 0;
  friend bool operator==(const FarPtr&, const FarPtr&) = default;
};

}  // namespace pc
