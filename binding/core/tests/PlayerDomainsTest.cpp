// Top levels per security domain, the code context that native code makes
// current, and the player-wide objects the core makes once.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "gc/collector/GC.h"
#include "gc/roots/GCWeakRef.h"
#include "library/player/playerAbc/desktop/NativeApplication.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/display/InteractiveObject.h"
#include "library/player/playerAbc/display/Stage.h"
#include "library/player/playerAbc/events/GestureEvents.h"
#include "library/player/playerAbc/geom/Point.h"
#include "library/player/playerAbc/net/NetworkInfo.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/display/InteractiveObjectClasses.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {
namespace {

namespace p = abc::player;
using test::FakeSite;
using test::text;

class PlayerDomainsTest : public test::PlayerCoreTest {
 protected:
  // The core's network information object, asked by application content
  // (the only content it is made for).
  ScriptObject* applicationNetworkInfo() {
    // The context has no movie, only the application's security context, and is current just until
    // this method returns. The collector owns it, so nothing deletes it.
    CodeContextScope code(core, new (gc) PlayerCodeContext(nullptr, security().application(), domainEnv));
    return core->networkInfo(top);
  }
};

TEST_F(PlayerDomainsTest, MoviesOfOneDomainShareATopLevelAndOthersGetTheirOwn) {
  run([&] {
    // Sites stand for movies and domains by address alone: the same domain word means the same
    // domain, whatever the movie word. The words are not real objects, so the pointers made from
    // them must not be dereferenced.
    FakeSite sameDomain(&movieWords[1], &domainWords[0]);
    FakeSite otherDomain(&movieWords[2], &domainWords[1]);
    PlayerToplevel* shared = core->toplevelForMovie(sameDomain);
    EXPECT_EQ(shared, top);
    EXPECT_EQ(core->movieDomainEnv(sameDomain.movie()), core->movieDomainEnv(firstSite.movie()));
    EXPECT_NE(core->movieDomainEnv(firstSite.movie()), nullptr);
    // The first movie remains the owner after a second movie of the domain has joined.
    EXPECT_EQ(top->ownerMovie(), firstSite.movie());

    PlayerToplevel* other = core->toplevelForMovie(otherDomain);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, top);
    EXPECT_NE(core->movieDomainEnv(otherDomain.movie()), core->movieDomainEnv(firstSite.movie()));
    // Within a top level an id gives the same closure again, while another top level has its own
    // closure for it. Comparing pointers shows that the classes are not shared between domains.
    for (uint32_t id : {p::cls::Point, p::cls::Stage, p::cls::ScriptTimeoutError}) {
      SCOPED_TRACE(id);
      ClassClosure* mine = top->getClassById(id);
      ASSERT_NE(mine, nullptr);
      EXPECT_EQ(shared->getClassById(id), mine);
      EXPECT_NE(other->getClassById(id), mine);
    }
    EXPECT_EQ(core->toplevelForMovie(otherDomain), other) << "made once";
  });
}

// The application object comes with the stage.
TEST_F(PlayerDomainsTest, TheFirstMovieMakesTheStageAndTheApplicationAndLaterOnesKeepThem) {
  run([&] {
    // Nothing is made here: the fixture's SetUp already asked for the first site's top level, and
    // that call made the stage and then the application, in the order checked below.
    ScriptObject* stage = core->stage();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(operations.attached, stage);
    ASSERT_EQ(operations.constructed.size(), 2u);
    EXPECT_EQ(operations.constructed[0], top->getClassById(p::cls::Stage));
    EXPECT_EQ(operations.constructed[1], top->getClassById(p::cls::NativeApplication));
    ScriptObject* application = core->nativeApplication();
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(text(core->runtimeVersion()), PlayerAvmCore::kRuntimeVersion);
    // Holds the context of the latest construction, which is the application's, since the fixture
    // overwrites it each time.
    auto* context = static_cast<PlayerCodeContext*>(operations.current);
    ASSERT_NE(context, nullptr) << "made with a code context current";
    EXPECT_EQ(context->movie, firstSite.movie());
    FakeSite otherDomain(&movieWords[2], &domainWords[1]);
    FakeSite sameDomain(&movieWords[1], &domainWords[0]);
    // Both sites allow a stage by default, so the unchanged count of two shows that the core
    // reuses what it has even when a new domain arrives.
    core->toplevelForMovie(otherDomain);
    core->toplevelForMovie(sameDomain);
    EXPECT_EQ(core->stage(), stage);
    EXPECT_EQ(core->nativeApplication(), application);
    EXPECT_EQ(operations.attached, stage);
    EXPECT_EQ(operations.constructed.size(), 2u);
  });
}

TEST_F(PlayerDomainsTest, ACodeContextIsCurrentOnlyInsideItsScope) {
  // Uses inCore and error() directly instead of run(), because run() expects the whole body to
  // return and the second half here is meant to throw.
  inCore([&] {
    EXPECT_EQ(error([&] {
                auto* context =
                    new (gc) PlayerCodeContext(firstSite.movie(), nullptr, top->playerDomainEnv());
                // The scope ends with the inner lambda, so by the second error() call no context
                // is current and asking for the player throws. error() puts the class name and id
                // in front of the message.
                CodeContextScope current(core, context);
                EXPECT_EQ(top->currentScriptPlayer(), firstSite.movie());
                EXPECT_EQ(top->currentDomainEnv(), top->playerDomainEnv());
              }),
              "");
    EXPECT_EQ(error([&] { top->currentScriptPlayer(); }),
              "SecurityError 2000: Error #2000: No active security context.");
  });
}

