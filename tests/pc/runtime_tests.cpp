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

}  // namespace
}  // namespace pc
