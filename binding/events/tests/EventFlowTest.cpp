// The event flow on a player core: the order of the phases and listeners
// over a fixed path, the stop flags, listeners that add and remove
// listeners during the walk, the nesting limit, listener errors and the
// uncatchable timeout, and dispatchEventFunction's early returns. Display
// objects are dispatchers on the DisplayObject class (their native types
// are later work) whose parent links stand in for the display tree; the
// core's stage and NativeApplication are dispatchers of their classes.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gc/barriers/WriteBarrier.h"
#include "gc/roots/GCRoot.h"
#include "library/player/playerAbc/desktop/NativeApplication.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/display/Stage.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "library/player/playerAbc/events/KeyboardEvents.h"
#include "library/player/playerAbc/events/StatusEvents.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/events/EventClasses.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/events/tests/EventFixture.h"
#include "player/core/CorePlayer.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/objects/FunctionObject.h"

namespace velmora {
namespace {

namespace p = abc::player;
using test::ListenerBody;

// A display object's dispatcher: its path is itself and its parents.
class NodeDispatcher final : public EventDispatcherObject {
 public:
  using EventDispatcherObject::EventDispatcherObject;
  void buildPropagationPath(EventPropagationPath* path) override {
    for (NodeDispatcher* n = this; n; n = n->parent) path->append(n);
  }
  NodeDispatcher* parent = nullptr;  // pinned by the test
};

// The stage and the NativeApplication are dispatchers of their classes,
// counted once so that the reap leaves them to the core.
struct FlowOperations : test::FirstArgumentErrors {
  ScriptObject* constructPlayerObject(PlayerAvmCore& core, PlayerToplevel* toplevel,
                                      ClassClosure* classObject) override {
    const bool dispatcher = classObject == toplevel->getClassById(p::cls::Stage) ||
                            classObject == toplevel->getClassById(p::cls::NativeApplication);
    if (!dispatcher) return FirstArgumentErrors::constructPlayerObject(core, toplevel, classObject);
    VTable* ivtable = classObject->instanceVTable();
    return ScriptObject::createSized<EventDispatcherObject>(ivtable, ivtable, classObject->prototypePtr());
  }
};

class EventFlowTest : public test::EventTestWith<FlowOperations> {
 protected:
  NodeDispatcher* node(NodeDispatcher* parent = nullptr, uint32_t classId = p::cls::DisplayObject) {
    ClassClosure* cls = top->getClassById(classId);
    VTable* ivtable = cls->instanceVTable();
    auto* made = pin(ScriptObject::createSized<NodeDispatcher>(ivtable, ivtable, cls->prototypePtr()));
    made->parent = parent;
    return made;
  }
  EventDispatcherObject* plain() {
    ClassClosure* cls = top->getClassById(p::cls::EventDispatcher);
    VTable* ivtable = cls->instanceVTable();
    return pin(ScriptObject::createSized<EventDispatcherObject>(ivtable, ivtable, cls->prototypePtr()));
  }
  EventObject* event(const char* type, bool bubbles, bool cancelable = false,
                     uint32_t classId = p::cls::Event) {
    ClassClosure* cls = top->getClassById(classId);
    auto* made = static_cast<EventObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
    made->ctor(str(type), bubbles, cancelable);
    return pin(made);
  }
  // A StatusEvent made by its compiled constructor from UTF-8 texts, as
  // the player's builder makes it.
  EventObject* statusEvent(const char* code, const char* level) {
    return static_cast<EventObject*>(top->constructWithSignature<"Sbbss">(
        top->getClassById(p::cls::StatusEvent), str("status"), false, false, code, level));
  }
  // An event only the stack holds (the flows of one nested dispatch).
  EventObject* stackEvent(bool cancelable = false) {
    ClassClosure* cls = top->getClassById(p::cls::Event);
    auto* made = static_cast<EventObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
    made->ctor(str("ping"), false, cancelable);
    return made;
  }
  // A listener that records its name and the event's phase.
  ScriptObject* recorder(const std::string& name) {
    return listener(
        [this, name](EventObject* e) { calls.push_back(name + "@" + std::to_string(e->eventPhase())); });
  }
  void listen(EventDispatcherObject* d, ScriptObject* l, bool capture = false, int32_t priority = 0,
              const char* type = "ping") {
    ASSERT_TRUE(d->addEventListener(str(type), l->asAtom(), capture, priority, false));
  }
  // The dispatch over the path the dispatcher fills. The path lives on
  // the stack, as the player's own paths do: its list is collected memory
  // that only the stack scan keeps while the flow runs.
  bool dispatch(EventDispatcherObject* d, EventObject* e) {
    EventPropagationPath path(gc);
    d->buildPropagationPath(&path);
    bool prevented = false;
    d->dispatchWithPath(e, &path, &prevented);
    return prevented;
  }

