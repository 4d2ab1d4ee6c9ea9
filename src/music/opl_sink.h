// Where a player's register writes go: a real chip behind its ports, or a recorder in a test.
//   class Chip : public music::OplSink { void Write(uint8_t reg, uint8_t value) override; ... };
#pragma once

#include <cstdint>

namespace music {

class OplSink {
 public:
  // One register write: address, then data.
  virtual void Write(uint8_t reg, uint8_t value) = 0;
  // The chip's reset as the player kit does it (every channel keyed off and quiet, melodic mode).
  virtual void Reset() = 0;

 protected:
  ~OplSink() = default;
};

}  // namespace music
