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

class EventTest : public PlayerCoreTestWith<FirstArgumentErrors> {
 protected:
  EventTest() { mode = gc::kGCModeIncremental; }
};

}  // namespace velmora::test
