/*
 * Turns timed FM register writes into a DOSBox Raw OPL 2.0 file. Each write becomes a code/value
 * pair through a fixed register map, and the time since the previous pair becomes delay pairs in
 * front of it. Pairs collect in buffer_, which goes to a regular file every 64 KiB and to a stream
 * only at Close. Open reserves room for the header, and Close writes it with the final pair and
 * millisecond counts, so the calls go Open, any number of Add, then Close.
 */
#include "host/common/dro_writer.h"

#include <array>

namespace host {

namespace {

constexpr size_t kMapSize = 123;

// The registers an OPL2 decodes, in code order: a pair names its register by its code.
constexpr std::array<uint8_t, kMapSize> kCodeMap = [] {
  std::array<uint8_t, kMapSize> map{};
  size_t n = 0;
  // Map order fixes the codes: these five global registers take codes 0 to 4.
  for (const int reg : {0x01, 0x02, 0x03, 0x04, 0x08}) map[n++] = static_cast<uint8_t>(reg);
  for (const int base : {0x20, 0x40, 0x60, 0x80, 0xE0}) {
    for (int slot = 0; slot < 0x16; ++slot) {
      // Only slot offsets whose low three bits are 0 to 5 exist, 18 of the 22, so each operator
      // base adds 18 codes.
      if ((slot & 7) < 6) map[n++] = static_cast<uint8_t>(base + slot);
    }
  }
  // Nine channels per base, then 0xBD: 5 + 90 + 27 + 1 = 123 entries, exactly kMapSize.
  for (const int base : {0xA0, 0xB0, 0xC0}) {
    for (int channel = 0; channel < 9; ++channel) map[n++] = static_cast<uint8_t>(base + channel);
  }
  map[n++] = 0xBD;
  return map;
}();
static_assert(kMapSize < DroWriter::kShortDelay, "codes and delay codes overlap");

constexpr uint8_t kNoCode = 0xFF;
// Reverse map from register to code. Registers outside the map keep kNoCode, which Add skips; no
// real code can equal it, since there are only 123.
constexpr std::array<uint8_t, 256> kCodeOf = [] {
  std::array<uint8_t, 256> codes{};
  codes.fill(kNoCode);
  for (size_t i = 0; i < kCodeMap.size(); ++i) codes[kCodeMap[i]] = static_cast<uint8_t>(i);
  return codes;
}();

constexpr size_t kHeaderSize = 26 + kMapSize;
constexpr size_t kFlushBytes = 1 << 16;
constexpr int64_t kMaxMs = 0xFFFFFFFF;

void PutLe(std::vector<uint8_t>& out, size_t at, uint32_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::span<const uint8_t> DroWriter::CodeMap() { return kCodeMap; }

bool DroWriter::Open(const std::string& path) {
  if (!file_.Create(path)) return false;
  // A pipe or a device gets the whole file at Close, its header first.
  if (file_.streaming()) return true;
  // Room for the header, written with the counts at Close.
  const std::vector<uint8_t> header(kHeaderSize, 0);
  return file_.Write(header.data(), header.size());
}

void DroWriter::Add(std::span<const pc::FmWrite> writes) {
  for (const pc::FmWrite& w : writes) {
    if (stopped()) return;
    const uint8_t code = kCodeOf[w.reg];
    if (code == kNoCode) continue;
    // Nanoseconds truncate to the millisecond the write falls in, and the delay pairs go in before
    // the write's own pair.
    if (!WaitUntil(w.time / 1'000'000) || !Pair(code, w.value)) break;
  }
  // A stream is never flushed here, because its header must come first and is known only at Close.
  if (buffer_.size() >= kFlushBytes && !file_.streaming()) Flush();
}

bool DroWriter::WaitUntil(int64_t ms) {
  if (ms > kMaxMs) {
    full_ = true;
    error_ = "cannot write all of '" + file_.target() +
             "': a DOSBox Raw OPL file holds at most 2^32 - 1 ms";
    return false;
  }
  // Each pass adds one delay pair. A gap of 1000 ms gives 3 long blocks (value 2, 768 ms), then a
  // short delay of 232 ms (value 231). A gap of exactly 256 ms is one short pair with value 255,
  // and a long pair covers at most 65536 ms.
  while (ms > ms_) {
    const int64_t gap = ms - ms_;
    if (gap <= 256) {
      if (!Pair(kShortDelay, static_cast<uint8_t>(gap - 1))) return false;
      ms_ += gap;
    } else {
      const int64_t blocks = gap / 256 > 256 ? 256 : gap / 256;
      if (!Pair(kLongDelay, static_cast<uint8_t>(blocks - 1))) return false;
      ms_ += blocks * 256;
    }
  }
  return true;
}

bool DroWriter::Pair(uint8_t code, uint8_t value) {
  // Delay pairs count toward the limit too. full_ stays set, so Add stops at its next write
  // through stopped().
  if (pairs_ >= max_pairs_) {
    full_ = true;
    error_ = "cannot write all of '" + file_.target() + "': a DOSBox Raw OPL file holds at most " +
             std::to_string(max_pairs_) + " pairs";
    return false;
  }
  buffer_.push_back(code);
  buffer_.push_back(value);
  ++pairs_;
  return true;
}

void DroWriter::Flush() {
  file_.Write(buffer_.data(), buffer_.size());
  buffer_.clear();
}

bool DroWriter::Close(pc::Nanoseconds end) {
  // A full file is not padded, which keeps its counts at what fit and keeps the first message.
  if (!full_) WaitUntil(end / 1'000'000);
  if (!file_.streaming()) Flush();
  std::vector<uint8_t> header(kHeaderSize, 0);
  const char id[] = "DBRAWOPL";
  for (size_t i = 0; i < 8; ++i) header[i] = static_cast<uint8_t>(id[i]);
  PutLe(header, 8, 2, 2);  // version 2.0: major, minor
  PutLe(header, 10, 0, 2);
  PutLe(header, 12, pairs_, 4);
  PutLe(header, 16, static_cast<uint32_t>(ms_), 4);
  header[20] = 0;  // one OPL2
  header[21] = 0;  // code and value interleaved
  header[22] = 0;  // not compressed
  header[23] = kShortDelay;
  header[24] = kLongDelay;
  header[25] = static_cast<uint8_t>(kCodeMap.size());
  for (size_t i = 0; i < kCodeMap.size(); ++i) header[26 + i] = kCodeMap[i];
  // A stream gets the header now and then the whole buffer. A regular file already holds the pairs
  // after the reserved space, so its header overwrites the zeros at the start.
  if (file_.streaming()) {
    file_.Write(header.data(), header.size());
    Flush();
  } else {
    file_.WriteAt(0, header.data(), header.size());
  }
  // A full file is still committed, because its header matches its contents, but the error_ it set
  // makes Close return false.
  return file_.Commit() && error_.empty();
}

}  // namespace host
