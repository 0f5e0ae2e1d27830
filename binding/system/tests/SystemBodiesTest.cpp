// The compiled members of the system classes on a player core: System's one
// input-method object and IME's stubs, the 32-bit memory figure, fscommand's
// default argument, the loader contexts' defaults and code-execution rule by
// sandbox, and Security's sandbox-bridge function, which copies the
// arguments in and the result out on every call.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "library/player/bodies/SystemFigures.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/system/Security.h"
#include "library/player/playerAbc/system/SystemClasses.h"
#include "binding/core/tests/BlockMemberCalls.h"
#include "binding/net/tests/RequestHostFakes.h"
#include "binding/system/SecurityClasses.h"
#include "vm/abc/PoolObject.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/traits/VTable.h"

namespace velmora {
namespace {

namespace p = abc::player;
namespace cls = abc::player::cls;

// The bridge's copies, counted; the values are copied as the player copies them.
struct CountingServices : SecurityServices {
  // Counts copies in both directions together, so one bridge call with two arguments and a result
  // adds three.
  Atom copyBridgeValue(Atom value, Toplevel* giving, Toplevel* receiving) override {
    ++copies;
    return SecurityServices::copyBridgeValue(value, giving, receiving);
  }
  int copies = 0;
};

class SystemBodiesTest : public test::RequestNativesTest {
 protected:
  Atom member(Atom object, const char* name) { return top->getPublicProperty(object, name); }
};

TEST_F(SystemBodiesTest, SystemMakesOneInputMethodObjectWhoseMembersAreStubs) {
  EXPECT_EQ(asCode([&] {
              const Atom ime = get(cls::System, "ime");
              ASSERT_TRUE(atomIsObject(ime) && !atomIsNull(ime));
              EXPECT_EQ(get(cls::System, "ime"), ime) << "the same object on every call";
              const Atom type = classOf(cls::IME)->asAtom();
              // The setters accept the values without an error but store nothing: after setting
              // true and "KOREAN", the reads below still give false and null.
              top->setPublicProperty(type, "enabled", kTrueAtom);
              top->setPublicProperty(type, "conversionMode", str("KOREAN")->asAtom());
              EXPECT_EQ(get(cls::IME, "enabled"), kFalseAtom);
              EXPECT_TRUE(atomIsNull(get(cls::IME, "conversionMode")));
              EXPECT_EQ(get(cls::IME, "isSupported"), kFalseAtom);
              for (const char* stub : {"doConversion", "compositionAbandoned"}) call(cls::IME, stub, {});
            }),
            "");
  // Must run after System has made its own object above, since it shows that this left the class
  // closed to other code.
  EXPECT_EQ(asCode([&] { construct(cls::IME); }), "ArgumentError 2012: 2012:plumo.system::IME||")
      << "the permission was only for System's construction";
}

TEST(SystemMemoryFigure, TheThirtyTwoBitFormIsZeroFromFourGibibytes) {
  // 4294967295 is the largest figure that fits 32 bits and passes unchanged, while 4294967296
  // gives 0 and is not clamped to the maximum. Negative, fractional and NaN figures give 0 as
  // well. NaN needs its own row because every ordered comparison with it is false.
  const struct {
    double figure;
    uint32_t total;
  } cases[] = {
      {0, 0},      {4096, 4096},     {4294967295.0, 4294967295u}, {4294967296.0, 0}, {1e12, 0}, {-4096, 0},
      {4096.5, 0}, {std::nan(""), 0}};
  for (const auto& c : cases) EXPECT_EQ(abc::player::memoryFigureAsUint(c.figure), c.total) << c.figure;
}

TEST_F(SystemBodiesTest, TotalMemoryIsTheFigureWhileItFitsThirtyTwoBits) {
  EXPECT_EQ(asCode([&] {
              // The heap may grow between the reads.
              const double before = atomToNumber(get(cls::System, "totalMemoryNumber"));
              const Atom total = get(cls::System, "totalMemory");
              const double after = atomToNumber(get(cls::System, "totalMemoryNumber"));
              // Keeps the bounds below meaningful: from 4294967296 on, totalMemory would read 0
              // and fall under the first figure even though it works as intended.
              ASSERT_LT(after, 4294967296.0);
              EXPECT_GE(atomToNumber(total), before);
              EXPECT_LE(atomToNumber(total), after);
            }),
            "");
}

TEST_F(SystemBodiesTest, FSCommandSendsTheEmptyArgumentByDefault) {
  // The second argument is left out. The command ends up in the URL after "FSCommand:" and the
  // default travels as the target, which must be an empty string: EXPECT_STREQ would tell a null
  // pointer from it.
  EXPECT_EQ(asCode([&] { callFunction("plumo.system.fscommand", {str("quit")->asAtom()}); }), "");
  ASSERT_EQ(requests().started.size(), 1u);
  EXPECT_STREQ(requests().started[0]->url, "FSCommand:quit");
  EXPECT_STREQ(requests().started[0]->target, "");
}

TEST_F(SystemBodiesTest, LoadedBytesMayRunCodeOutsideTheApplicationSandbox) {
  // The same construction is run for both callers, so the difference in
  // allowLoadBytesCodeExecution can come from the caller's sandbox alone.
  const struct {
    player::SecurityContext* caller;
    Atom allowed;
  } cases[] = {{security().application(), kFalseAtom}, {security().remote(1), kTrueAtom}};
  for (const auto& c : cases) {
    EXPECT_EQ(
        asCode(
            [&] {
              const Atom context = construct(cls::LoaderContext);
              EXPECT_EQ(member(context, "checkPolicyFile"), kFalseAtom);
              EXPECT_TRUE(atomIsNull(member(context, "applicationDomain")));
              EXPECT_TRUE(atomIsNull(member(context, "securityDomain")));
              EXPECT_EQ(member(context, "allowLoadBytesCodeExecution"), c.allowed);
              const Atom jpeg = construct(cls::JPEGLoaderContext);
              EXPECT_EQ(atomToNumber(member(jpeg, "deblockingFilter")), 0);
              EXPECT_EQ(member(jpeg, "allowLoadBytesCodeExecution"), c.allowed);
              // Checks the order of the arguments, deblocking first and then the policy flag. 0.5
              // has an exact binary form, so comparing for equality is sound.
              const Atom given = construct(cls::JPEGLoaderContext, {core->doubleToAtom(0.5), kTrueAtom});
              EXPECT_EQ(atomToNumber(member(given, "deblockingFilter")), 0.5);
              EXPECT_EQ(member(given, "checkPolicyFile"), kTrueAtom);
            },
            c.caller),
        "");
  }
}

TEST_F(SystemBodiesTest, TheBridgeFunctionCopiesArgumentsAndResultOnEveryCall) {
  CountingServices services;
  auto* securityClass = static_cast<SecurityClass*>(classOf(cls::Security));
  // The class object now points at a local of this test, so the last line has to take it out again
  // before the local goes away.
  securityClass->setServices(&services);
  EXPECT_EQ(asCode([&] {
              // The target: Array's AS3 push bound to a new Array, which keeps
              // what it was given and answers the new length.
              ArrayObject* received = top->arrayClass()->newArray(0);
              Multiname push;
              core->playerPool()->parseMultiname(p::mn::as3Push, push);
              const Atom target = top->getPropertyByBinding(received->asAtom(), &push, received->vtable);
              const Atom global = top->global()->asAtom();
              // Giving and receiving global are the same object here, yet the copies are still
              // expected, so the count does not depend on crossing to another top level.
              const Atom bridge = test::callBlockMember(
                  core, top, securityClass->asAtom(), p::mn::Security_static_createSandboxBridgeProxyFunction,
                  {target, received->asAtom(), global, global});
              ASSERT_TRUE(atomIsObject(bridge) && !atomIsNull(bridge));
              auto* f = static_cast<ScriptObject*>(atomPtr(bridge));
              // Slot 0 is the receiver and is not counted, so call(2, argv) passes 1 and "x". The
              // array still holds the first call's elements when the function is called again,
              // which is why the answers are 2 and then 4.
              Atom argv[3] = {kNullObjectAtom, core->intToAtom(1), str("x")->asAtom()};
              EXPECT_EQ(f->call(2, argv), core->intToAtom(2));
              EXPECT_EQ(services.copies, 3) << "two arguments in, the result out";
              EXPECT_EQ(f->call(2, argv), core->intToAtom(4));
              EXPECT_EQ(services.copies, 6);
              // After two calls the array holds 1, "x", 1, "x", so index 3 is the last argument of
              // the second call.
              EXPECT_EQ(received->getUintProperty(3), str("x")->asAtom());
            }),
            "");
  securityClass->setServices(nullptr);
}

}  // namespace
}  // namespace velmora
