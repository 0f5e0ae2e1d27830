// A test core whose debugger is a marker object, made when the builtin pool
// is set up with a nonzero argument: code that only asks whether a debugger
// exists (message texts, creation traces, throw notices) switches on.
#pragma once

#include "vm/core/tests/CoreFixture.h"

namespace velmora::testing {

class DebuggerCore : public TestCore {
 public:
  using TestCore::TestCore;
  Debugger* createDebugger(int32_t argument) override {
    return argument ? reinterpret_cast<Debugger*>(&m_marker) : nullptr;
  }

 private:
  int m_marker = 0;
};

}  // namespace velmora::testing
