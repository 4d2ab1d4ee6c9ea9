#include "pc/dos/real_pc.h"

#include "pc/dos/bios.h"
#include "pc/dos/retrace_watch.h"
#include "pc/dos/start_up.h"

namespace pc::dos {

namespace {

constexpr uint8_t kBreakVector = 0x1B;
constexpr uint8_t kCtrlCVector = 0x23;
constexpr uint8_t kInterruptFlag = 0x02;  // IF in the high byte of the flags word
uint16_t Flags() {
  uint16_t flags;
  asm volatile("pushfw\n\tpopw %0" : "=r"(flags));
  return flags;
}

// Offsets in the program's segment: the .COM's code, data and stack share one.
uint16_t Near(const void* address) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(address));
}
uint16_t Near(void (*code)()) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(code)); }

// Digits of a report.
void Hex4(char* out, uint16_t value) {
  for (int i = 3; i >= 0; --i) {
    const uint8_t digit = value & 0xF;
    out[i] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    value = static_cast<uint16_t>(value >> 4);
  }
}

}  // namespace

void RealPc::StartUp() {
  // The console layer writes only to a text screen: anything else is put back to 80x25 colour.
  const uint8_t mode = static_cast<uint8_t>(Int10(0x0F00) & 0x7F);
  if (mode > 3 && mode != 7) Int10(0x0003);
  text_attribute_ = static_cast<uint8_t>((Int10(0x0800) >> 8) & 0x7F);

  GetVector(kBreakVector, saved_break_vector_.segment, saved_break_vector_.offset);
  SetVector(kBreakVector, CodeSegment(), Near(&pc_dos_break_handler));
  // DOS would end the program at a Ctrl-C it notices in a call of ours, without the exit
  // procedures; the break is handled here instead. DOS restores this vector itself at the end.
  SetVector(kCtrlCVector, CodeSegment(), Near(&pc_dos_ignore_interrupt));
  RetraceWatch::Start();
  AddExitProc(&TextModeExitProc, this);
}

void RealPc::TextModeExitProc(void* self) {
  auto* pc = static_cast<RealPc*>(self);
  const uint8_t mode = static_cast<uint8_t>(Int10(0x0F00) & 0x7F);
  if (mode != 0x03 && mode != 0x07) Int10(0x0003);
  SetVector(kBreakVector, pc->saved_break_vector_.segment, pc->saved_break_vector_.offset);
  RetraceWatch::Stop();
}

uint8_t RealPc::In8(uint16_t port) {
  const uint8_t value = InPort(port);
  if (port == RetraceWatch::kInputStatus1 && !RetraceWatch::InRoutine()) {
    return RetraceWatch::MainLineStatus(value);
  }
  return value;
}

uint8_t RealPc::In8Repeated(uint16_t port, uint16_t count) {
  if (RetraceWatch::InRoutine()) RetraceWatch::RoutineSample();
  return Pc::In8Repeated(port, count);
}

// A device register written with its waits (an FM chip's address and data: 2 writes and 41 reads,
// some 45 us) takes one look at the retrace for the whole, which still sees every 64 us pulse,
// instead of one at each write and wait: the reads cost a microsecond each, on any processor.
void RealPc::OutWithWaits(std::span<const PortWrite> writes, uint16_t wait_port) {
  if (RetraceWatch::InRoutine()) RetraceWatch::RoutineSample();
  for (const PortWrite& write : writes) {
    OutPort(write.port, write.value);
    for (uint16_t i = 0; i < write.wait_reads; ++i) static_cast<void>(InPort(wait_port));
  }
}

void RealPc::Out8(uint16_t port, uint8_t value) {
  if (RetraceWatch::InRoutine()) RetraceWatch::RoutineSample();
  OutPort(port, value);
}

// The gate nests, and the outermost Sti only opens interrupts if they were open at its Cli: a
// routine that holds the gate inside the timer interrupt must not open interrupts there.
void RealPc::Cli() {
  const bool open = (Flags() >> 8 & kInterruptFlag) != 0;
  asm volatile("cli" ::: "memory");
  if (gate_depth_++ == 0) gate_saved_if_ = open;
}

void RealPc::Sti() {
  if (--gate_depth_ == 0 && gate_saved_if_) asm volatile("sti" ::: "memory");
}

void RealPc::BiosSetVideoMode(uint16_t ax) { Int10(ax & 0x00FF); }

bool RealPc::BiosKeystrokeWaiting() { return KeystrokeWaiting(); }

uint16_t RealPc::BiosReadKeyExtended() { return ReadKeyExtended(); }

