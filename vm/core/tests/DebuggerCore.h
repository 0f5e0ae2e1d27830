// A test core whose debugger is made when the builtin pool is set up with a
// nonzero argument: code that only asks whether a debugger exists (message
// texts, creation traces, throw notices) switches on. The debugger is an
// inert one unless a test gives the core its own.
#pragma once

#include "vm/core/debug/Debugger.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::test {

class DebuggerCore : public TestCore {
 public:
  using TestCore::TestCore;
  Debugger* createDebugger(int32_t argument) override {
    if (!argument) return nullptr;
    return debuggerToMake ? debuggerToMake : new (gc()) Debugger(this);
  }

  // What createDebugger hands out: a collected debugger of the test, or
  // null for a new inert one. Kept alive by this core (a root).
  Debugger* debuggerToMake = nullptr;
};

}  // namespace velmora::test
