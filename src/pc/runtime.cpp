#include "pc/runtime.h"

#include <cstdio>
#include <stdexcept>

#include "pc/keyboard.h"
#include "pc/vga.h"

namespace pc {

namespace {

uint32_t RoundToGranule(uint32_t size) {
  return (size + Runtime::kHeapGranule - 1) / Runtime::kHeapGranule * Runtime::kHeapGranule;
}

void WriteStdout(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

Runtime::Runtime(Vga& vga, Keyboard& keyboard)
    : vga_(vga), keyboard_(keyboard), output_(WriteStdout) {}

Runtime::~Runtime() {
  for (auto& [block, size] : blocks_) delete[] block;
}

int Runtime::Run(const std::function<void()>& program) {
  // The console layer only writes to a text screen: anything else is put back to 80x25 colour.
  const uint8_t mode = vga_.mode();
  if (mode > 3 && mode != 7) vga_.SetMode(0x03);
  text_attribute_ = static_cast<uint8_t>(vga_.text().AttributeAtCursor() & 0x7F);

  int code = 0;
  try {
    program();
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  RunExitProcs();
  if (error_pending_) {
    char report[64];
    std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.", error_code_,
                  error_address_.segment, error_address_.offset);
    // DOS writes it at the cursor of the text screen, as it does standard output.
    TextScreen& screen = vga_.text();
    for (const char* c = report; *c != '\0'; ++c) screen.Put(*c, text_attribute_);
    screen.Put('\r', text_attribute_);
    screen.Put('\n', text_attribute_);
    Print(std::string(report) + "\n");
  }
  return code;
}

void Runtime::RunExitProcs() {
  while (!exit_procs_.empty()) {
    std::function<void()> proc = std::move(exit_procs_.back().run);
    exit_procs_.pop_back();
    try {
      proc();
    } catch (const ProgramExit&) {
      // An exit procedure that ends the program again only ends itself.
    }
  }
}

uint8_t* Runtime::GetMem(uint32_t size, std::source_location where) {
  const uint32_t granted = RoundToGranule(size);
  if (granted > heap_capacity_ - heap_used_) {
    // The code location of the request: the program's code segment and the calling line.
    RunError(203, FarPtr{0x1000, static_cast<uint16_t>(where.line())});
  }
  heap_used_ += granted;
  heap_log_.push_back({true, size});
  // Zeroed: a byte the program reads before writing (the frame buffer's spare byte) is the same
  // on every run, whatever the host's allocator left there.
  uint8_t* block = new uint8_t[size == 0 ? 1 : size]();
  blocks_[block] = size;
  return block;
}

void Runtime::FreeMem(uint8_t* block, uint32_t size) {
  auto it = blocks_.find(block);
  if (it == blocks_.end() || it->second != size) {
    throw std::logic_error("heap block released with a size it was not allocated with");
  }
  blocks_.erase(it);
  delete[] block;
  heap_used_ -= RoundToGranule(size);
  heap_log_.push_back({false, size});
}

void Runtime::Print(std::string_view text) { output_(text); }

void Runtime::WriteLine(std::string_view text) {
  TextScreen& screen = vga_.text();
  for (char c : text) screen.Put(c, text_attribute_);
  screen.Put('\r', text_attribute_);
  screen.Put('\n', text_attribute_);
  std::string line(text);
  line += '\n';
  Print(line);
  if (BreakRequested()) {
    for (char c : std::string_view("^C")) screen.Put(c, text_attribute_);
    screen.Put('\r', text_attribute_);
    screen.Put('\n', text_attribute_);
    Print("^C\n");
    keyboard_.Flush();
    Halt(255);
  }
}

void Runtime::Halt(int code) {
  RunExitProcs();
  throw ProgramExit{code};
}

void Runtime::RunError(int code, FarPtr where) {
  error_pending_ = true;
  error_code_ = code;
  error_address_ = where;
  Halt(code);
}

void Runtime::AddExitProc(std::function<void()> proc) {
  exit_procs_.push_back({std::move(proc), nullptr, nullptr});
}

void Runtime::AddExitProc(Routine proc, void* context) {
  exit_procs_.push_back({[proc, context] { proc(context); }, proc, context});
}

void Runtime::RemoveExitProc(Routine proc, void* context) {
  std::erase_if(exit_procs_,
                [&](const ExitProc& e) { return e.routine == proc && e.context == context; });
}

void Runtime::RequestBreak() {
  std::lock_guard lock(break_mutex_);
  break_flag_ = true;
}

bool Runtime::BreakRequested() const {
  std::lock_guard lock(break_mutex_);
  return break_flag_;
}

}  // namespace pc
