// The native event builders on the stage tests' world: real display
// objects on the list, the events built by their compiled constructors.
// Pointer events convert the stage point (twips) into the target's space,
// withhold a related object of another sandbox, and gestures go out once
// per phase bit; the display path stops at an ancestor of another sandbox;
// error and status events nobody hears print the "Unhandled" line unless an
// uncaught-error listener of the loaders prevents it; and a subtree the
// display list inserts registers its waiting "render" contexts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/display/tests/StageFixture.h"
#include "binding/events/PendingRenderInsertions.h"
#include "binding/events/ScriptEventRoad.h"
#include "binding/events/UncaughtErrorFlow.h"
#include "player/core/PlayerScriptEvents.h"
#include "player/core/View.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {
namespace {

// The fake links of the uncaught-error flow: a chain of movies, each with
// a LoaderInfo, a Loader that loaded it (none for the outermost) and
// their creator contexts.
struct FakeLinks final : UncaughtErrorLinks {
  // One link of the chain. The pointers are plain and own nothing; the dispatchers set here come
  // from dispatcher(), which pins them. A movie without a Loader leaves loader, loaderEvents and
  // loaderContext null, and the lookups below hand that null on as their answer.
  struct Movie {
    EventDispatcherObject* info = nullptr;
    EventDispatcherObject* infoEvents = nullptr;
    EventDispatcherObject* loader = nullptr;  // of this movie, in the movie outside
    EventDispatcherObject* loaderEvents = nullptr;
    // The contexts are kept apart from the dispatchers, so a test can move one movie to another
    // sandbox by changing these two fields alone.
    player::SecurityContext* infoContext = nullptr;
    player::SecurityContext* loaderContext = nullptr;
  };
  // Innermost (the failing movie) first.
  std::vector<Movie> movies;

  // Matches an object in either role, so a caller that needs to know the role compares with info
  // again. A null object matches the first movie without a Loader, whose null fields then make the
  // answer null as well. The result points into movies and is stale once that vector is resized.
  const Movie* find(EventDispatcherObject* object) const {
    for (const Movie& m : movies)
      if (m.info == object || m.loader == object) return &m;
    return nullptr;
  }
  // The context is ignored: whatever code failed, the innermost movie at index 0 counts as the
  // failing one. An empty chain answers null.
  EventDispatcherObject* failingLoaderInfo(player::SecurityContext*) override {
    return movies.empty() ? nullptr : movies[0].info;
  }
  EventDispatcherObject* loaderOf(EventDispatcherObject* info) override {
    const Movie* m = find(info);
    return m ? m->loader : nullptr;
  }
  // Steps one movie outwards, the counterpart of loaderOf: the Loader of movie i lives in movie i
  // + 1, so movies[0].loader leads to movies[1].info. The bound is written i + 1 < size() so that
  // the last movie is never stepped past and an empty chain does not wrap below zero.
  EventDispatcherObject* enclosingLoaderInfo(EventDispatcherObject* loader) override {
    for (size_t i = 0; i + 1 < movies.size(); ++i)
      if (movies[i].loader == loader) return movies[i + 1].info;
    return nullptr;
  }
  player::SecurityContext* creatorContext(EventDispatcherObject* object) override {
    const Movie* m = find(object);
    if (!m) return nullptr;
    // find() accepts both roles, so this comparison decides which side's context is meant. An
    // object that is not the movie's info must be its loader.
    return m->info == object ? m->infoContext : m->loaderContext;
  }
  EventDispatcherObject* uncaughtErrorEvents(EventDispatcherObject* object) override {
    const Movie* m = find(object);
    if (!m) return nullptr;
    // Same choice of role as in creatorContext. The answer is null for the Loader side of a movie
    // that has no loaderEvents, and hearAll skips that side for the same reason.
    return m->info == object ? m->infoEvents : m->loaderEvents;
  }
};

// Shared ground for the builder tests: listeners added through hear() append text to heard in the
// order they run, and a test compares the whole list. Nothing empties heard between steps, so a
// test with several steps clears it itself.
class EventBuildersTest : public StageFixture {
 protected:
  // A display object on the stage at the pixel position, unscaled.
  ContainerObject* placed(player::SObject* parent, double x = 0, double y = 0) {
    ContainerObject* o = object(parent);
    // The matrix goes in before x and y because it carries a zero translation, which would wipe
    // out a position set earlier. Pixel 100 set below is 2000 twips in the stage points the tests
    // pass.
    o->coreObject()->setMatrix({0x10000, 0, 0, 0x10000, 0, 0, player::kFixedForm});
    o->setDisplayPropertyByIndex(DisplayObject::kX, x);
    o->setDisplayPropertyByIndex(DisplayObject::kY, y);
    return o;
  }
  EventDispatcherObject* dispatcher() {
    ClassClosure* cls = top->getClassById(p::cls::EventDispatcher);
    VTable* ivtable = cls->instanceVTable();
    // The object is made straight from the class's instance vtable and prototype, with no
    // constructor call here. It is pinned because the tests hold it only through a bare C++
    // pointer.
    return pin(ScriptObject::createSized<EventDispatcherObject>(ivtable, ivtable, cls->prototypePtr()));
  }
  // Listens (as the test's own code) and records what the body makes of
  // each event.
  void hear(EventDispatcherObject* d, const char* type, std::function<std::string(EventObject*)> body,
            bool capture = false) {
    // The guard lasts until this helper returns, so the listener is registered under ownContext
    // whatever the caller runs as.
    auto code = runAs(ownContext);
    // The listener keeps its own copy of body, but whatever body captured by reference must
    // outlive the last dispatch. Priority is 0, so a listener added with a higher one runs first.
    // A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(d->addEventListener(
        str(type), listener([this, body](EventObject* e) { heard.push_back(body(e)); })->asAtom(), capture, 0,
        false));
  }
  // Reads through the public script property, so a test sees what a script would see and not the
  // native field. A property the class lacks makes this throw.
  std::string get(EventObject* e, const char* name) {
    return textOf(top->getPublicProperty(e->asAtom(), name));
  }
  // Joins the values with single spaces in the order of names. It serves Booleans and Strings as
  // well as numbers, since each value is turned into text first.
  std::string numbers(EventObject* e, std::initializer_list<const char*> names) {
    std::string out;
    for (const char* n : names) out += (out.empty() ? "" : " ") + get(e, n);
    return out;
  }

  std::vector<std::string> heard;
};

