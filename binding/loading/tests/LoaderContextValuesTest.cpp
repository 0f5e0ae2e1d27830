// The deblocking filter the loader reads of a LoaderContext: 0 for a plain
// LoaderContext, for null and for code of movie version 9; the property of a
// JPEGLoaderContext otherwise.
#include "binding/loading/LoaderContextValues.h"

#include <gtest/gtest.h>

#include "library/player/playerAbc/system/SystemClasses.h"
#include "binding/loading/tests/LoadingFixture.h"
#include "vm/core/objects/ClassClosure.h"

namespace velmora {
namespace {

namespace p = abc::player;

using LoaderContextValuesTest = test::LoadingTest;

TEST_F(LoaderContextValuesTest, OnlyAJpegContextOfNewCodeHasADeblockingFilter) {
  run([&] {
    // Keeps context A's code running until the lambda ends; the version read later in the test is
    // that of this running code.
    auto code = runningAs(contextA());
    // Creates the instance straight from the class's vtable and prototype and pins it, so it stays
    // alive while the test reads it.
    auto make = [&](uint32_t id) {
      ClassClosure* cls = top->getClassById(id);
      return pin(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
    };
    ScriptObject* jpeg = make(p::cls::JPEGLoaderContext);
    // 0.75 has an exact binary form, so the comparison below can ask for equality without a
    // tolerance.
    top->setPublicProperty(jpeg->asAtom(), "deblockingFilter", core->doubleToAtom(0.75));
    ScriptObject* plain = make(p::cls::LoaderContext);
    EXPECT_EQ(jpegLoaderContextDeblockingFilter(top, jpeg->asAtom()), 0.75);
    EXPECT_EQ(jpegLoaderContextDeblockingFilter(top, plain->asAtom()), 0.0);
    EXPECT_EQ(jpegLoaderContextDeblockingFilter(top, kNullObjectAtom), 0.0);
    EXPECT_EQ(jpegLoaderContextDeblockingFilter(top, core->intToAtom(3)), 0.0);
    // The same object gave 0.75 above, so the change of version alone turns the answer to 0.
    security().version = 9;
    EXPECT_EQ(jpegLoaderContextDeblockingFilter(top, jpeg->asAtom()), 0.0);
  });
}

// No runningAs() guard is set here, so there is no calling code whose version could permit the
// property.
TEST_F(LoaderContextValuesTest, WithoutRunningCodeItIsZero) {
  run([&] {
    ClassClosure* cls = top->getClassById(p::cls::JPEGLoaderContext);
    ScriptObject* jpeg = pin(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
    EXPECT_EQ(jpegLoaderContextDeblockingFilter(top, jpeg->asAtom()), 0.0);
  });
}

}  // namespace
}  // namespace velmora
