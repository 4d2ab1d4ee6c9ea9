// The real PC under DOS: the pc::Pc interface on the hardware, the BIOS and DOS, with the
// run-time that the start-up code has prepared (processor class, flat real mode, the memory).
//   pc::dos::RealPc pc;     // after the start-up: a 386 in flat real mode, the .COM shrunk
//   pc.StartUp();           // console set-up, Ctrl-Break hook, text mode on every way out
//   driver::Intro(pc).Main();  pc.Halt(0);
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace pc::dos {

class RealPc final : public Pc, public RuntimeServices {
 public:
  static constexpr int kRoutineSlots = 4;
  static constexpr int kExitProcSlots = 8;
  // The AdLib's base port, where every FM card of the period answers by default.
  static constexpr uint16_t kFmBase = 0x388;

  void StartUp();

  // Pc.
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;
  uint8_t In8Repeated(uint16_t port, uint16_t count) override;
  void OutWithWaits(std::span<const PortWrite> writes, uint16_t wait_port) override;
  void Cli() override;
  void Sti() override;
  void Idle() override {}
  uint16_t FmBasePort() override { return kFmBase; }
  void BiosSetVideoMode(uint16_t ax) override;
  bool BiosKeystrokeWaiting() override;
  uint16_t BiosReadKeyExtended() override;
  FarPtr DosGetVector(uint8_t number) override;
  void DosSetVector(uint8_t number, FarPtr handler) override;
  FarPtr ProgramAddress(Routine routine, void* context) override;
  uint8_t* VideoMemory() override;
  RuntimeServices& runtime() override { return *this; }

  // RuntimeServices.
  ProcessorClass Processor() const override;
  uint8_t* GetMem(uint32_t size,
                  std::source_location where = std::source_location::current()) override;
  void FreeMem(uint8_t* block, uint32_t size) override;
  void WriteLine(std::string_view text) override;
  [[noreturn]] void Halt(int code) override;
  [[noreturn]] void RunError(int code, FarPtr where) override;
  void AddExitProc(Routine proc, void* context) override;
  void RemoveExitProc(Routine proc, void* context) override;
  bool BreakRequested() const override;

 private:
  struct ExitProc {
    Routine proc;
    void* context;
  };
  static void TextModeExitProc(void* self);
  void RunExitProcs();
  void Put(char c);
  void WriteStdout(const char* text, uint16_t length);

  ExitProc exit_procs_[kExitProcSlots]{};
  int exit_proc_count_ = 0;
  int gate_depth_ = 0;
  bool gate_saved_if_ = false;
  uint8_t text_attribute_ = 0x07;
  FarPtr saved_break_vector_;
  bool error_pending_ = false;
  int error_code_ = 0;
  FarPtr error_address_;
};

}  // namespace pc::dos