TEST_F(EventBuildersTest, MouseEventsConvertTheStagePointIntoTheTarget) {
  run([&] {
    auto code = runAs(ownContext);
    ContainerObject* parent = placed(stageNode());
    ContainerObject* child = placed(parent->coreObject(), 100, 50);
    // Only the parent listens. A click on the child arrives here by bubbling, so localX and localY
    // show the target's space and not that of the object whose listener runs.
    hear(parent, "click", [&](EventObject* e) {
      return numbers(e,
                     {"localX", "localY", "ctrlKey", "commandKey", "controlKey", "buttonDown", "clickCount"});
    });
    // For the child at pixel 100, 50 the origin is 2000, 1000 in twips: 2105.9 is cut to 2105,
    // less 2000 leaves 105, and 105 / 20 is 5.25; 1019.99 becomes 1019, then 19, then 0.95.
    // Cutting goes towards zero, so -0.5 gives 0 and not -0.05.
    struct Case {
      ContainerObject* target;
      double x, y;
      const char* local;
    } cases[] = {
        // Twips are truncated first, then divided by 20.
        {parent, 105.7, 20.2, "5.25 1"},
        {child, 2105.9, 1019.99, "5.25 0.95"},
        {parent, -0.5, 39.9, "0 1.95"},
    };
    for (const Case& c : cases) {
      heard.clear();
      bool sent = false;
      // The return value and sent answer different questions: false says no listener called
      // preventDefault, while sent says whether an event went out at all.
      EXPECT_FALSE(c.target->dispatchMouseEvent(str("click"), true, false, c.x, c.y, nullptr, 0, 1, &sent));
      EXPECT_TRUE(sent);
      ASSERT_EQ(heard.size(), 1u) << c.local;
      EXPECT_EQ(heard[0], std::string(c.local) + " false false false false 1");
    }
    // Nobody listens on this path: nothing is built, nothing sent.
    ContainerObject* alone = placed(stageNode());
    // A fresh flag, so the false checked below can't be confused with the true the earlier cases
    // got.
    bool sent = false;
    EXPECT_FALSE(alone->dispatchMouseEvent(str("click"), true, true, 0, 0, nullptr, 0, 1, &sent));
    EXPECT_FALSE(sent);
    // A dispatcher that is no InteractiveObject gets no pointer event.
    EventDispatcherObject* plain = dispatcher();
    // The listener is there on purpose: with it in place, silence can only come from the
    // dispatcher's kind and not from a lack of listeners.
    hear(plain, "click", [](EventObject*) { return std::string("plain"); });
    heard.clear();
    EXPECT_FALSE(plain->dispatchMouseEvent(str("click"), true, false, 0, 0, nullptr, 0, 1, &sent));
    EXPECT_TRUE(heard.empty());
  });
}

TEST_F(EventBuildersTest, AMouseEventNobodyKeptIsFreedAndAKeptOneLives) {
  run([&] {
    auto code = runAs(ownContext);
    ContainerObject* target = placed(stageNode());
    EventObject* kept = nullptr;
    int calls = 0;
    hear(target, "mouseMove", [&](EventObject* e) {
      // Only the second event is kept, so the two dispatches compare an event that dies with one
      // that lives.
      if (++calls == 2) kept = pin(e);
      return std::string("moved");
    });
    // The count word holds other bits beside the reference count, so it is masked before two
    // readings are compared.
    auto count = [&] { return target->countWord() & gc::kRCCountMask; };
    // Taken after hear(), so any references the registration itself adds are already in the
    // baseline.
    const uint32_t before = count();
    bool sent = false;
    for (int i = 0; i < 2; ++i)
      target->dispatchMouseEvent(str("mouseMove"), true, false, 0, 0, nullptr, 0, 0, &sent);
    // The first event went with its references to the target; the kept
    // one holds it as its target (its current target is the stage, where
    // the bubble phase ended).
    EXPECT_EQ(count(), before + 1);
    EXPECT_EQ(kept->currentTargetObject(), stage);
    // A collection runs while the event is held only by its pin; its target and type must still be
    // readable afterwards.
    gc->collect(true);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->targetObject(), target);
    EXPECT_EQ(get(kept, "type"), "mouseMove");
  });
}

// The builder makes a mouse event natively; every field must read as in
// one that MouseEvent's compiled constructor made from the same arguments.
TEST_F(EventBuildersTest, ABuiltMouseEventMatchesOneOfTheCompiledConstructor) {
  run([&] {
    auto code = runAs(ownContext);
    ContainerObject* parent = placed(stageNode(), 3, 4);
    ContainerObject* child = placed(parent->coreObject(), 100, 50);
    EventObject* kept = nullptr;
    // The event is pinned because it is compared after the dispatch has returned, when an unkept
    // one would be gone. The recorded text is empty and unused.
    hear(parent, "mouseWheel", [&](EventObject* e) {
      kept = pin(e);
      return std::string();
    });
    hear(parent, "rollOver", [&](EventObject* e) {
      kept = pin(e);
      return std::string();
    });
    // The order from type to clickCount follows the constructor's parameters. The last name is no
    // constructor argument, so it checks that the native path leaves that flag as the constructor
    // does when nothing is withheld.
    const char* names[] = {
        "type",          "bubbles",    "cancelable", "localX",     "localY",
        "relatedObject", "ctrlKey",    "altKey",     "shiftKey",   "buttonDown",
        "delta",         "commandKey", "controlKey", "clickCount", "isRelatedObjectInaccessible"};
    // The rows vary both flags, the sign of delta, the click count, the button and the presence of
    // a related object, so a field written to its neighbour's place shows as a difference in at
    // least one row. The last row sends zeros, where defaults and real values meet.
    struct Case {
      ContainerObject* target;
      const char* type;
      bool bubbles, cancelable;
      double x, y;
      bool related;
      int32_t delta, clickCount;
      bool buttonDown;
    } cases[] = {
        {child, "mouseWheel", true, false, 2105.9, 1019.99, false, -3, 0, false},
        {child, "mouseWheel", true, true, -40.5, 7.25, true, 120, 2, true},
        {parent, "rollOver", false, false, 105.7, 20.2, true, 0, 1, false},
        {parent, "rollOver", false, true, 0, 0, false, 0, 0, true},
    };
    for (const Case& c : cases) {
      // Reset for each row, so an event that fails to arrive is caught by the ASSERT and not
      // compared by way of the previous row's event.
      kept = nullptr;
      ContainerObject* related = c.related ? parent : nullptr;
      bool sent = false;
      c.target->dispatchMouseEvent(str(c.type), c.bubbles, c.cancelable, c.x, c.y, related, c.delta,
                                   c.clickCount, &sent, c.buttonDown);
      ASSERT_TRUE(sent && kept) << c.type;
      double localX = 0, localY = 0;
      // The expected point is converted from the same stage x and y, so this test is about the
      // fields. The arithmetic itself is fixed by literal numbers in the stage point test.
      static_cast<EventDispatcherObject*>(c.target)->globalToLocal(c.x, c.y, &localX, &localY);
      // The letters stand one for one with the arguments: S type, bb bubbles and cancelable, nn
      // the local point, o the related object, bbbb ctrl, alt, shift and buttonDown, i delta, bb
      // commandKey and controlKey, i clickCount. Adding or moving an argument means changing the
      // letters in step.
      EventObject* made = pin(c.target->constructEventById<"Sbbnnobbbbibbi">(
          p::cls::MouseEvent, str(c.type), c.bubbles, c.cancelable, localX, localY,
          static_cast<ScriptObject*>(related), false, false, false, c.buttonDown, c.delta, false, false,
          c.clickCount));
      for (const char* name : names) EXPECT_EQ(get(kept, name), get(made, name)) << c.type << " " << name;
      // Cloning runs the class's own script method on the event, so a native event must also
      // satisfy code that reads it from inside the class, not just the getters compared above.
      auto cloneText = [&](EventObject* e) {
        const Atom copy = top->callMethodWithSignature(e->asAtom(), "clone");
        return textOf(top->callMethodWithSignature(copy, "toString"));
      };
      EXPECT_EQ(cloneText(kept), cloneText(made)) << c.type;
    }
  });
}

