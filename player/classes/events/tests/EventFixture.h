// The player core the event tests run on: error texts of the form
// "<id>:<first argument>", and a collector that collects incrementally,
// so a test can force collections between its steps.
#pragma once

#include <string>

#include "player/classes/core/tests/PlayerCoreFixture.h"

namespace velmora::test {

struct FirstArgumentErrors : PlayerCoreOperations {
  String* errorMessage(PlayerAvmCore& core, int32_t id) override {
    return core.newStringFromLatin1(std::to_string(id) + ":%1");
  }
};

class EventTest : public PlayerCoreTest<FirstArgumentErrors> {
 protected:
  EventTest() { mode = gc::kGCModeIncremental; }
};

}  // namespace velmora::test
