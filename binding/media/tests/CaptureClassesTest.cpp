// Camera's and Microphone's class objects on a player core: construction
// from script and the instance-creation operation itself both end in
// TypeError #2007 naming the disabled device in place of the parameter;
// each class still has a prototype of its own.
#include "binding/media/CaptureClasses.h"

#include <gtest/gtest.h>

#include "library/player/playerAbc/system/MediaClasses.h"
#include "binding/events/tests/EventFixture.h"

namespace velmora {
namespace {

namespace p = abc::player;

using CaptureClassesTest = test::EventTest;

TEST_F(CaptureClassesTest, EveryInstanceIsRefused) {
  struct Case {
    uint32_t classId;
    const char* message;
  } cases[] = {
      {p::cls::Camera, "TypeError 2007: 2007:Camera Disabled"},
      {p::cls::Microphone, "TypeError 2007: 2007:Microphone Disabled"},
  };
  run([&] {
    for (const Case& c : cases) {
      ClassClosure* device = top->getClassById(c.classId);
      ASSERT_NE(device, nullptr);
      EXPECT_EQ(error([&] { top->constructWithSignature(device); }), c.message);
      EXPECT_EQ(error([&] { device->createInstance(device->instanceVTable(), nullptr); }), c.message);
      ASSERT_NE(device->prototypePtr(), nullptr) << c.message;
      EXPECT_NE(device->prototypePtr()->delegate, nullptr) << c.message;
    }
  });
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The static answers of the two capture classes, compiled: nothing is
// supported, there is no device and no list of names.
TEST_F(CaptureClassesTest, TheStaticMembersAnswerThatNoDeviceExists) {
  run([&] {
    for (uint32_t id : {p::cls::Camera, p::cls::Microphone}) {
      const Atom device = top->getClassById(id)->asAtom();
      EXPECT_EQ(top->getPublicProperty(device, "isSupported"), kFalseAtom) << id;
      EXPECT_TRUE(atomIsNull(top->getPublicProperty(device, "names"))) << id;
    }
    const Atom camera = top->getClassById(p::cls::Camera)->asAtom();
    EXPECT_TRUE(atomIsNull(top->callMethodWithSignature(camera, "getCamera", str("0"))));
    const Atom microphone = top->getClassById(p::cls::Microphone)->asAtom();
    EXPECT_TRUE(atomIsNull(top->callMethodWithSignature(microphone, "getMicrophone", int32_t(-1))));
    const Atom codec = top->getClassById(p::cls::SoundCodec)->asAtom();
    EXPECT_EQ(test::text(atomToString(core, top->getPublicProperty(codec, "NELLYMOSER"))), "NellyMoser");
  });
}

}  // namespace
}  // namespace velmora
