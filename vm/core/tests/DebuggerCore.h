// A test core whose debugger is made when the builtin pool is set up with a
// nonzero argument: code that only asks whether a debugger exists (message
// texts, creation traces, throw notices) switches on. The debugger is the
// inert one unless a test gives the core its own.
#pragma once

#include "vm/core/Debugger.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::testing {

class DebuggerCore : public TestCore {
 public:
  using TestCore::TestCore;
  Debugger* createDebugger(int32_t argument) override { return argument ? debuggerToMake : nullptr; }

  // What createDebugger hands out (owned by the test or by this core).
  Debugger* debuggerToMake = &m_inert;

 private:
  Debugger m_inert;
};

}  // namespace velmora::testing