TEST_F(EventBuildersTest, ARelatedObjectOfAnotherSandboxArrivesAsNull) {
  run([&] {
    auto code = runAs(ownContext);
    ContainerObject* target = placed(stageNode());
    ContainerObject* near = placed(stageNode());
    ContainerObject* foreign = placed(stageNode());
    // Only this object changes context. The near object stays in the target's, which gives the
    // plain case to compare with.
    foreign->setSecurityContext(security().remote(1));
    hear(target, "rollOut", [&](EventObject* e) {
      const Atom related = top->getPublicProperty(e->asAtom(), "relatedObject");
      // The atoms are compared for identity, so "near" means that very object arrived and not
      // merely some non-null one. The flag is added because a null alone would not tell a withheld
      // object from one never given.
      return std::string(related == near->asAtom() ? "near"
                         : atomIsNull(related)     ? "null"
                                                   : "other") +
             " " + get(e, "isRelatedObjectInaccessible");
    });
    bool sent = false;
    target->dispatchMouseEvent(str("rollOut"), false, false, 0, 0, near, 0, 0, &sent);
    target->dispatchMouseEvent(str("rollOut"), false, false, 0, 0, foreign, 0, 0, &sent);
    // The focus dispatch borrows the "rollOut" type so that the same listener hears it. It shows
    // that the withholding and the flag also hold for focus events.
    target->dispatchFocusEvent(str("rollOut"), false, false, foreign, 9, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"near false", "null true", "null true"}));
    // A related object that is no InteractiveObject stops the event.
    heard.clear();
    // The dispatcher passed here is in no other sandbox; its kind alone stops the event. Unlike a
    // foreign object, which arrives as null, it leads to no event at all.
    EXPECT_FALSE(target->dispatchMouseEvent(str("rollOut"), false, false, 0, 0, dispatcher(), 0, 0, &sent));
    EXPECT_TRUE(heard.empty());
  });
}

TEST_F(EventBuildersTest, GestureRecordsGoOutOncePerPhaseBit) {
  run([&] {
    auto code = runAs(ownContext);
    ContainerObject* target = placed(stageNode(), 10, 0);
    // With the target at pixel 10 the record's point 200, 20 lies at local 0, 1: 200 twips less
    // 200, and 20 / 20.
    auto phases = [&](EventObject* e) { return get(e, "phase") + " " + numbers(e, {"localX", "localY"}); };
    hear(target, "gestureZoom", phases);
    hear(target, "gesturePan", phases);
    hear(target, "gesturePressAndTap", [&](EventObject* e) {
      return get(e, "phase") + " " + numbers(e, {"localX", "tapLocalX", "tapLocalY"});
    });
    // Bit 2 gives "begin" and bit 4 gives "end", so 2 | 4 sends two events from one record. With
    // four bits set the order is begin, update, end, all, which does not follow the bit values, as
    // "begin" comes out ahead of the event for bit 1. No bit set still sends one event, with a
    // null phase.
    struct Case {
      const char* type;
      uint8_t phase;
      bool transform;
      std::vector<std::string> events;
    } cases[] = {
        {"gestureZoom", 2 | 4, true, {"begin 0 1", "end 0 1"}},
        {"gestureZoom", 1 | 2 | 4 | 8, false, {"begin 0 1", "update 0 1", "end 0 1", "all 0 1"}},
        {"gesturePan", 0, false, {"(null) 0 1"}},
        // The tap point goes as the record holds it; the local point is converted.
        {"gesturePressAndTap", 2, true, {"begin 0 12.5 -3"}},
    };
    for (const Case& c : cases) {
      heard.clear();
      // A new record for each row, so no field carries over from the one before.
      player::GestureInfo g;
      g.type = c.type;
      g.phase = c.phase;
      g.location = {200, 20};
      g.hasTransform = c.transform;
      // The offsets are set in every row, but only the press-and-tap listener reads them. They
      // come out as 12.5 and -3, with no division by 20 and no shift by the target's position.
      g.offsetX = 12.5f;
      g.offsetY = -3.0f;
      bool sent = false;
      target->dispatchGestureEvent(str(c.type), true, false, g, &sent);
      EXPECT_TRUE(sent) << c.type;
      EXPECT_EQ(heard, c.events) << c.type << " " << int(c.phase);
    }
  });
}

TEST_F(EventBuildersTest, TouchKeyTextAndProgressMembersPassTheirRecords) {
  run([&] {
    auto code = runAs(ownContext);
    ContainerObject* target = placed(stageNode());
    // The touch point is converted like a mouse point: 41.9 is cut to 41 and gives 2.05, -20.7 is
    // cut to -20 and gives -1. The size and the pressure pass through unchanged.
    hear(target, "touchBegin", [&](EventObject* e) {
      return numbers(e, {"touchPointID", "isPrimaryTouchPoint", "localX", "localY", "sizeX", "pressure"});
    });
    hear(target, "keyDown", [&](EventObject* e) {
      return numbers(e, {"charCode", "keyCode", "keyLocation"});
    });
    hear(target, "textInput", [&](EventObject* e) {
      // The key record is read from the native object, not through a script property. It is null
      // when the dispatch was given none, which the second text event covers.
      const player::KeyEventRecord* key = static_cast<TextEventObject*>(e)->keyRecord();
      return get(e, "text") + " " + (key ? std::to_string(key->platformKey) : "none");
    });
    EventDispatcherObject* sink = dispatcher();
    auto bytes = [&](EventObject* e) {
      // One dispatch member serves two classes, picked by the event's type: "outputProgress"
      // builds an OutputProgressEvent, whose first count is called bytesPending, and "progress"
      // builds a plain one with bytesLoaded. The listener asks for the class to know which name
      // exists.
      if (top->isInstanceOfClassId(e->asAtom(), p::cls::OutputProgressEvent))
        return "output " + numbers(e, {"bytesPending", "bytesTotal"});
      return "plain " + numbers(e, {"bytesLoaded", "bytesTotal"});
    };
    hear(sink, "progress", bytes);
    hear(sink, "outputProgress", bytes);

    player::TouchEventInfo touch;
    touch.x = 41.9f;
    touch.y = -20.7f;
    touch.sizeX = 3.5f;
    touch.pressure = 0.25f;
    touch.touchPointId = 7;
    touch.primary = 1;
    bool sent = false;
    target->dispatchTouchEvent(str("touchBegin"), true, false, touch, nullptr, &sent);
    target->dispatchKeyboardEvent(str("keyDown"), true, false, 65, 66, 3, &sent);
    player::KeyEventRecord key;
    key.platformKey = 44;
    target->dispatchTextEvent(str("textInput"), true, false, str("a"), &key);
    target->dispatchTextEvent(str("textInput"), true, false, str("b"));
    // 2 to the power 40 needs more than 32 bits, so a count narrowed on its way would read 0 here.
    // Loaded is also larger than total, which passes without being clamped.
    sink->dispatchProgressEvent(str("progress"), false, false, uint64_t(1) << 40, 5);
    sink->dispatchProgressEvent(str("outputProgress"), false, false, 3, 4);
    // One list takes the events of both the display object and the plain dispatcher, so this also
    // fixes the order in which the six calls delivered.
    EXPECT_EQ(heard, (std::vector<std::string>{"7 true 2.05 -1 3.5 0.25", "65 66 3", "a 44", "b none",
                                               "plain 1099511627776 5", "output 3 4"}));
  });
}