TEST_F(PlayerDomainsTest, TheApplicationNetworkInfoAndStartUpObjectsAreMadeOnce) {
  run([&] {
    // SetUp has already made an application with the default version. This call constructs another
    // and replaces the version text and patch level, so the checks look at the last entry of
    // constructed.
    core->createNativeApplication(top, core->internLatin1("2.0.0.11380"), 11380);
    ASSERT_NE(core->nativeApplication(), nullptr);
    EXPECT_EQ(operations.constructed.back(), top->getClassById(p::cls::NativeApplication));
    EXPECT_EQ(operations.current, top->abcEnv()->codeContext) << "the top level's own code context";
    EXPECT_NE(operations.current, nullptr);
    EXPECT_EQ(text(core->runtimeVersion()), "2.0.0.11380");
    EXPECT_EQ(core->runtimePatchLevel(), 11380u);

    // Must come before the first successful request: once the object exists, the same call with
    // null returns it, as checked further down.
    EXPECT_EQ(core->networkInfo(nullptr), nullptr) << "no top level, none made";
    ScriptObject* info = applicationNetworkInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->traits(), top->getClassById(p::cls::NetworkInfo)->traits()->itraits);
    // The last entry is still the application, so the network information object did not come
    // through constructPlayerObject, which would have recorded its class after it.
    EXPECT_EQ(operations.constructed.back(), top->getClassById(p::cls::NativeApplication));
    EXPECT_EQ(core->networkInfo(top), info);
    EXPECT_EQ(core->networkInfo(nullptr), info);

    auto* context = new (gc) PlayerCodeContext(firstSite.movie(), nullptr, top->playerDomainEnv());
    core->createStartupObject(top, context);
    ASSERT_NE(core->startupObject(), nullptr);
    // The start-up object is a plain Object, recognised by having the instance traits of the
    // Object class.
    EXPECT_EQ(core->startupObject()->traits(), top->objectClass()->traits()->itraits);
  });
}

TEST_F(PlayerDomainsTest, TheCoresObjectsSurviveAReapOfTheZeroCountTable) {
  // The objects live only in the core's root: a reap that scans no stack
  // destroys every counted object with no counted reference. The weak
  // references live in a vector, which marking does not see: no stress.
  gc->setStressInterval(0);
  std::vector<gc::GCWeakRef*> held;
  // The objects are made in a run of their own, so its local pointers are gone before the second
  // run reaps.
  run([&] {
    core->createNativeApplication(top, core->internLatin1("2.0.0.11380"), 11380);
    core->createStartupObject(top,
                              new (gc) PlayerCodeContext(firstSite.movie(), nullptr, top->playerDomainEnv()));
    for (gc::RCObject* object : std::initializer_list<gc::RCObject*>{
             core->stage(), core->nativeApplication(), applicationNetworkInfo(), core->startupObject(),
             core->runtimeVersion()})
      held.push_back(gc::GC::getWeakRef(object));
  });
  run([&] {
    gc->zctReap(false);
    // Read after the reap and compared with the weak references taken before it. A destroyed
    // object's weak reference reads null and no longer matches. Passing null to networkInfo
    // returns the existing object and cannot make a new one.
    const gc::RCObject* expected[] = {core->stage(), core->nativeApplication(), core->networkInfo(nullptr),
                                      core->startupObject(), core->runtimeVersion()};
    for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(held[i]->get(), expected[i]) << "object " << i;
  });
}

TEST_F(PlayerDomainsTest, ANativeSubclassHoldsItsBasesSlotsInsideItsOwnSize) {
  // InteractiveObject and GestureEvent keep slots after their native
  // fields; subclasses whose native types add no fields must cover them.
  run([&] {
    const std::pair<uint32_t, uint32_t> pairs[] = {
        {p::cls::DisplayObjectContainer, p::cls::InteractiveObject},
        {p::cls::Stage, p::cls::DisplayObjectContainer},
        {p::cls::PressAndTapGestureEvent, p::cls::GestureEvent},
        {p::cls::TransformGestureEvent, p::cls::GestureEvent}};
    // Equal sizes are allowed, because a subclass may add nothing; a smaller one would leave the
    // base's slots outside the instance. The sub id in the trace names the failing pair.
    for (auto [sub, base] : pairs) {
      SCOPED_TRACE(sub);
      const Traits* s = top->getClassById(sub)->instanceVTable()->traits;
      const Traits* b = top->getClassById(base)->instanceVTable()->traits;
      EXPECT_GE(s->sizeofInstance(), b->sizeofInstance());
      EXPECT_GE(s->totalSize(), b->totalSize());
    }
    // InteractiveObject's slots fill the area its native type keeps for
    // them, so the subclasses' fields lie past them.
    const Traits* interactive = top->getClassById(p::cls::InteractiveObject)->instanceVTable()->traits;
    // Ties the traits to the C++ type: the slots begin at the offset the type reserves, and the
    // instance size equals its sizeof, so a change to the native fields has to keep both in step.
    EXPECT_EQ(interactive->offsetofSlots(), InteractiveObject::kAotSlotOffset);
    EXPECT_EQ(interactive->sizeofInstance(), sizeof(InteractiveObject));
  });
}

}  // namespace
}  // namespace velmora
