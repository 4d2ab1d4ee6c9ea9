// The emulated PC's run-time: processor class, heap, console, exit codes and exit procedures.
//   pc::Runtime& rt = machine.runtime();
//   int code = rt.Run([&] { ... rt.GetMem(10000) ... });
// Console lines go to the text screen and are echoed to stdout.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <source_location>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pc/far_ptr.h"
#include "pc/runtime_services.h"

namespace pc {

class Vga;
class Keyboard;

// Thrown by Halt to end the program; the run-time catches it at the program's edge.
struct ProgramExit {
  int code;
};

class Runtime final : public RuntimeServices {
 public:
  // The free heap of a 640 KB DOS machine once DOS, drivers and the program are loaded.
  static constexpr uint32_t kDefaultHeapBytes = 550 * 1024;
  // Blocks are handed out in 8-byte granules, as the heap manager keeps them.
  static constexpr uint32_t kHeapGranule = 8;

  using Output = std::function<void(std::string_view)>;

  Runtime(Vga& vga, Keyboard& keyboard);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void set_heap_capacity(uint32_t bytes) { heap_capacity_ = bytes; }
  void set_processor(ProcessorClass p) { processor_ = p; }
  void set_output(Output out) { output_ = std::move(out); }

  // Runs the program the way the run-time's start-up and exit code do: console set-up first;
  // then the program; then the exit procedures (newest first), then the run-time error report
  // if one is pending. Returns the exit code.
  int Run(const std::function<void()>& program);

  ProcessorClass Processor() const override { return processor_; }

  // The code location in a report of error 203 is the code segment and the calling line.
  uint8_t* GetMem(uint32_t size,
                  std::source_location where = std::source_location::current()) override;
  void FreeMem(uint8_t* block, uint32_t size) override;
  uint32_t heap_used() const { return heap_used_; }
  uint32_t heap_capacity() const { return heap_capacity_; }

  struct HeapEvent {
    bool allocate;
    uint32_t size;
    friend bool operator==(const HeapEvent&, const HeapEvent&) = default;
  };
  const std::vector<HeapEvent>& heap_log() const { return heap_log_; }

  void WriteLine(std::string_view text) override;

  // Both run the exit procedures at once, while the program's objects still live, then leave
  // the program by throwing ProgramExit to Run.
  [[noreturn]] void Halt(int code) override;
  [[noreturn]] void RunError(int code, FarPtr where) override;

  void AddExitProc(Routine proc, void* context) override;
  void RemoveExitProc(Routine proc, void* context) override;
  void AddExitProc(std::function<void()> proc);

  // The break flag, raised by the keyboard's Ctrl-Break (any thread).
  void RequestBreak();
  bool BreakRequested() const override;

 private:
  void Print(std::string_view text);
  void RunExitProcs();

  Vga& vga_;
  Keyboard& keyboard_;
  Output output_;
  ProcessorClass processor_ = ProcessorClass::k386;
  uint32_t heap_capacity_ = kDefaultHeapBytes;
  uint32_t heap_used_ = 0;
  std::vector<HeapEvent> heap_log_;
  std::unordered_map<uint8_t*, uint32_t> blocks_;
  struct ExitProc {
    std::function<void()> run;
    Routine routine = nullptr;  // with its context, when added as a routine
    void* context = nullptr;
  };
  std::vector<ExitProc> exit_procs_;
  uint8_t text_attribute_ = 0x07;
  bool error_pending_ = false;
  int error_code_ = 0;
  FarPtr error_address_;
  mutable std::mutex break_mutex_;
  bool break_flag_ = false;
};

}  // namespace pc