TEST_F(EventBuildersTest, SubtreeEventsGoToEveryScriptObjectInPreOrder) {
  run([&] {
    auto code = runAs(ownContext);
    ContainerObject* a = placed(stageNode());
    ContainerObject* b = placed(a->coreObject());
    ContainerObject* c = placed(b->coreObject());
    ContainerObject* d = placed(a->coreObject());
    // Below a node without a script object nothing is reached.
    player::SObject* bare = node();
    // The bare node is linked through the display list directly, and e hangs below it. That makes
    // e a descendant of a in the display tree which the walk must still miss.
    list->insertChildAt(d->coreObject(), bare, 0, false);
    ContainerObject* e = placed(bare);
    const std::pair<ContainerObject*, const char*> names[] = {
        {a, "a"}, {b, "b"}, {c, "c"}, {d, "d"}, {e, "e"}};
    // Each listener takes its own copy of the name, since the loop variable is gone by the time
    // the event is sent.
    for (auto [o, name] : names) hear(o, "addedToStage", [n = std::string(name)](EventObject*) { return n; });
    // The root is passed twice, as script object and as display node: the walk follows the nodes
    // and sends to their script objects. The result a, b, c, d puts each parent before its
    // children and finishes b's branch before it turns to d.
    EventDispatcherObject::dispatchSimpleEventToSubtree(a, str("addedToStage"), false, false,
                                                        a->coreObject());
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "c", "d"}));
  });
}

TEST_F(EventBuildersTest, ThePathStopsAtAnAncestorOfAnotherSandbox) {
  run([&] {
    auto code = runAs(ownContext);
    ContainerObject* outer = placed(stageNode());
    ContainerObject* foreign = placed(outer->coreObject());
    foreign->setSecurityContext(security().remote(1));
    ContainerObject* inner = placed(foreign->coreObject());
    ContainerObject* target = placed(inner->coreObject());
    // All four listen, so the two missing from the result were cut from the path and not merely
    // silent. The number after the sign is the phase, 2 at the target and 3 while bubbling.
    for (auto [o, name] :
         {std::pair{outer, "outer"}, {foreign, "foreign"}, {inner, "inner"}, {target, "target"}})
      hear(o, "click",
           [n = std::string(name)](EventObject* e) { return n + "@" + std::to_string(e->eventPhase()); });
    target->dispatchSimpleEvent(p::cls::Event, str("click"), true, false);
    EXPECT_EQ(heard, (std::vector<std::string>{"target@2", "inner@3"}));
    // Off the stage, the limit is the last ancestor both sides may reach.
    heard.clear();
    // Taking out the outermost container detaches the four together, so their parent links stay as
    // they were and only the way to the stage is gone.
    list->removeObject(outer->coreObject(), false);
    target->dispatchSimpleEvent(p::cls::Event, str("click"), true, false);
    EXPECT_EQ(heard, (std::vector<std::string>{"target@2", "inner@3"}));
    EXPECT_FALSE(target->isDisplayObjectOnStage());
    EXPECT_TRUE(placed(stageNode())->isDisplayObjectOnStage());
  });
}

TEST_F(EventBuildersTest, SetEventFlagIfPresentWritesOnlyADefinedProperty) {
  run([&] {
    auto code = runAs(ownContext);
    ContainerObject* target = placed(stageNode());
    // Only the three leading arguments are given; the rest of the mouse event keeps its defaults,
    // the flag among them.
    EventObject* mouse = static_cast<EventObject*>(
        top->constructWithSignature<"Sbb">(top->getClassById(p::cls::MouseEvent), str("click"), true, false));
    EventObject* plain = static_cast<EventObject*>(
        top->constructWithSignature<"Sbb">(top->getClassById(p::cls::Event), str("click"), true, false));
    target->setEventFlagIfPresent(mouse, "isRelatedObjectInaccessible", true);
    EXPECT_EQ(get(mouse, "isRelatedObjectInaccessible"), "true");
    // A plain Event has no such property: reading it throws, and the
    // error stays inside.
    EXPECT_EQ(error([&] { target->setEventFlagIfPresent(plain, "isRelatedObjectInaccessible", true); }), "");
    // Proves the premise of the line above: the same property really throws on a plain Event when
    // read directly, so the empty error text there means the member absorbed it.
    EXPECT_NE(error([&] { get(plain, "isRelatedObjectInaccessible"); }), "");
  });
}

TEST_F(EventBuildersTest, AnUpdateRequestedByAListenerRedrawsOnceAfterTheEvent) {
  services.displays.hasView = true;  // the update is the view's
  run([&] {
    auto code = runAs(ownContext);
    ContainerObject* target = placed(stageNode());
    int updates = 0;
    // The callback holds a reference to the local counter, which is why it is cleared before the
    // lambda ends; the services object lives on with the fixture.
    services.displays.onUpdateScreen = [&] { ++updates; };
    hear(target, "mouseMove", [&](EventObject*) {
      // The request is made while the event is still being delivered, and each delivery makes
      // exactly one.
      player->renderSettings().requestUpdateAfterEvent();
      return std::string("moved");
    });
    bool sent = false;
    target->dispatchMouseEvent(str("mouseMove"), true, false, 0, 0, nullptr, 0, 0, &sent);
    EXPECT_EQ(updates, 1);
    // The request must be used up by the redraw. Left standing, it would make the next event
    // redraw even if its listener asked for nothing.
    EXPECT_FALSE(player->renderSettings().updateAfterEventRequested());
    target->dispatchMouseEvent(str("mouseMove"), true, false, 0, 0, nullptr, 0, 0, &sent);
    EXPECT_EQ(updates, 2);
    services.displays.onUpdateScreen = nullptr;
  });
}