  std::vector<std::string> calls;
  player::ScriptPlayer* movie = reinterpret_cast<player::ScriptPlayer*>(&movieWords[1]);
};

using Calls = std::vector<std::string>;

TEST_F(EventFlowTest, PhasesAndPrioritiesRunInTheirOrder) {
  run([&] {
    test::RunningCode code(core, movie, nullptr, domainEnv);
    core->createNativeApplication(top, str("1.0"), 0);
    auto* application = static_cast<EventDispatcherObject*>(core->nativeApplication());
    NodeDispatcher* root = node();
    NodeDispatcher* mid = node(root);
    NodeDispatcher* leaf = node(mid);
    listen(root, recorder("root-capture"), true);
    listen(mid, recorder("mid-capture"), true);
    listen(leaf, recorder("leaf-capture"), true);
    listen(leaf, recorder("leaf-0"), false, 0);
    listen(leaf, recorder("leaf-5a"), false, 5);
    listen(leaf, recorder("leaf-5b"), false, 5);
    listen(mid, recorder("mid"));
    listen(root, recorder("root"));
    for (const char* type : {"ping", "key"}) {
      listen(application, recorder("app-capture"), true, 0, type);
      listen(application, recorder("app"), false, 0, type);
    }
    listen(leaf, recorder("leaf-key"), false, 0, "key");
    listen(root, recorder("root-key"), false, 0, "key");

    struct Case {
      const char* why;
      EventObject* event;
      Calls expected;
    } cases[] = {
        {"a bubbling event: outer capture first, the target's own capture listener not called, 5 5 0",
         event("ping", true),
         {"root-capture@1", "mid-capture@1", "leaf-5a@2", "leaf-5b@2", "leaf-0@2", "mid@3", "root@3"}},
        {"a non-bubbling event reaches no ancestor after the target",
         event("ping", false),
         {"root-capture@1", "mid-capture@1", "leaf-5a@2", "leaf-5b@2", "leaf-0@2"}},
        {"a keyboard event: the application's capture listeners first, its others last",
         event("key", true, false, p::cls::KeyboardEvent),
         {"app-capture@1", "leaf-key@2", "root-key@3", "app@3"}},
        {"a non-bubbling keyboard event still reaches the application last, at target phase",
         event("key", false, false, p::cls::KeyboardEvent),
         {"app-capture@1", "leaf-key@2", "app@2"}},
    };
    for (Case& c : cases) {
      calls.clear();
      dispatch(leaf, c.event);
      EXPECT_EQ(calls, c.expected) << c.why;
      EXPECT_EQ(c.event->targetObject(), leaf) << c.why;
    }
    EXPECT_EQ(leaf->dispatchDepth(), 0) << "every flow came down";
    EXPECT_EQ(top->callMethodWithSignature(leaf->asAtom(), "willTrigger", str("key")), kTrueAtom);
    EXPECT_EQ(top->callMethodWithSignature(node()->asAtom(), "willTrigger", str("ping")), kTrueAtom)
        << "the application listens for any type";
    EXPECT_EQ(top->callMethodWithSignature(node()->asAtom(), "willTrigger", str("pong")), kFalseAtom);
  });
}

// The path keeps its first entries in itself and the rest in a list: a
// path longer than that room reaches every entry in both phases, in order.
TEST_F(EventFlowTest, APathLongerThanItsOwnRoomReachesEveryEntry) {
  run([&] {
    test::RunningCode code(core, movie, nullptr, domainEnv);
    constexpr uint32_t kDepth = EventPropagationPath::kFirstCapacity + 8;
    std::vector<NodeDispatcher*> nodes{node()};  // the outermost first
    for (uint32_t i = 1; i < kDepth; ++i) nodes.push_back(node(nodes.back()));
    Calls expected;
    for (uint32_t i = 0; i + 1 < kDepth; ++i) {
      listen(nodes[i], recorder(std::to_string(i)), true);
      expected.push_back(std::to_string(i) + "@1");
    }
    listen(nodes.back(), recorder("target"));
    expected.push_back("target@2");
    for (uint32_t i = kDepth - 1; i-- > 0;) {
      listen(nodes[i], recorder(std::to_string(i)));
      expected.push_back(std::to_string(i) + "@3");
    }
    EventPropagationPath path(gc);
    nodes.back()->buildPropagationPath(&path);
    ASSERT_EQ(path.length(), kDepth);
    for (uint32_t i = 0; i < kDepth; ++i) EXPECT_EQ(path.at(i), nodes[kDepth - 1 - i]) << i;
    dispatch(nodes.back(), event("ping", true));
    EXPECT_EQ(calls, expected);

    // With listeners at the target only, the flow still leaves the last
    // object it passed current: the outermost for a bubbling event.
    std::vector<NodeDispatcher*> quiet{node()};
    for (uint32_t i = 1; i < kDepth; ++i) quiet.push_back(node(quiet.back()));
    listen(quiet.back(), recorder("quiet"));
    EventObject* bubbling = event("ping", true);
    dispatch(quiet.back(), bubbling);
    EXPECT_EQ(bubbling->currentTargetObject(), quiet.front());
    EventObject* staying = event("ping", false);
    dispatch(quiet.back(), staying);
    EXPECT_EQ(staying->currentTargetObject(), quiet.back());
  });
}

TEST_F(EventFlowTest, OnlyAStageThatIsTheWholePathSeesItsCaptureListeners) {
  run([&] {
    test::RunningCode code(core, movie, nullptr, domainEnv);
    auto* stage = static_cast<EventDispatcherObject*>(core->stage());
    ASSERT_NE(stage, nullptr);
    listen(stage, recorder("stage-capture"), true);
    listen(stage, recorder("stage"));
    EventPropagationPath alone(gc);
    alone.append(stage);
    stage->dispatchWithPath(event("ping", true), &alone, nullptr);
    EXPECT_EQ(calls, (Calls{"stage-capture@1", "stage@2"}));
  });
}

TEST_F(EventFlowTest, StopFlagsEndTheFlowAfterTheObjectOrAtOnce) {
  run([&] {
    test::RunningCode code(core, movie, nullptr, domainEnv);
    NodeDispatcher* root = node();
    NodeDispatcher* mid = node(root);
    NodeDispatcher* leaf = node(mid);
    const char* stopAt = "";
    bool immediate = false;
    auto stopper = [&](const char* name) {
      return listener([&, name](EventObject* e) {
        calls.push_back(name);
        if (std::string(stopAt) != name) return;
        if (immediate) e->stopImmediatePropagation();
        else e->stopPropagation();
      });
    };
    listen(mid, stopper("mid-capture-1"), true);
    listen(mid, stopper("mid-capture-2"), true);
    listen(leaf, stopper("leaf-1"));
    listen(leaf, stopper("leaf-2"));
    listen(root, stopper("root"));
    struct Case {
      const char* stopAt;
      bool immediate;
      Calls expected;
    } cases[] = {
        {"", false, {"mid-capture-1", "mid-capture-2", "leaf-1", "leaf-2", "root"}},
        {"mid-capture-1", false, {"mid-capture-1", "mid-capture-2"}},
        {"mid-capture-1", true, {"mid-capture-1"}},
        {"leaf-1", false, {"mid-capture-1", "mid-capture-2", "leaf-1", "leaf-2"}},
        {"leaf-1", true, {"mid-capture-1", "mid-capture-2", "leaf-1"}},
    };
    for (const Case& c : cases) {
      calls.clear();
      stopAt = c.stopAt;
      immediate = c.immediate;
      dispatch(leaf, event("ping", true));
      EXPECT_EQ(calls, c.expected) << "stop at " << c.stopAt << (c.immediate ? " immediately" : "");
    }
  });
}

TEST_F(EventFlowTest, ListenersAddedOrRemovedDuringTheWalk) {
  run([&] {
    test::RunningCode code(core, movie, nullptr, domainEnv);
    NodeDispatcher* leaf = node();
    ScriptObject* late = recorder("late");
    ScriptObject* second = recorder("second");
    ScriptObject* lower = recorder("lower");
    listen(leaf, listener([&](EventObject*) {
             calls.push_back("first");
             leaf->addEventListener(str("ping"), late->asAtom(), false, 0, false);
             leaf->addEventListener(str("ping"), lower->asAtom(), false, -1, false);
             leaf->removeEventListener(str("ping"), second->asAtom(), false);
           }));
    listen(leaf, second);
    dispatch(leaf, event("ping", false));
    EXPECT_EQ(calls, (Calls{"first", "second@2", "lower@2"}))
        << "the removed node of the two-node list still called, the added one of the list not; a new lower "
           "priority entry is visited";
    calls.clear();
    dispatch(leaf, event("ping", false));
    EXPECT_EQ(calls, (Calls{"first", "late@2", "lower@2"}));
  });
}

// The list is not copied for a walk: a change while walks read it moves the
// list to storage of its own. A flow nested in a listener changes the list
// that the outer walk and its own are reading; each goes on over the nodes
// it began with.
TEST_F(EventFlowTest, AListChangedUnderNestedWalksLeavesEachWalkItsOwnNodes) {
  run([&] {
    test::RunningCode code(core, movie, nullptr, domainEnv);
    NodeDispatcher* leaf = node();
    ScriptObject* third = recorder("third");
    ScriptObject* added = recorder("added");
    int depth = 0;
    bool changed = false;
    listen(leaf, listener([&](EventObject*) {
             calls.push_back(depth ? "inner first" : "first");
             if (depth) return;
             ++depth;
             dispatch(leaf, event("ping", false));
             --depth;
           }));
    listen(leaf, listener([&](EventObject*) {
             calls.push_back(depth ? "inner second" : "second");
             if (changed) return;
             changed = true;
             leaf->removeEventListener(str("ping"), third->asAtom(), false);
             leaf->addEventListener(str("ping"), added->asAtom(), false, 0, false);
             // A second change under the same walks.
             leaf->removeEventListener(str("ping"), added->asAtom(), false);
             leaf->addEventListener(str("ping"), added->asAtom(), false, 0, false);
           }));
    listen(leaf, third);
    dispatch(leaf, event("ping", false));
    EXPECT_EQ(calls, (Calls{"first", "inner first", "inner second", "third@2", "second", "third@2"}))
        << "both walks call the removed node and neither the added one";
    calls.clear();
    dispatch(leaf, event("ping", false));
    EXPECT_EQ(calls, (Calls{"first", "inner first", "inner second", "added@2", "second", "added@2"}));
  });
}

// The limit is the player's maximum recursion depth: 256 until a movie's
// script-limits tag sets another.
TEST_F(EventFlowTest, NestedFlowsStopAtTheLimitWithOneErrorPerEpisode) {
  for (const uint32_t limit : {uint32_t(EventDispatcherObject::kMaxDispatchDepth), 64u}) {
    SCOPED_TRACE(limit);
    run([&] {
      // Room for 256 nested flows in sanitizer builds too.
      core->stackMargin = size_t(6) << 20;
      core->applyStackLimit();
      core->parts().scriptRun.setMaxRecursionDepth(int32_t(limit));
      test::RunningCode code(core, movie, nullptr, domainEnv);
      NodeDispatcher* leaf = node();
      uint32_t entered = 0, retried = 0;
      std::vector<std::string> errors;
      // Each listener nests one flow; the deepest, refused, tries once more.
      listen(leaf, listener([&](EventObject*) {
               ++entered;
               std::string thrown = error([&] { dispatch(leaf, stackEvent()); });
               if (thrown.empty()) return;
               errors.push_back(thrown);
               ++retried;
               thrown = error([&] { dispatch(leaf, stackEvent()); });
               if (!thrown.empty()) errors.push_back(thrown);
             }));
      dispatch(leaf, event("ping", false));
      EXPECT_EQ(entered, limit);
      EXPECT_EQ(retried, 1u);
      ASSERT_EQ(errors.size(), 1u) << "once for the episode: the second refusal is silent";
      EXPECT_EQ(errors[0], "Error 2094: 2094:");
      EXPECT_EQ(leaf->dispatchDepth(), 0);
      errors.clear();
      entered = retried = 0;
      dispatch(leaf, event("ping", false));
      EXPECT_EQ(errors.size(), 1u) << "a new episode after the flows unwound";
    });
  }
}

TEST_F(EventFlowTest, ListenerErrorsAreReportedAndTheDispatchGoesOn) {
  run([&] {
    // The dispatcher is made by code of a sandbox, to which its listeners'
    // errors are offered.
    test::RunningCode code(core, movie, firstSite.securityContext(), domainEnv);
    core->addUncaughtErrorListener();
    EventDispatcherObject* d = plain();
    listen(d, listener([&](EventObject*) {
             top->throwErrorOfClass(ErrorClass::kError, kEventDispatchRecursionOverflowError);
           }),
           false, 1);
    listen(d, recorder("after"));
    EventObject* e = event("ping", false, true);
    listen(d, listener([](EventObject* ev) { ev->preventDefault(); }), false, -1);
    EXPECT_EQ(d->dispatchEventFunction(e), 0) << "the default was prevented after the error";
    EXPECT_EQ(operations.offers, 1) << "the error was offered as uncaught";
    EXPECT_EQ(calls, (Calls{"after@2"}));
    EXPECT_EQ(e->targetObject(), d);
    EXPECT_EQ(d->dispatchEventFunction(e), 1) << "a target already set: nobody called";
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(error([&] { d->dispatchEventFunction(nullptr); }), "TypeError 2007: 2007:event");
  });
}

TEST_F(EventFlowTest, TheUncatchableTimeoutLeavesTheDispatch) {
  inCore([&] {
    EventDispatcherObject* d = nullptr;
    test::RunningCode code(core, movie, nullptr, domainEnv);
    ASSERT_EQ(error([&] {
                d = plain();
                listen(d, listener([&](EventObject*) {
                         Exception* timeout = new (gc) Exception(kUndefinedAtom, nullptr);
                         timeout->setFlags(Exception::kUncatchable);
                         rethrowException(core, timeout);
                       }));
                listen(d, recorder("after"), false, -1);
              }),
              "");
    const std::string thrown = error([&] { d->dispatchEventFunction(event("ping", false)); });
    EXPECT_EQ(thrown, "uncatchable thrown undefined");
    EXPECT_TRUE(calls.empty()) << "no listener after the timeout";
  });
}

TEST_F(EventFlowTest, BuildersMakeEventsOnlyForAReachableListenerAndFreeTheUnkept) {
  run([&] {
    test::RunningCode code(core, movie, firstSite.securityContext(), domainEnv);
    core->addUncaughtErrorListener();
    EventDispatcherObject* d = plain();
    auto count = [&] { return d->countWord() & gc::kRCCountMask; };
    // A class that script may not construct: an attempt to build shows as
    // the offered error of its constructor.
    EXPECT_FALSE(d->dispatchNativeEvent<"Sbb">(p::cls::Stage, str("ping"), false, false));
    EXPECT_EQ(operations.offers, 0) << "nobody listens: nothing built";
    listen(d, recorder("never"), false, 0, "pong");
    EXPECT_FALSE(d->dispatchNativeEvent<"Sbb">(p::cls::Stage, str("pong"), false, false));
    EXPECT_EQ(operations.offers, 1) << "a listener: built, and the constructor's error reported";
    EXPECT_TRUE(calls.empty());

    // Built through Event's compiled constructor: the first event is freed
    // after its flow, the second one a listener keeps.
    EventObject* kept = nullptr;
    listen(d, listener([&](EventObject* e) {
             calls.push_back("called");
             if (calls.size() == 2) kept = pin(e);
             e->preventDefault();
           }));
    const uint32_t before = count();
    for (int round = 0; round < 2; ++round)
      EXPECT_TRUE(d->dispatchNativeEvent<"Sbb">(p::cls::Event, str("ping"), false, true))
          << "round " << round;
    EXPECT_EQ(count(), before + 2) << "the first event freed, its references to the target with it; the kept "
                                      "one still holds target and current target";
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->targetObject(), d);
    EXPECT_EQ(calls.size(), 2u);
  });
}

// An event that no listener kept is destroyed at once and its class builds
// its next event in the same memory: that event is new in all but its
// address, and the memory holds no reference meanwhile. An event that a
// listener keeps, or takes a weak reference to, is never built over.
TEST_F(EventFlowTest, TheNextEventIsBuiltInTheMemoryOfOneThatNobodyKept) {
  run([&] {
    test::RunningCode code(core, movie, firstSite.securityContext(), domainEnv);
    EventDispatcherObject* d = plain();
    auto count = [&] { return d->countWord() & gc::kRCCountMask; };
    struct Seen {
      EventObject* event;
      uint32_t phase;
      bool stopped, prevented;
      ScriptObject *target, *currentTarget;
    };
    std::vector<Seen> seen;
    int round = 0;
    EventObject* kept = nullptr;
    gc::GCWeakRef* watched = nullptr;
    listen(d, listener([&](EventObject* e) {
             seen.push_back({e, e->eventPhase(), e->immediatePropagationStopped(),
                             e->isDefaultPrevented() != 0, e->targetObject(), e->currentTargetObject()});
             e->preventDefault();
             e->stopImmediatePropagation();
             if (round == 2) kept = pin(e);
             if (round == 4) watched = gc::GC::getWeakRef(e);
           }));
    const uint32_t before = count();
    for (round = 0; round < 6; ++round) {
      EXPECT_TRUE(d->dispatchSimpleEvent(p::cls::Event, str("ping"), false, true)) << "round " << round;
      if (round == 4) {
        EXPECT_EQ(watched->get(), nullptr) << "an event with a weak reference is freed";
      }
      EXPECT_EQ(count(), before + (round >= 2 ? 2 : 0))
          << "round " << round << ": only the kept event holds its target and current target";
    }
    ASSERT_EQ(seen.size(), 6u);
    for (int r = 0; r < 6; ++r) {
      EXPECT_EQ(seen[r].phase, kAtTarget) << "round " << r;
      EXPECT_FALSE(seen[r].stopped) << "round " << r;
      EXPECT_FALSE(seen[r].prevented) << "round " << r;
      EXPECT_EQ(seen[r].target, d) << "round " << r;
      EXPECT_EQ(seen[r].currentTarget, d) << "round " << r;
    }
    EXPECT_EQ(seen[1].event, seen[0].event) << "built in the memory of the first";
    EXPECT_EQ(seen[2].event, seen[0].event);
    EXPECT_NE(seen[3].event, kept) << "the kept event's memory is its own";
    EXPECT_EQ(seen[4].event, seen[3].event);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->isDefaultPrevented() && kept->immediatePropagationStopped())
        << "the kept event keeps what its listener set";
    EXPECT_EQ(kept->targetObject(), d);
    EXPECT_EQ(kept->typeAtom(), str("ping")->asAtom());
  });
}

