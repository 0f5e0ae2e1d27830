// The player core the event tests run on: error texts of the form
// "<id>:<first argument>", and a collector that collects incrementally,
// so a test can force collections between its steps.
#pragma once

#include <string>

#include "player/classes/core/tests/PlayerCoreFixture.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/traits/VTable.h"

namespace velmora::test {

struct FirstArgumentErrors : TestCoreOperations {
  String* errorMessage(PlayerAvmCore& core, int32_t id) override {
    return core.newStringFromLatin1(std::to_string(id) + ":%1");
  }
};

// Runs code as a movie's code with its security context: the record the
// compiled code's frame links.
class RunningCode {
 public:
  RunningCode(PlayerAvmCore* core, player::ScriptPlayer* movie, player::SecurityContext* context,
              DomainEnv* domainEnv)
      : m_core(core),
        m_record{core->currentMethodFrame,
                 reinterpret_cast<uintptr_t>(new (core->gc()) PlayerCodeContext(movie, context, domainEnv)) |
                     MethodFrameRecord::kCodeContext} {
    core->currentMethodFrame = &m_record;
  }
  ~RunningCode() { m_core->currentMethodFrame = m_record.next; }

 private:
  PlayerAvmCore* m_core;
  MethodFrameRecord m_record;
};

class EventTest : public PlayerCoreTestWith<FirstArgumentErrors> {
 protected:
  EventTest() { mode = gc::kGCModeIncremental; }
};

}  // namespace velmora::test