TEST_F(EventBuildersTest, ThePlayersPointerInputReachesTheBuildersThroughTheRoad) {
  run([&] {
    auto code = runAs(ownContext);
    ScriptEventRoad road;
    ContainerObject* parent = placed(stageNode());
    ContainerObject* button = placed(parent->coreObject(), 5, 0);
    // Hearing the click at the parent shows that the road sends a bubbling event, and the target
    // check shows that the button and not the parent was handed over. With the button at pixel 5,
    // stage x 120 is 20 twips inside it, so localX is 1.
    hear(parent, "click", [&](EventObject* e) {
      const bool fromButton = e->targetObject() == button;
      return std::string(fromButton ? "button " : "other ") + numbers(e, {"localX", "clickCount"});
    });
    hear(button, "touchTap", [&](EventObject* e) { return "tap " + get(e, "touchPointID"); });
    hear(button, "activate", [](EventObject*) { return std::string("activate"); });
    bool sent = false;
    road.dispatchMouseEventTo(button, "click", true, false, 120, 0, nullptr, 0, 1, &sent);
    EXPECT_TRUE(sent);
    player::TouchEventInfo touch;
    touch.touchPointId = 3;
    road.dispatchTouchEventTo(button, "touchTap", true, false, touch, nullptr, &sent);
    // The road takes no class here, only the type, and the listener on the button itself is enough
    // since the event does not bubble.
    road.dispatchSimpleEvent(button, "activate", false, false);
    EXPECT_EQ(heard, (std::vector<std::string>{"button 1 1", "tap 3", "activate"}));
    EXPECT_TRUE(road.isDisplayObjectOnStage(button));
    // An object made without a parent is the off-stage case.
    EXPECT_FALSE(road.isDisplayObjectOnStage(object()));
    button->setDoubleClickEnabled(true);
    EXPECT_TRUE(road.doubleClickEnabled(button));
    // An object that can't be double-clicked answers false instead of failing, so callers may ask
    // about a dispatcher of another kind.
    EXPECT_FALSE(road.doubleClickEnabled(dispatcher()));
    player::RollChain chain(gc);
    road.collectRollChain(button, chain);
    // The chain runs from the object under the pointer outwards: the button, its parent, then the
    // stage. The length is asserted first because the two lines below index into the chain.
    ASSERT_EQ(chain.length(), 3u);
    EXPECT_EQ(chain[0]->get(), button->coreObject());
    EXPECT_EQ(chain[2]->get(), stageNode());
    // The view's button state, once the host gives its input, is the event's buttonDown.
    heard.clear();
    hear(button, "mouseDown", [&](EventObject* e) { return "down " + get(e, "buttonDown"); });
    // Sent before any input is set, so the first result shows that a road without one reports the
    // button as up.
    road.dispatchMouseEventTo(button, "mouseDown", true, false, 0, 0, nullptr, 0, 1, &sent);
    struct HeldDown final : coreplayer::ViewInput {
      bool mouseButtonDown() override { return true; }
    } held;
    // Only the address is stored, so held has to live through the dispatch below.
    road.input = &held;
    road.dispatchMouseEventTo(button, "mouseDown", true, false, 0, 0, nullptr, 0, 1, &sent);
    EXPECT_EQ(heard, (std::vector<std::string>{"down false", "down true"}));
    // A script object of another kind (a plain dispatcher stands in) gets nothing.
    sent = false;
    // The flag was reset just above because the earlier calls left it true. This call must not set
    // it, and it must also return without treating the dispatcher as a display object.
    EXPECT_FALSE(road.dispatchMouseEventTo(dispatcher(), "click", true, false, 0, 0, nullptr, 0, 1, &sent));
    EXPECT_FALSE(sent);
  });
}

// ---- the members of the common course alone ----

