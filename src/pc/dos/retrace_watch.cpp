#include "pc/dos/retrace_watch.h"

#include "pc/dos/bios.h"

namespace pc::dos {

namespace {

constexpr uint16_t kPitChannel2 = 0x42;
constexpr uint16_t kPitControl = 0x43;
constexpr uint16_t kSpeakerPort = 0x61;
constexpr uint8_t kChannel2Gate = 0x01;
constexpr uint8_t kSpeakerOn = 0x02;
constexpr uint8_t kChannel2RateGenerator = 0xB4;  // channel 2, low then high byte, mode 2
constexpr uint8_t kLatchChannel2 = 0x80;
// A retrace predicted this early is still taken: one that has not begun yet only ends the
// frame loop's wait a moment before it does.
constexpr uint16_t kEarlySlack = 120;  // 100 us
// Past three periods the clock may have wrapped (54.9 ms): no prediction then.
constexpr uint16_t kPredictionLimit = 3 * RetraceWatch::kRetracePeriod;

}  // namespace

volatile bool RetraceWatch::in_routine_ = false;
volatile bool RetraceWatch::hidden_ = false;
volatile uint16_t RetraceWatch::hidden_at_ = 0;
bool RetraceWatch::clock_running_ = false;
bool RetraceWatch::edge_known_ = false;
uint16_t RetraceWatch::last_edge_ = 0;
bool RetraceWatch::saw_low_ = false;
uint16_t RetraceWatch::routine_start_ = 0;
uint8_t RetraceWatch::saved_speaker_ = 0;

void RetraceWatch::Start() {
  saved_speaker_ = InPort(kSpeakerPort);
  OutPort(kSpeakerPort, static_cast<uint8_t>((saved_speaker_ & ~kSpeakerOn) | kChannel2Gate));
  OutPort(kPitControl, kChannel2RateGenerator);
  OutPort(kPitChannel2, 0);  // 0 counts 65,536
  OutPort(kPitChannel2, 0);
  clock_running_ = true;
}

void RetraceWatch::Stop() {
  if (!clock_running_) return;
  clock_running_ = false;
  OutPort(kSpeakerPort, saved_speaker_);
}

uint16_t RetraceWatch::Clock() {
  OutPort(kPitControl, kLatchChannel2);
  const uint8_t low = InPort(kPitChannel2);
  const uint8_t high = InPort(kPitChannel2);
  return static_cast<uint16_t>(low | high << 8);
}

void RetraceWatch::Note(uint16_t start) {
  if (hidden_) return;
  hidden_ = true;
  hidden_at_ = start;
}

void RetraceWatch::RoutineBegins() {
  in_routine_ = true;
  if (clock_running_) routine_start_ = Clock();
  RoutineSample();
}

void RetraceWatch::RoutineSample() {
  if ((InPort(kInputStatus1) & kVerticalRetrace) == 0) return;
  // The pulse began at most its length ago; the clock's reading is near enough for predicting.
  Note(clock_running_ ? Clock() : 0);
}

void RetraceWatch::RoutineEnds() {
  RoutineSample();
  if (clock_running_ && edge_known_ && !hidden_) {
    // The clock counts down: time since the last retrace the main line saw.
    const auto began = static_cast<uint16_t>(last_edge_ - routine_start_);
    const auto ended = static_cast<uint16_t>(last_edge_ - Clock());
    if (ended <= kPredictionLimit && began <= ended) {
      const uint16_t from = began > kEarlySlack ? static_cast<uint16_t>(began - kEarlySlack) : 0;
      const uint16_t periods = static_cast<uint16_t>((from + kRetracePeriod - 1) / kRetracePeriod);
      const uint16_t due = static_cast<uint16_t>((periods == 0 ? 1 : periods) * kRetracePeriod);
      if (due <= ended) Note(static_cast<uint16_t>(last_edge_ - due));
    }
  }
  in_routine_ = false;
}

uint8_t RetraceWatch::MainLineStatus(uint8_t value) {
  // A retrace began: one the routine noted (when it began), or one this read finds.
  uint16_t edge_at = 0;
  bool edge = false;
  if (hidden_) {
    hidden_ = false;
    value |= kVerticalRetrace;
    edge_at = hidden_at_;
    edge = true;
  } else if ((value & kVerticalRetrace) != 0 && saw_low_) {
    edge = true;
    edge_at = clock_running_ ? Clock() : 0;
  }
  if (edge && clock_running_) {
    last_edge_ = edge_at;
    edge_known_ = true;
  }
  saw_low_ = (value & kVerticalRetrace) == 0;
  return value;
}

}  // namespace pc::dos
