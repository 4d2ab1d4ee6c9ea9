#include "pc/fm_chip.h"

#include <adplug/nemuopl.h>

#include <algorithm>
#include <vector>

namespace pc {

FmChip::FmChip(bool present, int sample_rate) : present_(present), sample_rate_(sample_rate) {
  if (present_) opl_ = std::make_unique<CNemuopl>(sample_rate_);
}

FmChip::~FmChip() = default;

uint8_t FmChip::read_p388(Nanoseconds) { return present_ ? 0x00 : 0xFF; }

void FmChip::write_p388(uint8_t address, Nanoseconds) { address_ = address; }

void FmChip::write_p389(uint8_t value, Nanoseconds) {
  if (present_) opl_->write(address_, value);
}

void FmChip::Render(int16_t* out, size_t frames) {
  if (!present_) {
    std::fill(out, out + frames, int16_t{0});
    return;
  }
  // The core renders stereo; the OPL2 puts the same signal on both sides.
  std::vector<int16_t> stereo(frames * 2);
  opl_->update(stereo.data(), static_cast<int>(frames));
  for (size_t i = 0; i < frames; ++i) out[i] = stereo[i * 2];
}

}  // namespace pc