// Each member builds its class with its own arguments, which the event's
// getters read back; a listener's preventDefault comes back as the
// member's answer; nobody listening, nothing goes out; and no event
// outlives its dispatch unless a listener keeps it.
TEST_F(EventBuildersTest, TheTableMembersBuildTheirClassesWithTheirArguments) {
  run([&] {
    auto code = runAs(ownContext);
    EventDispatcherObject* d = dispatcher();
    // Within this test the name list means this array and hides the fixture's display list.
    ArrayObject* list = pin(top->arrayClass()->newArray(0));
    ScriptObject* bytes = pin(top->constructWithSignature(top->getClassById(p::cls::ByteArray)));
    // Compares by identity and tells null from a different object, so an argument that lands in
    // the wrong property shows as "null" or "other" where "same" is expected.
    auto same = [&](EventObject* e, const char* name, ScriptObject* expected) {
      const Atom value = top->getPublicProperty(e->asAtom(), name);
      return std::string(atomIsNull(value) ? "null" : value == expected->asAtom() ? "same" : "other");
    };
    // The eight values differ from one another and are read back in this same order, so two
    // swapped fields would show. The last has a fraction, and 1234.9 must come back as 1234.
    EventDispatcherObject::GeolocationReport fix{1.5, -2.25, 30, 4, 5, 6.5, 270, 1234.9};
    // A row holds two closures: dispatch is run twice, first unheard and then heard, and read
    // turns the event into the text in fields. The types differ from row to row, so a listener
    // left over from an earlier row does not hear a later one. Each row passes cancelable as true,
    // without which preventDefault would have no effect.
    struct Case {
      const char* type;
      uint32_t classId;
      std::function<bool()> dispatch;
      std::function<std::string(EventObject*)> read;
      const char* fields;
    } cases[] = {
        {"httpStatus", p::cls::HTTPStatusEvent,
         [&] { return d->dispatchStatusCodeEvent(str("httpStatus"), false, true, 404); },
         [&](EventObject* e) { return numbers(e, {"status"}); }, "404"},
        {"data", p::cls::DataEvent,
         [&] { return d->dispatchDataEvent(str("data"), false, true, "caf\xc3\xa9"); },
         [&](EventObject* e) { return get(e, "data"); }, "caf\xc3\xa9"},
        {"sync", p::cls::SyncEvent, [&] { return d->dispatchSyncEvent(str("sync"), false, true, list); },
         [&](EventObject* e) { return same(e, "changeList", list); }, "same"},
        {"sampleData", p::cls::SampleDataEvent,
         [&] { return d->dispatchSampleDataEvent(str("sampleData"), false, true, 8192.5, bytes); },
         [&](EventObject* e) { return get(e, "position") + " " + same(e, "data", bytes); }, "8192.5 same"},
        {"complete", p::cls::ShaderEvent,
         [&] { return d->dispatchShaderEvent(str("complete"), false, true, nullptr, bytes, nullptr); },
         [&](EventObject* e) {
           // The same object is looked for in three properties but was passed only as the middle
           // one, so "null same null" fixes its place among the three.
           return same(e, "bitmapData", bytes) + " " + same(e, "byteArray", bytes) + " " +
                  same(e, "vector", bytes);
         },
         "null same null"},
        {"connect", p::cls::ServerSocketConnectEvent,
         [&] { return d->dispatchServerSocketConnectEvent(str("connect"), false, true, nullptr); },
         [&](EventObject* e) { return same(e, "socket", bytes); }, "null"},
        {"datagram", p::cls::DatagramSocketDataEvent,
         [&] {
           return d->dispatchDatagramSocketDataEvent(str("datagram"), false, true, str("10.0.0.1"), 5000,
                                                     str("127.0.0.1"), 6000, bytes);
         },
         [&](EventObject* e) {
           // The two addresses and the two ports differ, so source and destination can't be
           // exchanged unnoticed.
           return numbers(e, {"srcAddress", "srcPort", "dstAddress", "dstPort"}) + " " +
                  same(e, "data", bytes);
         },
         "10.0.0.1 5000 127.0.0.1 6000 same"},
        {"lookup", p::cls::DNSResolverEvent,
         [&] { return d->dispatchDNSResolverEvent(str("lookup"), false, true, str("example.org"), list); },
         [&](EventObject* e) { return get(e, "host") + " " + same(e, "resourceRecords", list); },
         "example.org same"},
        {"update", p::cls::AccelerometerEvent,
         [&] { return d->dispatchAccelerometerEvent(str("update"), false, true, 77, 0.5, -1, 9.75); },
         [&](EventObject* e) {
           return numbers(e, {"timestamp", "accelerationX", "accelerationY", "accelerationZ"});
         },
         "77 0.5 -1 9.75"},
        // The event keeps its time stamp as an int.
        {"position", p::cls::GeolocationEvent,
         [&] { return d->dispatchGeolocationEvent(str("position"), false, true, fix); },
         [&](EventObject* e) {
           return numbers(e, {"latitude", "longitude", "altitude", "horizontalAccuracy", "verticalAccuracy",
                              "speed", "heading", "timestamp"});
         },
         "1.5 -2.25 30 4 5 6.5 270 1234"},
    };
    auto targetCount = [&] { return d->countWord() & gc::kRCCountMask; };
    // Taken before the first listener is added, so the equality at the end also requires that the
    // registrations leave the dispatcher's count unchanged.
    const uint32_t before = targetCount();
    for (const Case& c : cases) {
      // Nobody listens yet: nothing goes out.
      EXPECT_FALSE(c.dispatch()) << c.type;
      EXPECT_TRUE(heard.empty()) << c.type;
      // The listener stays registered after this pass of the loop, so it takes copies of the
      // reader and the class number and does not lean on the row.
      const auto read = c.read;
      ASSERT_TRUE(d->addEventListener(str(c.type),
                                      listener([&, read, classId = c.classId](EventObject* e) {
                                        // The class is checked inside the listener, while the
                                        // event is sure to be alive. A mismatch is put in front of
                                        // the fields, so it fails the text comparison and needs no
                                        // check of its own.
                                        const bool ofClass = top->isInstanceOfClassId(e->asAtom(), classId);
                                        heard.push_back((ofClass ? "" : "wrong class ") + read(e));
                                        e->preventDefault();
                                      })->asAtom(),
                                      false, 0, false));
      // Now true, since the listener called preventDefault on a cancelable event; the same call
      // without a listener gave false above.
      EXPECT_TRUE(c.dispatch()) << c.type;
      ASSERT_EQ(heard.size(), 1u) << c.type;
      EXPECT_EQ(heard[0], c.fields) << c.type;
      heard.clear();
    }
    // Every event was freed after its flow, and its references to the
    // dispatcher with it.
    EXPECT_EQ(targetCount(), before);
  });
}

// The response's status goes through the dispatcher's compiled
// dispatchHttpStatusEvent: one HTTPStatusEvent of type
// "httpResponseStatus" with the URL and the header lines; what the method
// throws stays inside.
TEST_F(EventBuildersTest, AnHttpResponseGoesThroughTheCompiledDispatch) {
  run([&] {
    auto code = runAs(ownContext);
    EventDispatcherObject* d = dispatcher();
    hear(d, "httpResponseStatus", [&](EventObject* e) {
      const Atom headers = top->getPublicProperty(e->asAtom(), "responseHeaders");
      std::string names;
      // The cast takes the property to be an array without asking. The dispatch with null header
      // lines further down relies on this too: it must yield an array of length 0, for which the
      // loop adds no name.
      auto* array = static_cast<ArrayObject*>(atomPtr(headers));
      for (uint32_t i = 0; i < array->getLength(); ++i)
        names += " " + textOf(top->getPublicProperty(array->getUintProperty(i), "name"));
      return numbers(e, {"status", "responseURL"}) + names;
    });
    EXPECT_EQ(error([&] {
                d->dispatchHttpStatusEvent(201, str("http://127.0.0.1/r"),
                                           str("Content-Type: text/plain\r\nX-Id:  7\r\n"));
              }),
              "");
    EXPECT_EQ(heard, (std::vector<std::string>{"201 http://127.0.0.1/r Content-Type X-Id"}));
    // A listener's error is the flow's to report; the call returns normally.
    heard.clear();
    // Priority 1 puts the throwing listener ahead of the recording one, which has 0. The record
    // "500 (null)" thus proves both that the throw did not end the flow and that a null URL is
    // read back as null.
    ASSERT_TRUE(d->addEventListener(
        str("httpResponseStatus"),
        listener([&](EventObject*) { top->throwErrorOfClass(ErrorClass::kError, 1009); })->asAtom(), false, 1,
        false));
    EXPECT_EQ(error([&] { d->dispatchHttpStatusEvent(500, nullptr, nullptr); }), "");
    EXPECT_EQ(heard, (std::vector<std::string>{"500 (null)"}));
  });
}

// ---- error and status events ----

