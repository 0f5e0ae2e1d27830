// The event dispatcher's listener registry on a player core: the table of
// registrations (duplicates, priorities, phases, order), the side index of
// long lists, the weak wrappers of functions and method closures with
// their referents collected by forced collections, the refusals, the
// uncaught-error count, the filtered answer of a LoaderInfo across
// sandboxes and the removal of one movie's listeners. Registering code
// runs under a pushed code context, as compiled code would link one.
#include "binding/events/EventDispatcherClasses.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "gc/barriers/WriteBarrier.h"
#include "gc/roots/GCRoot.h"
#include "gc/tests/GCFixture.h"
#include "library/player/playerAbc/display/Loaders.h"
#include "library/player/playerAbc/display/NativeWindows.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/events/EventClasses.h"
#include "binding/events/WeakListeners.h"
#include "player/core/CorePlayer.h"
#include "gc/roots/GCWeakRef.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/errors/ExceptionFrame.h"

namespace velmora {
namespace {

namespace p = abc::player;

using test::RunningCode;

// What a registration records depends on the code running at that moment, so tests hold a
// RunningCode in scope to choose the movie and sandbox, and close the scope to change them.
// dispatcher and function pin what they return; event and method do not, so a test must pin those
// itself if they have to outlive a collection.
class EventDispatcherClassesTest : public test::EventTest {
 protected:
  // Only the address counts, as an identity to compare. No ScriptPlayer is built there, so the
  // pointer must not be dereferenced, and n has to be 0 or 1.
  player::ScriptPlayer* movie(int n) { return reinterpret_cast<player::ScriptPlayer*>(&m_movies[n]); }
  EventDispatcherObject* dispatcher(uint32_t classId = p::cls::EventDispatcher) {
    ClassClosure* cls = top->getClassById(classId);
    // The C++ type comes from the template argument and the script class from the vtable, so one
    // object type can pose as any of the dispatcher classes the tests need. No tables exist until
    // a registration is accepted.
    VTable* ivtable = cls->instanceVTable();
    // A LoaderInfo's native type is later work: the dispatcher stands in
    // on its vtable, so it passes the LoaderInfo class test.
    return pin(ScriptObject::createSized<EventDispatcherObject>(ivtable, ivtable, cls->prototypePtr()));
  }
  FunctionObject* function() {
    return pin(static_cast<FunctionClass*>(top->builtinClassAt(kFunctionClassId))->createEmptyFunction());
  }
  // receiver.stopPropagation, bound.
  MethodClosure* method(ScriptObject* receiver) { return methodClosureByName(receiver, "stopPropagation"); }
  // Not pinned, so that a test can make a receiver that nothing but a weak listener refers to.
  EventObject* event() {
    ClassClosure* cls = top->getClassById(p::cls::Event);
    return static_cast<EventObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
  }
  Atom a(ScriptObject* object) { return object->asAtom(); }
  Atom type(const char* name) { return str(name)->asAtom(); }
  // The listeners of one list, by test name.
  std::vector<ScriptObject*> heldIn(ListenerNodeList* list) {
    std::vector<ScriptObject*> held;
    // A null list gives an empty vector, so a missing entry and an emptied list compare alike. For
    // a weak node the held object is its wrapper, not the function that was registered.
    for (uint32_t i = 0; list && i < list->count(); ++i) held.push_back(list->node(i)->heldObject());
    return held;
  }
  std::vector<int32_t> priorities(EventDispatcherObject* d, bool capture) {
    std::vector<int32_t> found;
    // Reads the tables directly, so d must already have had an accepted registration. The result
    // follows the order of the entries in the table.
    ListenerPhaseList& phase = d->tables()->phase(capture);
    for (uint32_t i = 0; i < phase.length(); ++i) found.push_back(phase[i]->priority());
    return found;
  }
  void collect() {
    // Overwrites stale pointers that finished calls left on the stack, which could otherwise keep
    // a dropped object alive.
    gc::test::clobberStack();
    gc->collect(false);
    gc->collect(false);
  }