// The lines of error events are built from their values; those of the
// status events from the real events, read through their accessors.
TEST_F(EventFlowTest, AnEventNobodyListensForIsReportedUnlessAnUncaughtErrorListenerHandlesIt) {
  struct Case {
    const char* why;
    std::function<std::string(EventDispatcherObject*)> line;
    bool handled;
    std::string printed;
  } cases[] = {
      {"an IO error names its type and its text",
       [&](EventDispatcherObject* d) {
         return d->unhandledErrorLine(str("ioError"), str("Error #2032")->asAtom());
       },
       false, "2044:ioError text=Error #2032\n"},
      {"the same, handled by an uncaught-error listener",
       [&](EventDispatcherObject* d) {
         return d->unhandledErrorLine(str("ioError"), str("Error #2032")->asAtom());
       },
       true, ""},
      {"an error event without a text",
       [&](EventDispatcherObject* d) { return d->unhandledErrorLine(str("ErrorEvent"), kNullStringAtom); },
       false, "2044:ErrorEvent\n"},
      {"a status at level status",
       [&](EventDispatcherObject* d) { return d->unhandledEventText(statusEvent("a", "status")); }, false,
       ""},
      {"a status at level error",
       [&](EventDispatcherObject* d) { return d->unhandledEventText(statusEvent("Bad.Code", "error")); },
       false, "2044:StatusEvent level=error, code=Bad.Code\n"},
      {"a net status at level error without a code",
       [&](EventDispatcherObject* d) {
         ScriptObject* info = static_cast<ScriptObject*>(atomPtr(top->objectClass()->construct(0, nullptr)));
         top->setPublicProperty(info->asAtom(), "level", str("error")->asAtom());
         return d->unhandledEventText(static_cast<EventObject*>(top->constructWithSignature<"Sbbo">(
             top->getClassById(p::cls::NetStatusEvent), str("netStatus"), false, false, info)));
       },
       false, "2044:NetStatusEvent level=error, code=\n"},
  };
  for (const Case& c : cases) {
    const std::string before = traced();
    const int offers = operations.offers;
    run([&] {
      test::RunningCode code(core, movie, firstSite.securityContext(), domainEnv);
      EventDispatcherObject* d = plain();
      if (c.handled) core->addUncaughtErrorListener();
      operations.listenerHandles = c.handled;
      d->reportUnhandledLine(event("ioError", false), c.line(d));
      if (c.handled) core->removeUncaughtErrorListener();
    });
    EXPECT_EQ(traced().substr(before.size()), c.printed) << c.why;
    EXPECT_EQ(operations.offers, offers + (c.handled ? 1 : 0)) << c.why;
  }
  const std::string before = traced();
  run([&] {
    test::RunningCode code(core, movie, nullptr, domainEnv);
    EXPECT_EQ(plain()->dispatchEventFunction(event("ping", false)), 1);
  });
  EXPECT_EQ(traced(), before) << "a plain event nobody hears is not reported";
}

}  // namespace
}  // namespace velmora
