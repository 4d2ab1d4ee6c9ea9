#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/keyboard.h"
#include "pc/runtime.h"
#include "pc/vga.h"

namespace pc {
namespace {

// An object of the program that an exit procedure works on, and that notes whether it still
// lived when its procedure ran.
struct Resource {
  std::vector<std::string>* log;
  const char* name;
  bool alive = true;
  ~Resource() { alive = false; }
  static void Release(void* self) {
    auto* r = static_cast<Resource*>(self);
    r->log->push_back(std::string(r->name) + (r->alive ? "" : " (gone)"));
  }
};

class RuntimeExitTest : public ::testing::Test {
 protected:
  RuntimeExitTest() {
    runtime_.set_output([](std::string_view) {});
  }

  Vga vga_;
  Keyboard keyboard_;
  Runtime runtime_{vga_, keyboard_};
  std::vector<std::string> log_;
};

TEST_F(RuntimeExitTest, ExitProceduresRunNewestFirstWhileTheProgramsObjectsLive) {
  struct Case {
    const char* name;
    int code;
    void (*end)(Runtime&);
  };
  const Case cases[] = {
      {"Halt", 7, [](Runtime& rt) { rt.Halt(7); }},
      {"out of memory", 203, [](Runtime& rt) { rt.GetMem(rt.heap_capacity() + 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    const int code = runtime_.Run([&] {
      Resource first{&log_, "first"};
      Resource second{&log_, "second"};
      runtime_.AddExitProc(&Resource::Release, &first);
      runtime_.AddExitProc(&Resource::Release, &second);
      c.end(runtime_);
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(log_, (std::vector<std::string>{"second", "first"}));
  }
}

TEST_F(RuntimeExitTest, AWithdrawnExitProcedureDoesNotRun) {
  const int code = runtime_.Run([&] {
    Resource kept{&log_, "kept"};
    Resource withdrawn{&log_, "withdrawn"};
    runtime_.AddExitProc(&Resource::Release, &kept);
    runtime_.AddExitProc(&Resource::Release, &withdrawn);
    runtime_.RemoveExitProc(&Resource::Release, &withdrawn);
    runtime_.RemoveExitProc(&Resource::Release, &withdrawn);  // no longer there: nothing
    runtime_.Halt(0);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(log_, std::vector<std::string>{"kept"});
}

// The heap hands out 8-byte granules: a request takes its size rounded up, so the room left
// decides by the rounded sizes.
TEST_F(RuntimeExitTest, HeapBlocksTakeWholeEightByteGranules) {
  struct Case {
    uint32_t size;
    uint32_t taken;
  };
  const Case cases[] = {{0, 0}, {1, 8}, {7, 8}, {8, 8}, {9, 16}, {64000, 64000}, {65521, 65528}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Vga vga;
    Keyboard keyboard;
    Runtime rt(vga, keyboard);
    rt.set_output([](std::string_view) {});
    EXPECT_EQ(rt.Run([&] {
      uint8_t* block = rt.GetMem(c.size);
      EXPECT_EQ(rt.heap_used(), c.taken);
      rt.FreeMem(block, c.size);
      EXPECT_EQ(rt.heap_used(), 0u);
    }),
              0);
  }
  // 9 bytes take 16 of 16: one more byte finds no room, though 10 bytes would fit.
  runtime_.set_heap_capacity(16);
  EXPECT_EQ(runtime_.Run([&] {
    runtime_.GetMem(9);
    runtime_.GetMem(1);
  }),
            203);
}

// The report of a run-time error goes where DOS puts the program's output: at the cursor of
// the text screen, and to the console.
TEST_F(RuntimeExitTest, ARuntimeErrorIsReportedOnTheTextScreenAndTheConsole) {
  std::string console;
  runtime_.set_output([&](std::string_view text) { console += text; });
  vga_.SetMode(0x13);
  const int code = runtime_.Run([&] {
    runtime_.WriteLine("before");
    runtime_.GetMem(runtime_.heap_capacity() + 1);
  });
  EXPECT_EQ(code, 203);
  ASSERT_TRUE(console.starts_with("before\nRuntime error 203 at 1000:")) << console;
  const TextScreen& screen = vga_.text();
  std::string rows[2];
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < TextScreen::kColumns; ++column) {
      rows[row] += screen.CharAt(row, column);
    }
  }
  EXPECT_TRUE(rows[0].starts_with("before ")) << rows[0];
  EXPECT_EQ(rows[1].substr(0, console.size() - 8), console.substr(7, console.size() - 8))
      << rows[1];
  EXPECT_EQ(screen.cursor_row, 2);
}

}  // namespace
}  // namespace pc