TEST_F(EventBuildersTest, UnheardErrorAndStatusEventsPrintTheirLine) {
  run([&] {
    auto code = runAs(ownContext);
    EventDispatcherObject* d = dispatcher();
    ScriptObject* errorObject = pin(top->constructWithSignature<"S">(top->errorClass(), str("late")));
    // Each row is sent with nobody listening. Two rows print nothing: an error event whose text is
    // null, and a status event whose level is not "error". The second status row differs from the
    // first only in that level, and it prints.
    struct Case {
      const char* name;
      std::function<void()> dispatch;
      const char* printed;
    } cases[] = {
        // The report names the failure without the URL.
        {"io error", [&] { d->dispatchIOErrorEvent(str("ioError"), false, false, 2032, str("http://x/")); },
         "2044:IOErrorEvent|| text=2032:||\n"},
        {"file io error",
         [&] { d->dispatchFileIOErrorEvent(str("ioError"), false, false, 2038, "/data/notes.txt"); },
         "2044:IOErrorEvent|| text=2038:||\n"},
        {"error by id", [&] { d->dispatchErrorEventById(str("error"), false, false, 2036); },
         "2044:ErrorEvent|| text=2036:||\n"},
        {"null text", [&] { d->dispatchErrorEvent(str("error"), false, false, nullptr, 1); }, ""},
        {"security", [&] { d->dispatchSecurityErrorEvent(2048, str("a"), str("b")); },
         "2044:SecurityErrorEvent|| text=2048:a|b|\n"},
        {"async",
         [&] { d->dispatchAsyncErrorEvent(str("asyncError"), false, false, "onCue", errorObject->asAtom()); },
         "2044:AsyncErrorEvent|| text=2095:EventDispatcher|onCue| error=Error: late\n"},
        {"status", [&] { d->dispatchStatusEvent(str("status"), false, false, "A.B", "status"); }, ""},
        {"status error", [&] { d->dispatchStatusEvent(str("status"), false, false, "A.B", "error"); },
         "2044:StatusEvent|| level=error, code=A.B\n"},
    };
    for (const Case& c : cases) {
      // The trace only grows, so its length before the call is where this row's own output begins.
      const std::string before = traced();
      c.dispatch();
      EXPECT_EQ(traced().substr(before.size()), c.printed) << c.name;
    }
    // Heard, the event goes out and nothing is printed.
    hear(d, "ioError", [&](EventObject* e) { return get(e, "text") + " " + get(e, "errorID"); });
    const std::string before = traced();
    d->dispatchIOErrorEvent(str("ioError"), false, false, 2032, str("http://x/"));
    EXPECT_EQ(traced(), before);
    // The text a listener gets includes the URL, which the printed line for the same failure
    // leaves out. The number is readable by itself as errorID.
    EXPECT_EQ(heard, (std::vector<std::string>{"2032:|| URL: http://x/ 2032"}));
    // A file's error names the file; a quitting player sends none.
    d->dispatchFileIOErrorEvent(str("ioError"), false, false, 2038, "/data/notes.txt");
    // Without a path the text has no file part, but the event is sent all the same.
    d->dispatchFileIOErrorEvent(str("ioError"), false, false, 2038, nullptr);
    core->parts().scriptRun.requestQuit();
    d->dispatchFileIOErrorEvent(str("ioError"), false, false, 2038, "/data/late.txt");
    // The quit request is taken back at once, so that it covers the one dispatch above and not
    // what follows. That dispatch leaves no trace in either the printed text or heard.
    core->parts().scriptRun.setQuitRequested(false);
    EXPECT_EQ(traced(), before);
    EXPECT_EQ(heard, (std::vector<std::string>{"2032:|| URL: http://x/ 2032",
                                               "2038:|| file: /data/notes.txt 2038", "2038:|| 2038"}));
  });
}

// A dispatcher made while the debugger is on prints its creation stack
// after the line; one made without a recorded stack prints the line alone.
TEST_F(EventBuildersTest, TheUnhandledLineEndsWithTheCreationStack) {
  run([&] {
    auto code = runAs(ownContext);
    // Asserted because the recording below depends on a debugger being present; without one the
    // test would have nothing to compare.
    ASSERT_TRUE(core->debugger());
    EventDispatcherObject* plain = dispatcher();
    EventDispatcherObject* recorded = dispatcher();
    {
      ScriptObject* event = pin(top->constructWithSignature<"S">(top->getClassById(p::cls::Event), str("x")));
      // Any compiled method would do. This one is borrowed for its environment, which gives the
      // hand-made frame a name that can be looked for in the printed stack.
      MethodEnv* env = methodClosureByName(event, "stopPropagation")->functionEnvironment();
      // The frame is on the call stack only until the block closes, so the trace has to be
      // recorded inside it. The dispatcher keeps the trace, which is then printed after the frame
      // has gone.
      CallStackEntry frame(core, env, env->method());
      recorded->recordCreationStackTrace();
    }
    ASSERT_NE(recorded->creationStackTrace(), nullptr);
    std::string before = traced();
    plain->dispatchErrorEventById(str("error"), false, false, 2036);
    EXPECT_EQ(traced().substr(before.size()), "2044:ErrorEvent|| text=2036:||\n");
    before = traced();
    recorded->dispatchErrorEventById(str("error"), false, false, 2036);
    const std::string printed = traced().substr(before.size());
    // A search backwards from position 0 can match only at the start, so this tests the beginning
    // of the text and leaves the rest of the stack open.
    EXPECT_EQ(printed.rfind("2044:ErrorEvent|| text=2036:||\n\tat ", 0), 0u) << printed;
    EXPECT_NE(printed.find("stopPropagation()"), std::string::npos) << printed;
  });
}

// With the player's own error table the report begins with the table's
// "Error #2044: " once; the fixture texts above stand for a whole message.
class PlayerTableTextsTest : public EventTestWith<TestCoreOperations> {};

// This fixture differs only in the message table. It has no stage helpers, which is why the
// dispatcher is built by hand here.
TEST_F(PlayerTableTextsTest, TheUnhandledLineCarriesTheErrorNumberOnce) {
  run([&] {
    ClassClosure* cls = top->getClassById(p::cls::EventDispatcher);
    VTable* ivtable = cls->instanceVTable();
    auto* d = pin(ScriptObject::createSized<EventDispatcherObject>(ivtable, ivtable, cls->prototypePtr()));
    d->dispatchIOErrorEvent(core->internLatin1("ioError"), false, false, 2032, nullptr);
    const std::string line = traced();
    EXPECT_EQ(line.rfind("Error #2044: Unhandled IOErrorEvent:. text=Error #2032: ", 0), 0u) << line;
    // Searching from position 1 steps over the number at the start of the line, so any hit would
    // be a second copy. The nested text has the number 2032 and does not match.
    EXPECT_EQ(line.find("Error #2044", 1), std::string::npos) << line;
  });
}

class UncaughtErrorFlowTest : public EventBuildersTest {
 protected:
  // Three movies: the failing one, the one that loaded it, the outermost.
  void SetUp() override {
    // The base set-up comes first, since dispatcher() needs the running core and its classes.
    EventBuildersTest::SetUp();
    inCore([&] {
      auto code = runAs(ownContext);
      // Resized to the full length before references to elements are taken, so they stay valid
      // while the loop fills them in.
      links.movies.resize(3);
      for (size_t i = 0; i < links.movies.size(); ++i) {
        FakeLinks::Movie& m = links.movies[i];
        m.info = dispatcher();
        m.infoEvents = dispatcher();
        m.infoContext = ownContext;
        // True for the first two movies only; the last is the outermost and keeps its null loader.
        if (i + 1 < links.movies.size()) {
          m.loader = dispatcher();
          m.loaderEvents = dispatcher();
          m.loaderContext = ownContext;
        }
      }
    });
  }
  // Every uncaughtErrorEvents dispatcher records its name and the phase.
  void hearAll(bool capture) {
    // The names follow the order of links.movies, innermost first, so the two must change
    // together.
    const char* names[3] = {"failing", "middle", "outer"};
    for (size_t i = 0; i < links.movies.size(); ++i) {
      const std::string n = names[i];
      auto record = [](std::string what) {
        return [what](EventObject* e) { return what + "@" + std::to_string(e->eventPhase()); };
      };
      hear(links.movies[i].infoEvents, "uncaughtError", record(n + ".info"), capture);
      if (links.movies[i].loaderEvents)
        hear(links.movies[i].loaderEvents, "uncaughtError", record(n + ".loader"), capture);
    }
  }
  // True means the error is still unhandled and left to be reported; false means a listener called
  // preventDefault.
  bool offer(Atom value) { return offerUncaughtErrorEvent(*core, top, ownContext, value, links); }