FarPtr RealPc::DosGetVector(uint8_t number) {
  FarPtr v;
  GetVector(number, v.segment, v.offset);
  return v;
}

void RealPc::DosSetVector(uint8_t number, FarPtr handler) {
  SetVector(number, handler.segment, handler.offset);
}

FarPtr RealPc::ProgramAddress(Routine routine, void* context) {
  for (int k = 0; k < kRoutineSlots; ++k) {
    RoutineSlot& slot = pc_dos_routine_slots[k];
    if (slot.routine == nullptr) {
      slot.routine = routine;
      slot.context = context;
      return FarPtr{CodeSegment(), Near(pc_dos_routine_stubs[k])};
    }
  }
  RunError(204, FarPtr{CodeSegment(), Near(__builtin_return_address(0))});
}

uint8_t* RealPc::VideoMemory() { return FlatPointer(0xA000); }

ProcessorClass RealPc::Processor() const {
  return static_cast<ProcessorClass>(pc_dos_processor_class);
}

uint8_t* RealPc::GetMem(uint32_t size, std::source_location) {
  const uint32_t paragraphs = (size + 15) / 16;
  const DosResult r = paragraphs > 0xFFFF ? DosResult{true, 8, 0}
                                          : Int21(0x4800, static_cast<uint16_t>(paragraphs));
  if (r.carry) {
    // The code location of the request: the caller's return address in the program's segment.
    RunError(203, FarPtr{CodeSegment(), Near(__builtin_return_address(0))});
  }
  return FlatPointer(r.ax);
}

void RealPc::FreeMem(uint8_t* block, uint32_t) { Int21(0x4900, 0, SegmentOf(block)); }

void RealPc::Put(char c) {
  // The attribute goes under the cursor first; the teletype call then writes the character
  // over it, moves the cursor and scrolls at the bottom.
  if (c != '\r' && c != '\n') Int10(static_cast<uint16_t>(0x0900 | ' '), text_attribute_, 1);
  Int10(static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c)));
}

void RealPc::WriteLine(std::string_view text) {
  for (char c : text) Put(c);
  Put('\r');
  Put('\n');
  if (BreakRequested()) {
    Put('^');
    Put('C');
    Put('\r');
    Put('\n');
    while (KeystrokeWaiting()) ReadKey();
    Halt(255);
  }
}

void RealPc::WriteStdout(const char* text, uint16_t length) {
  Int21(0x4000, 1, DataSegment(), length, Near(text));
}

void RealPc::RunExitProcs() {
  while (exit_proc_count_ > 0) {
    const ExitProc e = exit_procs_[--exit_proc_count_];
    e.proc(e.context);
  }
}

void RealPc::Halt(int code) {
  RunExitProcs();
  if (error_pending_) {
    char report[] = "Runtime error 000 at 0000:0000.\r\n";
    report[14] = static_cast<char>('0' + error_code_ / 100 % 10);
    report[15] = static_cast<char>('0' + error_code_ / 10 % 10);
    report[16] = static_cast<char>('0' + error_code_ % 10);
    Hex4(report + 21, error_address_.segment);
    Hex4(report + 26, error_address_.offset);
    WriteStdout(report, sizeof report - 1);
  }
  Terminate(static_cast<uint8_t>(code));
}

void RealPc::RunError(int code, FarPtr where) {
  error_pending_ = true;
  error_code_ = code;
  error_address_ = where;
  Halt(code);
}

void RealPc::AddExitProc(Routine proc, void* context) {
  if (exit_proc_count_ == kExitProcSlots) {
    RunError(204, FarPtr{CodeSegment(), Near(__builtin_return_address(0))});
  }
  exit_procs_[exit_proc_count_++] = {proc, context};
}

void RealPc::RemoveExitProc(Routine proc, void* context) {
  for (int i = 0; i < exit_proc_count_; ++i) {
    if (exit_procs_[i].proc == proc && exit_procs_[i].context == context) {
      for (int j = i + 1; j < exit_proc_count_; ++j) exit_procs_[j - 1] = exit_procs_[j];
      --exit_proc_count_;
      return;
    }
  }
}

bool RealPc::BreakRequested() const { return pc_dos_break_flag != 0; }

}  // namespace pc::dos

extern "C" {

pc::dos::RoutineSlot pc_dos_routine_slots[pc::dos::RealPc::kRoutineSlots];

void pc_dos_call_routine(uint32_t slot) {
  const pc::dos::RoutineSlot& s = pc_dos_routine_slots[slot];
  if (s.routine == nullptr) return;
  pc::dos::RetraceWatch::RoutineBegins();
  s.routine(s.context);
  pc::dos::RetraceWatch::RoutineEnds();
}

}  // extern "C"
