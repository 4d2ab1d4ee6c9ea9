// Keeps the frame loop from losing a retrace to the music's tick. A vertical retrace pulse lasts
// two scan lines (64 us); the tick runs from the timer interrupt with further interrupts held
// off for 0.1 to 3 ms, and a frame loop that polls for the pulse misses one that begins and ends
// inside it, so a whole frame is lost. The watch notes such a pulse in two ways: the tick samples
// the retrace bit at its start and end and at each of its port accesses, and a free-running
// clock (PIT channel 2, the speaker kept off) tells whether a retrace was due while it ran, one
// period after the last one the frame loop saw. The frame loop's next read of the status
// register then reports the pulse. Its wait so returns at most one tick late, never twice for
// one pulse: a pulse reported while the wait still looks for the end of one costs one more read.
//   RetraceWatch::Start();   ...   RetraceWatch::Stop();       // around the program
//   RetraceWatch::RoutineBegins(); routine(); RetraceWatch::RoutineEnds();
//   value = RetraceWatch::MainLineStatus(InPort(0x3DA));
#pragma once

#include <cstdint>

namespace pc::dos {

class RetraceWatch {
 public:
  static constexpr uint16_t kInputStatus1 = 0x3DA;
  static constexpr uint8_t kVerticalRetrace = 0x08;
  // Clock counts (1,193,182 a second) per refresh of mode 13h (70.086 a second).
  static constexpr uint16_t kRetracePeriod = 17025;

  static void Start();
  static void Stop();

  static bool InRoutine() { return in_routine_; }
  static void RoutineBegins();
  static void RoutineSample();  // at each port access of the routine
  static void RoutineEnds();

  // A read of the status register by the main line, with a pulse the routine hid.
  static uint8_t MainLineStatus(uint8_t value);

 private:
  static uint16_t Clock();
  static void Note(uint16_t start);

  static volatile bool in_routine_;
  static volatile bool hidden_;         // a pulse the main line has not seen
  static volatile uint16_t hidden_at_;  // when it began (clock counts)
  static bool clock_running_;
  static bool edge_known_;     // last_edge_ is recent enough to predict from
  static uint16_t last_edge_;  // the clock when the last retrace began
  static bool saw_low_;        // the main line's last read showed no retrace
  static uint16_t routine_start_;
  static uint8_t saved_speaker_;
};

}  // namespace pc::dos