 private:
  int m_movies[2][2] = {};
};

TEST_F(EventDispatcherClassesTest, RegistrationTableKeepsOneNodePerListenerTypeAndPhase) {
  run([&] {
    RunningCode code(core, movie(0), nullptr, domainEnv);
    EventDispatcherObject* d = dispatcher();
    FunctionObject *f = function(), *g = function(), *h = function(), *k = function();
    // The rows build on one another and must run in this order. The duplicate key is type,
    // listener and useCapture; priority is not part of it, so f at priority 5 is refused while f
    // at 0 stands. To move a listener to another priority it has to be removed first.
    struct Step {
      ScriptObject* listener;
      bool capture;
      int32_t priority;
      bool added;
      const char* why;
    } steps[] = {
        {f, false, 0, true, "first registration"},
        {f, false, 0, false, "same listener and priority: one node"},
        {f, false, 5, false, "another priority: refused, the first stays"},
        {f, true, 0, true, "the other useCapture: a second registration"},
        {g, false, 0, true, "equal priority: after f"},
        {h, false, 10, true, "a higher priority"},
        {k, false, 3, true, "a priority between two others"},
    };
    for (const Step& s : steps)
      EXPECT_EQ(d->addEventListener(str("change"), a(s.listener), s.capture, s.priority, false), s.added)
          << s.why;

    // Entries are sorted by ascending priority, not by arrival: 0, 10 and 3 were added in that
    // order and read back as 0, 3, 10. f and g share the entry at 0, in the order they were added.
    EXPECT_EQ(priorities(d, false), (std::vector<int32_t>{0, 3, 10}));
    EXPECT_EQ(priorities(d, true), (std::vector<int32_t>{0}));
    EXPECT_EQ(heldIn(d->getListenerList(type("change"), false, 0, false)),
              (std::vector<ScriptObject*>{f, g}));
    // The refused row at priority 5 must not have left an empty entry behind.
    EXPECT_EQ(d->getListenerList(type("change"), false, 5, false), nullptr) << "no entry at 5";

    // Removal takes no priority: the listener is found by type and phase alone, whichever entry
    // holds it.
    EXPECT_TRUE(d->removeEventListener(str("change"), a(f), false));
    EXPECT_FALSE(d->removeEventListener(str("change"), a(f), false)) << "removed once";
    EXPECT_TRUE(d->removeEventListener(str("change"), a(f), true)) << "the capture registration stays apart";
    EXPECT_EQ(heldIn(d->getListenerList(type("change"), false, 0, false)), (std::vector<ScriptObject*>{g}));
    EXPECT_EQ(priorities(d, false), (std::vector<int32_t>{0, 3, 10})) << "entries are never removed";
    EXPECT_TRUE(d->hasListenersFor(type("change"), true));
    EXPECT_FALSE(d->hasListenersFor(type("complete"), true));
    EXPECT_EQ(top->callMethodWithSignature(a(d), "hasEventListener", str("change")), kTrueAtom);
    EXPECT_EQ(top->callMethodWithSignature(a(d), "willTrigger", str("complete")), kFalseAtom);
  });
}

TEST_F(EventDispatcherClassesTest, RefusalsChangeNothing) {
  inCore([&] {
    EventDispatcherObject* d = nullptr;
    FunctionObject* f = nullptr;
    // The setup runs inside error() too, and the empty text proves that the objects were made
    // without an exception.
    ASSERT_EQ(error([&] {
                d = dispatcher();
                f = function();
              }),
              "");
    // Has to come before the RunningCode below: with no code context there is no registrant to
    // record, and the call is refused even though type and listener are valid.
    EXPECT_EQ(error([&] { d->addEventListener(str("change"), a(f), false, 0, false); }),
              "SecurityError 2000: 2000:")
        << "no code runs";
    RunningCode code(core, movie(0), nullptr, domainEnv);
    struct Case {
      String* type;
      Atom listener;
      std::string error;
    } cases[] = {
        {nullptr, a(f), "TypeError 2007: 2007:type"},
        {str("change"), kNullObjectAtom, "TypeError 2007: 2007:listener"},
        {str("change"), a(event()), "ArgumentError 2005: 2005:1"},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(error([&] { d->addEventListener(c.type, c.listener, false, 0, false); }), c.error);
      // rfind at position 0 is a test for a prefix. Removal refuses a null type and a null
      // listener just as adding does, but an object that is no function is merely not found, so
      // the ArgumentError row expects no error.
      EXPECT_EQ(error([&] { d->removeEventListener(c.type, c.listener, false); }),
                c.error.rfind("ArgumentError", 0) == 0 ? "" : c.error);
    }
    // The arguments are checked before the tables are created, so after all these refusals the
    // dispatcher is still as it was made.
    EXPECT_EQ(d->tables(), nullptr) << "no tables made by a refused call";
    EXPECT_EQ(
        error([&] { top->callMethodWithSignature(a(d), "hasEventListener", static_cast<String*>(nullptr)); }),
        "TypeError 2007: 2007:type");
  });
}

TEST_F(EventDispatcherClassesTest, LongListsBuildTheSideIndexAndKeepIt) {
  run([&] {
    RunningCode code(core, movie(0), nullptr, domainEnv);
    EventDispatcherObject* d = dispatcher();
    std::vector<FunctionObject*> functions;
    // 50 are registered in the loop, number 50 becomes the 51st node, and number 51 is kept back
    // for the last row of the cases.
    for (int i = 0; i < 52; ++i) functions.push_back(function());
    for (int i = 0; i < 50; ++i)
      ASSERT_TRUE(d->addEventListener(str("tick"), a(functions[i]), false, 0, i % 2 == 0));
    // This pointer is used to the end of the test, across additions and removals: the entry keeps
    // the same list object.
    ListenerNodeList* list = d->getListenerList(type("tick"), false, 0, false);
    EXPECT_FALSE(list->hasSideIndex()) << "50 nodes: linear";
    EXPECT_TRUE(d->addEventListener(str("tick"), a(functions[50]), false, 0, false));
    // Adds nothing, so the count is still 51, one more than the 50 nodes that were searched
    // without an index.
    EXPECT_FALSE(d->addEventListener(str("tick"), a(functions[50]), false, 0, false));
    EXPECT_TRUE(list->hasSideIndex()) << "the duplicate test of the 51st node built it";
    // Removes numbers 1 to 40, which leaves 51 - 40 = 11 nodes: number 0 and numbers 41 to 50.
    for (int i = 1; i < 41; ++i) ASSERT_TRUE(d->removeEventListener(str("tick"), a(functions[i]), false));
    EXPECT_EQ(list->count(), 11u);
    EXPECT_TRUE(list->hasSideIndex()) << "kept after the list shrank";
    // Duplicates must be found through an index that has seen 40 removals. functions[2] shows that
    // a removal clears the index as well as the list: a stale entry would have this listener
    // refused as a duplicate.
    struct Case {
      FunctionObject* listener;
      bool weak;
      bool added;
    } cases[] = {
        {functions[0], true, false},   // weak twice: found through the index
        {functions[0], false, false},  // weak then strong
        {functions[42], true, false},  // strong then weak
        {functions[2], true, true},    // removed earlier: registers again
        {functions[51], false, true},
    };
    for (const Case& c : cases)
      EXPECT_EQ(d->addEventListener(str("tick"), a(c.listener), false, 0, c.weak), c.added) << c.weak;
    // Two of the five rows add a node, functions[2] and functions[51]: 11 + 2 = 13.
    EXPECT_EQ(list->count(), 13u);
  });
}

TEST_F(EventDispatcherClassesTest, WeakMethodsAreWrappedByMethodAndReceiver) {
  run([&] {
    RunningCode code(core, movie(0), nullptr, domainEnv);
    EventDispatcherObject* d = dispatcher();
    // Pinned because the weak listener does not hold it; a collection would otherwise be free to
    // take the receiver and leave a dead node.
    EventObject* receiver = pin(event());
    EXPECT_TRUE(d->addEventListener(str("change"), a(method(receiver)), false, 0, true));
    ListenerNodeList* list = d->getListenerList(type("change"), false, 0, false);
    ASSERT_EQ(list->count(), 1u);
    ASSERT_TRUE(list->node(0)->isWeak());
    EXPECT_TRUE(list->node(0)->wrapper()->isMethodWrapper());
    // The strong closure is compared with what the weak wrapper stands for, its method and
    // receiver, not with the wrapper object. The weak flag is no part of the duplicate key either.
    EXPECT_FALSE(d->addEventListener(str("change"), a(method(receiver)), false, 0, false))
        << "a weak obj.method then a strong one is a duplicate";

    // Same method environment as stopPropagation but with the integer 7 as receiver. A number is
    // no collectable object to refer to weakly, so the request for a weak listener falls back to a
    // strong one.
    MethodClosure* onNumber = getBoundMethodClosure(
        top->coreClass(kMethodClosureCoreClass), method(receiver)->functionEnvironment(), core->intToAtom(7));
    EXPECT_TRUE(d->addEventListener(str("change"), a(onNumber), false, 0, true));
    EXPECT_FALSE(list->node(1)->isWeak()) << "a closure bound to a number is held strongly";
    FunctionObject* plain = function();
    EXPECT_TRUE(d->addEventListener(str("change"), a(plain), false, 0, true));
    // Index 2, because nodes of equal priority keep the order of registration: the method, the
    // closure on a number, the plain function.
    EXPECT_FALSE(list->node(2)->wrapper()->isMethodWrapper());
    // A wrapper can be called but not used as a constructor, while construct on its class object
    // answers null instead of throwing.
    EXPECT_EQ(error([&] { list->node(2)->wrapper()->construct(0, nullptr); }), "TypeError 1007: 1007:");
    Atom argv[1] = {kUndefinedAtom};
    EXPECT_EQ(top->getClassById(p::cls::WeakFunctionClosure)->construct(0, argv), kNullObjectAtom);
  });
}

// Registers weakly a method of a receiver and a function that nothing
// else holds; returns the two wrappers, pinned.
__attribute__((noinline)) void registerDoomed(EventDispatcherClassesTest* t, EventDispatcherObject* d,
                                              std::vector<WeakClosureBase*>& wrappers,
                                              const std::function<EventObject*()>& event,
                                              const std::function<ScriptObject*()>& function) {
  (void)t;
  // Neither object is pinned, and their raw pointers live in this frame, which noinline keeps
  // apart from the caller's. Once the function returns and the stack is overwritten, only the weak
  // wrappers still refer to them.
  EventObject* receiver = event();
  ScriptObject* f = function();
  // As a free function this cannot use the fixture's protected helpers, so it takes the core from
  // the receiver and is given callbacks that make the objects.
  d->addEventListener(receiver->core()->internLatin1("change"),
                      methodClosureByName(receiver, "stopPropagation")->asAtom(), false, 0, true);
  d->addEventListener(receiver->core()->internLatin1("change"), f->asAtom(), false, 0, true);
  ListenerNodeList* list =
      d->getListenerList(receiver->core()->internLatin1("change")->asAtom(), false, 0, false);
  // Takes every node of the list, including any registered before this call. In the test below
  // that puts the pinned function's wrapper at 0, the method's at 1 and the doomed function's at
  // 2.
  for (uint32_t i = 0; i < list->count(); ++i) wrappers.push_back(list->node(i)->wrapper());
}

TEST_F(EventDispatcherClassesTest, CollectedWeakListenersAreSkippedAndPurged) {
  run([&] {
    RunningCode code(core, movie(0), nullptr, domainEnv);
    EventDispatcherObject* d = dispatcher();
    FunctionObject* kept = function();
    ASSERT_TRUE(d->addEventListener(str("change"), a(kept), false, 0, true));
    std::vector<WeakClosureBase*> wrappers;
    registerDoomed(
        this, d, wrappers, [&] { return event(); },
        [&] {
          // Made directly, because the fixture's function() would pin it and it could never be
          // collected.
          return static_cast<FunctionClass*>(top->builtinClassAt(kFunctionClassId))->createEmptyFunction();
        });
    ASSERT_EQ(wrappers.size(), 3u);
    // Pins the wrappers so they can still be examined after their nodes leave the list. This does
    // not save their referents, which a wrapper holds only weakly.
    for (WeakClosureBase* w : wrappers) pin(w);
    // Alive before the collection, so the death seen below is due to the collection and not to a
    // wrapper made wrongly.
    EXPECT_TRUE(wrappers[1]->isAlive());
    collect();

    EXPECT_TRUE(wrappers[0]->isAlive()) << "the pinned function lives";
    for (WeakClosureBase* w : {wrappers[1], wrappers[2]}) {
      EXPECT_FALSE(w->isAlive());
      Atom argv[2] = {kUndefinedAtom, kUndefinedAtom};
      EXPECT_EQ(w->call(1, argv), kUndefinedAtom) << "a dead wrapper runs nothing";
    }
    // The cast holds because wrappers[1] came from the method closure. The receiver is gone, so
    // the saved this reads undefined rather than as a dangling pointer.
    EXPECT_EQ(static_cast<WeakMethodClosure*>(wrappers[1])->savedThis(), kUndefinedAtom);
    ListenerNodeList* list = d->getListenerList(type("change"), false, 0, false);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(heldIn(list), (std::vector<ScriptObject*>{wrappers[0]})) << "the dead nodes were purged";
    // The list keeps the stamp of the collection it was last purged for, here the player's current
    // one.
    EXPECT_EQ(list->purgeStamp(), player->state().collectionStamp);
    EXPECT_TRUE(d->hasListenersFor(type("change"), false));
  });
}

TEST_F(EventDispatcherClassesTest, UncaughtErrorListenersAreCountedOnTheCore) {
  run([&] {
    RunningCode code(core, movie(0), nullptr, domainEnv);
    EventDispatcherObject *d = dispatcher(), *e = dispatcher();
    FunctionObject* f = function();
    // Nothing was ever added here, so this removal must leave the count alone; a count lowered
    // regardless would spoil the sums that follow.
    EXPECT_FALSE(d->removeEventListener(str("uncaughtError"), a(f), false));
    EXPECT_FALSE(core->hasUncaughtErrorListeners()) << "removing what was never added changes nothing";
    EXPECT_TRUE(d->addEventListener(str("uncaughtError"), a(f), false, 0, false));
    EXPECT_TRUE(e->addEventListener(str("uncaughtError"), a(f), true, 0, false));
    EXPECT_TRUE(d->removeEventListener(str("uncaughtError"), a(f), false));
    // The count is shared by all dispatchers of the core and covers both phases: two added, one by
    // d and one by e, minus one removed leaves 1.
    EXPECT_TRUE(core->hasUncaughtErrorListeners()) << "one is still registered";
    // Dropping the tables has to subtract the registrations they held, here the capture listener
    // of e, which takes the count from 1 to 0.
    e->releaseAllListeners();
    EXPECT_FALSE(core->hasUncaughtErrorListeners());
    EXPECT_EQ(e->tables(), nullptr);
    // The tables are gone, so nothing is found and nothing is subtracted a second time.
    EXPECT_FALSE(e->removeEventListener(str("uncaughtError"), a(f), true));
    EXPECT_FALSE(core->hasUncaughtErrorListeners());
  });
}

TEST_F(EventDispatcherClassesTest, ActivateArraysFollowTheRegistrationCounts) {
  run([&] {
    RunningCode code(core, movie(0), nullptr, domainEnv);
    EventDispatcherObject *d = dispatcher(), *window = dispatcher(p::cls::NativeWindow);
    FunctionObject *f = function(), *g = function();
    CorePlayer::ListenerRefs& activate = player->listeners().activate();
    CorePlayer::ListenerRefs& deactivate = player->listeners().deactivate();
    // Resolves the references to plain addresses, so an array can be compared with the dispatchers
    // expected in it.
    auto entries = [&](CorePlayer::ListenerRefs& array) {
      std::vector<void*> found;
      for (uint32_t i = 0; i < array.length(); ++i) found.push_back(array[i]->get());
      return found;
    };
    const std::vector<void*> none, justD{d};
    // The array holds a dispatcher, not its listeners. d enters with its first registration and
    // leaves when its count returns to zero: 1, 2, then 1 after the first removal, and 0 after the
    // last, with both phases in one count.
    d->addEventListener(str("activate"), a(f), false, 0, false);
    d->addEventListener(str("activate"), a(g), true, 0, false);
    window->addEventListener(str("activate"), a(f), false, 0, false);
    EXPECT_EQ(entries(activate), justD) << "one entry for two listeners; a NativeWindow keeps to its own";
    d->removeEventListener(str("activate"), a(f), false);
    EXPECT_EQ(entries(activate), justD) << "two added, one removed: stays";
    EXPECT_FALSE(d->removeEventListener(str("activate"), a(f), false));
    EXPECT_EQ(d->tables()->activateCount, 1u) << "a failed removal changes no count";
    d->removeEventListener(str("activate"), a(g), true);
    EXPECT_EQ(entries(activate), none);

    // The other way out of the array: no listener is removed singly, so releasing the tables must
    // take the dispatcher out itself.
    d->addEventListener(str("deactivate"), a(f), false, 0, false);
    EXPECT_EQ(entries(deactivate), justD);
    d->releaseAllListeners();
    EXPECT_EQ(entries(deactivate), none) << "released with the tables";
  });
}

TEST_F(EventDispatcherClassesTest, UnloadedMoviesListenersLeaveTheUncaughtErrorCount) {
  run([&] {
    EventDispatcherObject* d = dispatcher();
    FunctionObject* f = function();
    {
      RunningCode code(core, movie(0), nullptr, domainEnv);
      d->addEventListener(str("uncaughtError"), a(f), false, 0, false);
    }
    // The code context has ended, yet the registration still counts: it keeps the movie that was
    // running when it was made.
    ASSERT_TRUE(core->hasUncaughtErrorListeners());
    d->removeListenersOfMovie(movie(1));
    EXPECT_TRUE(core->hasUncaughtErrorListeners()) << "another movie's listener stays";
    // Removal by movie must lower the count just as a single removal does, or the core would go on
    // reporting a listener that no longer exists.
    d->removeListenersOfMovie(movie(0));
    EXPECT_FALSE(core->hasUncaughtErrorListeners()) << "no listener is left to offer an error to";
  });
}

TEST_F(EventDispatcherClassesTest, TouchAndGestureTypesAreCountedByTheirListeners) {
  run([&] {
    RunningCode code(core, movie(0), nullptr, domainEnv);
    EventDispatcherObject* d = dispatcher();
    FunctionObject* f = function();
    for (const char* name : {"touchBegin", "touchTap", "gestureSwipe", "click"})
      d->addEventListener(str(name), a(f), false, 0, false);
    // touchBegin now has a listener in both phases but is still one type. With touchTap that makes
    // 2; touchOut has lost its only listener, and click belongs to neither group.
    d->addEventListener(str("touchBegin"), a(f), true, 0, false);
    d->addEventListener(str("touchOut"), a(f), false, 0, false);
    d->removeEventListener(str("touchOut"), a(f), false);
    EXPECT_EQ(d->countTouchTypesListened(), 2u) << "each type once, a removed one not";
    EXPECT_EQ(d->countGestureTypesListened(), 1u);
    // The bare word touch is there to rule out a test by prefix: it begins like the touch types
    // but is not one of them.
    struct Case {
      const char* type;
      bool touch, gesture;
    } cases[] = {
        {"touchRollOut", true, false},
        {"gesturePressAndTap", false, true},
        {"click", false, false},
        {"touch", false, false},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(d->isTouchEventType(type(c.type)), c.touch) << c.type;
      EXPECT_EQ(d->isGestureEventType(type(c.type)), c.gesture) << c.type;
    }
  });
}

TEST_F(EventDispatcherClassesTest, LoaderInfoHidesListenersFromCodeThatMayNotReachTheirRegistrant) {
  run([&] {
    // Two different remote sandboxes. The context passed to RunningCode is what a registration is
    // later judged by, so this test passes real ones where others pass null.
    player::SecurityContext* owner = security().remote(0);
    player::SecurityContext* stranger = security().remote(1);
    EventDispatcherObject* info = dispatcher(p::cls::LoaderInfo);
    EventDispatcherObject* plain = dispatcher();
    FunctionObject* f = function();
    {
      RunningCode code(core, movie(0), owner, domainEnv);
      ASSERT_TRUE(info->addEventListener(str("complete"), a(f), false, 0, false));
      ASSERT_TRUE(plain->addEventListener(str("complete"), a(f), false, 0, false));
      EXPECT_EQ(info->hasEventListener(str("complete")), 1) << "the registrant's own code";
    }
    // Opened only after the block above has closed, so the stranger is the running code and not
    // nested inside the owner's context.
    RunningCode code(core, movie(1), stranger, domainEnv);
    // The listener is still registered; only the answer given to script changes with the caller's
    // sandbox. The next line asks the same object without that filter.
    EXPECT_EQ(info->hasEventListener(str("complete")), 0) << "another sandbox, filtered";
    EXPECT_TRUE(info->hasListenersFor(type("complete"), false)) << "native callers see it";
    EXPECT_EQ(plain->hasEventListener(str("complete")), 1) << "only a LoaderInfo filters";
  });
}

TEST_F(EventDispatcherClassesTest, UnloadingAMovieRemovesOnlyItsListeners) {
  run([&] {
    EventDispatcherObject* d = dispatcher();
    FunctionObject *f = function(), *g = function(), *h = function();
    {
      RunningCode code(core, movie(0), nullptr, domainEnv);
      d->addEventListener(str("change"), a(f), false, 0, false);
      d->addEventListener(str("change"), a(h), true, 0, false);
    }
    {
      RunningCode code(core, movie(1), nullptr, domainEnv);
      d->addEventListener(str("change"), a(g), false, 0, false);
    }
    // Works by the movie recorded at registration and covers both phases: f goes from the bubbling
    // list and h from the capture list, while g, registered under the other movie, stays.
    d->removeListenersOfMovie(movie(0));
    EXPECT_EQ(heldIn(d->getListenerList(type("change"), false, 0, false)), (std::vector<ScriptObject*>{g}));
    // Passes whether the capture entry is left empty or is missing, since heldIn gives an empty
    // vector for both.
    EXPECT_EQ(heldIn(d->getListenerList(type("change"), true, 0, false)), (std::vector<ScriptObject*>{}));
  });
}

}  // namespace
}  // namespace velmora
