// Microphone's class object on a player core: construction from script and
// the instance-creation operation itself both end in TypeError #2007 with
// "Microphone Disabled" in place of the parameter.
#include "player/classes/media/MicrophoneClass.h"

#include <gtest/gtest.h>

#include "library/player/playerAbc.h"
#include "player/classes/events/tests/EventFixture.h"

namespace velmora {
namespace {

namespace p = abc::player;

using MicrophoneClassTest = test::EventTest;

TEST_F(MicrophoneClassTest, EveryInstanceIsRefused) {
  run([&] {
    ClassClosure* microphone = top->getClassById(p::cls::Microphone);
    ASSERT_NE(microphone, nullptr);
    EXPECT_EQ(error([&] { top->constructWithSignature(microphone); }),
              "TypeError 2007: 2007:Microphone Disabled");
    EXPECT_EQ(error([&] { microphone->createInstance(microphone->instanceVTable(), nullptr); }),
              "TypeError 2007: 2007:Microphone Disabled");
  });
}

}  // namespace
}  // namespace velmora