  FakeLinks links;
};

TEST_F(UncaughtErrorFlowTest, CaptureRunsOutsideInThenTheTargetThenBubbleOut) {
  run([&] {
    auto code = runAs(ownContext);
    hearAll(true);
    hearAll(false);
    // The sequence is not a mirror image. Within one movie the LoaderInfo comes before the Loader
    // in both phases, so "middle.info" precedes "middle.loader" on the way in and again on the way
    // out; only the order of the movies is reversed.
    EXPECT_TRUE(offer(str("boom")->asAtom()));
    // The failing movie's LoaderInfo is the target, never a path element;
    // the outermost movie has a LoaderInfo and no Loader.
    EXPECT_EQ(heard, (std::vector<std::string>{"outer.info@1", "middle.info@1", "middle.loader@1",
                                               "failing.loader@1", "failing.info@2", "failing.loader@3",
                                               "middle.info@3", "middle.loader@3", "outer.info@3"}));
  });
}

TEST_F(UncaughtErrorFlowTest, AnOuterMovieThatMayNotReachTheFailingOneSeesNothing) {
  run([&] {
    auto code = runAs(ownContext);
    // Both contexts of the middle movie change, while the outermost keeps ownContext. That the
    // outermost still hears nothing shows that the walk outwards ends at the foreign movie and
    // does not skip over it.
    links.movies[1].infoContext = security().remote(1);
    links.movies[1].loaderContext = security().remote(1);
    hearAll(false);
    EXPECT_TRUE(offer(str("boom")->asAtom()));
    // Its loader is withheld, so the path ends at the first pair.
    EXPECT_EQ(heard, (std::vector<std::string>{"failing.info@2", "failing.loader@3"}));
  });
}

TEST_F(UncaughtErrorFlowTest, PreventDefaultHandlesTheErrorAndStopsEndTheFlow) {
  run([&] {
    auto code = runAs(ownContext);
    ASSERT_TRUE(links.movies[0].infoEvents->addEventListener(
        str("uncaughtError"), listener([](EventObject* e) { e->preventDefault(); })->asAtom(), false, 0,
        false));
    // Listens one step beyond the target, to show that preventDefault changes the answer but does
    // not stop the event from bubbling on.
    hear(links.movies[0].loaderEvents, "uncaughtError", [](EventObject*) { return std::string("loader"); });
    EXPECT_FALSE(offer(str("boom")->asAtom()));
    EXPECT_EQ(heard, (std::vector<std::string>{"loader"}));
    // A listener that stops the flow in capture leaves the target unreached;
    // the other object of its pair still hears it. A listener's error is
    // dropped and the next listener runs.
    heard.clear();
    // Priority 5 makes the throwing listener run before the "after throw" one on the same
    // dispatcher, which has 0.
    ASSERT_TRUE(links.movies[2].infoEvents->addEventListener(
        str("uncaughtError"),
        listener([&](EventObject*) { top->throwErrorOfClass(ErrorClass::kError, 1009); })->asAtom(), true, 5,
        false));
    hear(
        links.movies[2].infoEvents, "uncaughtError", [](EventObject*) { return std::string("after throw"); },
        true);
    // Runs before the "same pair" listener because the LoaderInfo side comes first. The flow is
    // cut after this movie, so the failing movie's Loader and the target are not reached.
    ASSERT_TRUE(links.movies[1].infoEvents->addEventListener(
        str("uncaughtError"), listener([](EventObject* e) { e->stopPropagation(); })->asAtom(), true, 0,
        false));
    hear(
        links.movies[1].loaderEvents, "uncaughtError", [](EventObject*) { return std::string("same pair"); },
        true);
    const std::string printed = traced();
    // The preventDefault listener from the first half is still on the target, so true here proves
    // that the target was never reached; had it been, the answer would be false.
    EXPECT_TRUE(offer(str("boom")->asAtom()));
    EXPECT_EQ(heard, (std::vector<std::string>{"after throw", "same pair"}));
    // The thrown error leaves no line in the trace either.
    EXPECT_EQ(traced(), printed);
  });
}

// ---- insertions by the display list ----

TEST_F(EventBuildersTest, ASubtreeTheListInsertsRegistersItsWaitingRenderContexts) {
  run([&] {
    auto code = runAs(ownContext);
    PendingRenderInsertions insertions;
    // Built without a parent, so the subtree is off the stage when its two render listeners are
    // added and their contexts have to wait.
    ContainerObject* parent = object();
    ContainerObject* child = object(parent->coreObject());
    ASSERT_TRUE(
        child->addEventListener(str("render"), listener([](EventObject*) {})->asAtom(), false, 0, false));
    ASSERT_TRUE(
        parent->addEventListener(str("render"), listener([](EventObject*) {})->asAtom(), false, 0, false));
    // Read after both listeners are in place, so the counts below show only what the insertions
    // add.
    const uint32_t before = list->renderListenerCount();
    // Without an observer the contexts keep waiting.
    ContainerObject* holder = placed(stageNode());
    list->insertChildAt(holder->coreObject(), parent->coreObject(), 0, false);
    EXPECT_EQ(list->renderListenerCount(), before);
    // Taken out again so that the next insertion is a real one and can be observed.
    list->removeObject(parent->coreObject(), false);
    // With one, the whole subtree registers, child first.
    list->setInsertionObserver(&insertions);
    list->insertChildAt(holder->coreObject(), parent->coreObject(), 0, false);
    EXPECT_EQ(list->renderListenerCount(), before + 2);
    // Registered once: the contexts no longer wait.
    list->removeObject(parent->coreObject(), false);
    list->insertChildAt(holder->coreObject(), parent->coreObject(), 0, false);
    // Neither the removal nor the second insertion moves the count, so a subtree that comes and
    // goes is not registered twice.
    EXPECT_EQ(list->renderListenerCount(), before + 2);
    // The list keeps only the address of the observer, which is local to this lambda, so it is
    // cleared before that goes out of scope. It also gives the next check a null to start from.
    list->setInsertionObserver(nullptr);
    // The script core host sets its own observer on a list it is given.
    PlayerCoreTestWith<DisplayOperations>::host->giveStageSecurityContext(&*list, ownContext);
    EXPECT_NE(list->insertionObserver(), nullptr);
  });
}

}  // namespace
}  // namespace velmora::test
