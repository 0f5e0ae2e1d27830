// The classic object's variable store over a player double whose rules a
// test sets: capacities and the index, the case rule, read-only and
// don't-delete, insertion order, growth with compaction, the prototype
// link, version-limited attributes, handler bits, "__resolve" and marking.
#include "classic/values/ScriptObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classic/tests/StoreFixture.h"
#include "classic/values/ScriptNameHashTable.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/roots/GCRoot.h"
#include "player/core/HitRole.h"
#include "player/movie/ClipActionList.h"
#include "player/movie/ScriptPlayer.h"
#include "player/runtime/ZVGlobals.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace classic::test {
namespace {

TEST_F(VariableStoreTest, CapacityAndIndexAtConstruction) {
  const struct {
    int32_t requested, capacity;
    bool indexed;
  } cases[] = {{0, 4, false}, {3, 4, false}, {7, 7, false}, {8, 8, true}, {20, 20, true}};
  for (const auto& c : cases) {
    ScriptObject* o = object(c.requested);
    EXPECT_EQ(o->m_recordCapacity, c.capacity) << c.requested;
    EXPECT_EQ(o->m_indexTable != nullptr, c.indexed) << c.requested;
    if (c.indexed) {
      EXPECT_GE(o->m_indexTable->capacity(), c.capacity);
    }
    EXPECT_EQ(o->m_lastFound, o->m_records);
  }
}

// Ignoring case "Foo" and "foo" are one variable; under the exact rule two.
TEST_F(VariableStoreTest, CaseRuleOfTheActiveMovie) {
  for (bool exact : {false, true}) {
    store.exact = exact;
    ScriptObject* o = object();
    ScriptProperty* upper = o->setVariable(atomOf(u"Foo"), number(1), 0);
    ASSERT_NE(upper, nullptr);
    ScriptProperty* lower = o->setVariable(atomOf(u"foo"), number(2), 0);
    EXPECT_EQ(lower == upper, !exact);
    EXPECT_EQ(o->m_recordsInUse, exact ? 2 : 1);
    EXPECT_EQ(o->findVariable(atomOf(u"FOO")) != nullptr, !exact);
    EXPECT_EQ(o->findVariableNoCase(atomOf(u"FOO")), upper) << "always ignoring case";
    EXPECT_EQ(o->findVariableExact(atomOf(u"Foo")), upper);
  }
  ScriptObject* o = object();
  EXPECT_EQ(o->setVariable(ScriptAtom{ScriptAtom::taggedWord(store.emptyString(), kAtomName)}, number(1), 0),
            nullptr)
      << "an empty name is no variable name";
  EXPECT_EQ(o->setVariable(number(3), number(1), 0), nullptr);
}

TEST_F(VariableStoreTest, ReadOnlyAndDontDelete) {
  ScriptObject* o = object();
  ScriptProperty* fixed = o->setVariable(atomOf(u"fixed"), number(1), kReadOnly | kDontDelete);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->flags() & (kReadOnly | kDontDelete), kReadOnly | kDontDelete);
  EXPECT_EQ(o->setVariable(atomOf(u"fixed"), number(2), 0), nullptr);
  EXPECT_EQ(fixed->valueAtom().integerValue(), 1);
  EXPECT_EQ(o->setVariable(atomOf(u"fixed"), number(3), kOverrideReadOnly), fixed);
  EXPECT_EQ(fixed->valueAtom().integerValue(), 3);
  EXPECT_EQ(fixed->flags() & kOverrideReadOnly, 0u) << "0x40 is a store flag, never kept";
  EXPECT_FALSE(o->deleteVariable(atomOf(u"fixed")));
  ScriptProperty* fresh = o->setVariable(atomOf(u"fresh"), number(4), kOverrideReadOnly | kOwnStore);
  EXPECT_EQ(fresh->flags(), kOwnStore);
  EXPECT_FALSE(o->deleteVariable(atomOf(u"absent")));
}

// Deleting leaves a hole; the name stored again goes to the end. The ninth
// record makes the index, which finds every record as the scan did.
TEST_F(VariableStoreTest, InsertionOrderAndTheIndex) {
  ScriptObject* o = object();
  for (const char16_t* n : {u"a", u"b", u"c"}) o->setVariable(atomOf(n), number(1), 0);
  EXPECT_TRUE(o->deleteVariable(atomOf(u"b")));
  EXPECT_EQ(o->findVariable(atomOf(u"b")), nullptr);
  o->setVariable(atomOf(u"b"), number(2), 0);
  EXPECT_EQ(order(o), (std::vector<std::u16string>{u"a", u"c", u"b"}));

  ScriptObject* big = object();
  std::vector<std::u16string> expected;
  for (int i = 0; i < 9; ++i) {
    std::u16string n = u"v" + std::u16string(1, char16_t(u'0' + i));
    big->setVariable(atomOf(n.c_str()), number(i), 0);
    expected.push_back(n);
    EXPECT_EQ(big->m_indexTable != nullptr, i == 8) << "the index comes with the ninth record";
  }
  EXPECT_EQ(order(big), expected);
  for (int i = 0; i < 9; ++i) {
    ScriptProperty* r = big->findVariable(atomOf(expected[size_t(i)].c_str()));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->valueAtom().integerValue(), i);
  }
}

// A full array of 8 with 3 holes compacts in place (4 x 5 < 3 x 8); with
// one hole it doubles. Both keep the order and the index finds every name.
TEST_F(VariableStoreTest, GrowthCompactsOrDoubles) {
  const struct {
    int holes;
    int32_t capacity;
  } cases[] = {{3, 8}, {1, 16}};
  for (const auto& c : cases) {
    ScriptObject* o = object(8);
    std::vector<std::u16string> names;
    for (int i = 0; i < 8; ++i) names.push_back(u"n" + std::u16string(1, char16_t(u'a' + i)));
    for (const auto& n : names) o->setVariable(atomOf(n.c_str()), number(1), 0);
    std::vector<std::u16string> kept;
    for (int i = 0; i < 8; ++i) {
      if (i % 2 == 1 && i / 2 < c.holes) {
        EXPECT_TRUE(o->deleteVariable(atomOf(names[size_t(i)].c_str())));
      } else {
        kept.push_back(names[size_t(i)]);
      }
    }
    o->setVariable(atomOf(u"last"), number(2), 0);
    kept.push_back(u"last");
    EXPECT_EQ(o->m_recordCapacity, c.capacity) << c.holes;
    EXPECT_EQ(o->m_recordsInUse, int32_t(kept.size())) << c.holes;
    EXPECT_EQ(order(o), kept) << c.holes;
    for (const auto& n : kept) EXPECT_NE(o->findVariable(atomOf(n.c_str())), nullptr);
  }
}

TEST_F(VariableStoreTest, PrototypeLinkFollowsTheLastStore) {
  ScriptObject* o = object();
  ScriptObject* proto = object();
  ScriptAtom protoValue;
  ScriptAtom::initObject(protoValue, proto, store);
  o->setVariable(atomOf(u"__proto__"), protoValue, 0);
  EXPECT_EQ(o->prototypeLink(), proto);
  EXPECT_EQ(o->getPrototype(), proto);
  EXPECT_FALSE(store.stale) << "a prototype without handlers";
  o->setVariable(atomOf(u"__proto__"), number(5), 0);
  EXPECT_EQ(o->prototypeLink(), nullptr) << "a number gives no link";
  EXPECT_EQ(o->getPrototype(), nullptr);

  proto->setVariable(atomOf(u"onEnterFrame"), number(1), 0);
  EXPECT_EQ(proto->ownEventHandlerMask(), 1u << 1);
  store.stale = false;
  o->setVariable(atomOf(u"__proto__"), protoValue, 0);
  EXPECT_TRUE(store.stale) << "a prototype chain with handler bits";
}

// The handler bits of a timeline's object: a handler stored on a prototype
// reaches the timeline's stored bits at the next frame's update (and a fresh
// computation while the masks are stale); the display object's kind keeps
// only the events it can receive.
TEST_F(VariableStoreTest, EventHandlerMaskOfATimeline) {
  player::MovieSeams seams;
  player::ScriptPlayer movie(seams);
  player::ScriptThread clip(&movie, seams);
  auto* timeline = new (gc) ThreadScriptObject(store, &clip);
  timeline->setSecurityContext(reinterpret_cast<player::SecurityContext*>(uintptr_t{0x40}));
  ScriptObject* proto = object();
  ScriptAtom protoValue;
  ScriptAtom::initObject(protoValue, proto, store);
  timeline->setVariable(atomOf(u"__proto__"), protoValue, 0);

  proto->setVariable(atomOf(u"onEnterFrame"), number(1), 0);
  EXPECT_TRUE(store.stale);
  EXPECT_EQ(timeline->eventHandlerMask(), 1u << 1) << "computed while stale";
  store.stale = false;
  EXPECT_EQ(timeline->eventHandlerMask(), 0u) << "not stored before the frame's update";
  timeline->updateEventHandlerMask();
  EXPECT_EQ(timeline->eventHandlerMask(), 1u << 1);

  // Every handler bit on the prototype, filtered by the display object.
  // (Index 17, the empty name, never names a handler.)
  for (int32_t i = 0; i <= 18; ++i) {
    if (i == 17) continue;
    const std::u16string handler = u"onHandler" + std::u16string(1, char16_t(u'a' + i));
    store.handlers.emplace_back(i, canonicalName(nameOf(handler.c_str())));
    proto->setVariable(atomOf(handler.c_str()), number(i), 0);
  }
  const uint32_t all = ((1u << 19) - 1) & ~(1u << 17);
  const uint32_t pointer = 0x1FC00u;  // bits 10 to 16
  const struct {
    int32_t kind, version;
    uint32_t mask;
  } cases[] = {{-1, 10, all},     {6, 10, all}, {97, 6, all}, {98, 10, all}, {2, 10, pointer | 0xC0u},
               {11, 10, pointer}, {6, 5, 0u}};
  for (const auto& c : cases) {
    store.characterKind = c.kind;
    store.movieVersion = c.version;
    EXPECT_EQ(timeline->computeEventHandlerMask(), c.mask) << c.kind << " " << c.version;
  }
  timeline->setSecurityContext(nullptr);
  store.characterKind = -1;
  store.movieVersion = 10;
  EXPECT_EQ(timeline->computeEventHandlerMask(), 0u) << "no security context";
  EXPECT_FALSE(store.aborted);

  // A prototype cycle: the walk stops at 256 prototypes and aborts the scripts.
  ScriptAtom timelineValue;
  ScriptAtom::initObject(timelineValue, object(), store);
  ScriptObject* back = static_cast<ScriptObject*>(timelineValue.untaggedPointer());
  back->setVariable(atomOf(u"__proto__"), protoValue, 0);
  proto->setVariable(atomOf(u"__proto__"), timelineValue, 0);
  timeline->setSecurityContext(reinterpret_cast<player::SecurityContext*>(uintptr_t{0x40}));
  EXPECT_EQ(timeline->computeEventHandlerMask(), all);
  EXPECT_TRUE(store.aborted);
  proto->deleteVariable(atomOf(u"__proto__"));
  delete timeline;
}

// Attributes withheld from older code: a store from version 5 clears 0x80,
// one from version 10 keeps every version flag; getPrototype withholds a
// limited link from code before its version.
TEST_F(VariableStoreTest, VersionLimitedAttributes) {
  const struct {
    int32_t version;
    uint32_t kept;
  } cases[] = {{5, 0},
               {6, kFromVersion6 | kFromVersion7},
               {8, kFromVersion6 | kFromVersion7 | kFromVersion8},
               {10, kVersionLimitedBits}};
  for (const auto& c : cases) {
    ScriptObject* o = object();
    store.version = 10;
    ScriptProperty* r = o->setVariable(atomOf(u"v"), number(1), kVersionLimitedBits);
    EXPECT_EQ(r->flags() & kVersionLimitedBits, kVersionLimitedBits);
    store.version = c.version;
    o->setVariable(atomOf(u"v"), number(2), 0);
    EXPECT_EQ(r->flags() & kVersionLimitedBits, c.kept) << c.version;
  }
  ScriptObject* o = object();
  ScriptObject* proto = object();
  ScriptAtom protoValue;
  ScriptAtom::initObject(protoValue, proto, store);
  store.version = 10;
  o->setVariable(atomOf(u"__proto__"), protoValue, kFromVersion8);
  store.version = 7;
  EXPECT_EQ(o->getPrototype(), nullptr);
  store.version = 8;
  EXPECT_EQ(o->getPrototype(), proto);
  store.version = 10;
}

// A timeline's clip events as the hit role counts them (a sprite acts as
// a button by them): its classic object's handlers, stored by script,
// together with its placement's clip actions.
TEST_F(VariableStoreTest, ATimelinesClipEventsCountItsObjectsHandlers) {
  player::MovieSeams seams;
  player::ScriptPlayer movie(seams);
  player::ScriptThread clip(&movie, seams);
  auto* timeline = new (gc) ThreadScriptObject(store, &clip);
  timeline->setSecurityContext(reinterpret_cast<player::SecurityContext*>(uintptr_t{0x40}));
  clip.setScriptObject(timeline, timeline);
  player::PlayerNeighbours neighbours;
  player::HitRole hits(neighbours);
  EXPECT_EQ(hits.timelineClipEvents(&clip), 0u);
  timeline->setVariable(atomOf(u"onPress"), number(1), 0);
  EXPECT_EQ(hits.timelineClipEvents(&clip), player::kClipEventPress) << "a script's button handler";
  // A CLIPACTIONS block of one mouse-down record of one action byte.
  const std::vector<uint8_t> block = {0, 0, 0x10, 0, 0, 0, 0x10, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  clip.behaviorList = std::make_unique<player::ClipActionList>(nullptr);
  clip.behaviorList->setTimeline(&clip);
  clip.behaviorList->addBlock(block.data(), static_cast<int32_t>(block.size()), 0, 6,
                              reinterpret_cast<player::SecurityContext*>(uintptr_t{0x40}));
  EXPECT_EQ(hits.timelineClipEvents(&clip), player::kClipEventPress | player::kClipEventMouseDown);
  clip.behaviorList.reset();
  clip.setScriptObject(nullptr, nullptr);
}

TEST_F(VariableStoreTest, HandlerBitsResolveAndMarking) {
  ScriptObject* o = object();
  store.stale = false;
  o->setVariable(atomOf(u"onPress"), number(1), 0);
  o->setVariable(atomOf(u"onEnterFrame"), number(1), 0);
  o->setVariable(atomOf(u"onward"), number(1), 0);
  EXPECT_EQ(o->ownEventHandlerMask(), (1u << 1) | (1u << 10));
  EXPECT_TRUE(store.stale);
  EXPECT_TRUE(o->deleteVariable(atomOf(u"onEnterFrame")));
  EXPECT_EQ(o->ownEventHandlerMask(), 1u << 10);

  ScriptAtom handler;
  ScriptAtom::initObject(handler, object(), store);
  o->setVariable(atomOf(u"__resolve"), handler, 0);
  EXPECT_EQ(o->objectFlags() & ScriptObject::kHasResolveHandler, ScriptObject::kHasResolveHandler);
  EXPECT_TRUE(o->deleteVariable(atomOf(u"__resolve")));
  EXPECT_EQ(o->objectFlags() & ScriptObject::kHasResolveHandler, 0);

  o->setMarking(true);
  EXPECT_EQ(o->setVariable(atomOf(u"marked"), number(1), 0)->flags() & kMarkedVariable, kMarkedVariable);
  o->setMarking(false);
  EXPECT_EQ(o->setVariable(atomOf(u"plain"), number(1), 0)->flags() & kMarkedVariable, 0u);
}

TEST_F(VariableStoreTest, ClearEmptiesTheObjectInPlace) {
  ScriptObject* o = object(8);
  ScriptObject* prototype = object();
  o->setVariable(atomOf(u"__proto__"), objectAtom(prototype), 0);
  o->setVariable(atomOf(u"onEnterFrame"), number(1), 0);
  o->setVariable(atomOf(u"x"), number(1), 0);
  ScriptObject* f = object();
  f->setNativeFunction([](ScriptObject*, void*) {});
  ASSERT_TRUE(o->watch(atomOf(u"x"), objectAtom(f), ScriptAtom{}, false));
  ScriptAtom* atoms = o->makeAtomArray(3);
  ScriptAtom::setObjectBarriered(atoms[1], f, store);
  *o->sharedObjectList() = new ScriptSharedObjectNode();
  ASSERT_EQ(o->atomArrayLength(), 3);
  const int32_t count = o->m_recordsInUse;

  o->clear();
  EXPECT_EQ(o->m_recordsInUse, count) << "the slots stay as holes";
  EXPECT_EQ(order(o), std::vector<std::u16string>{});
  EXPECT_EQ(o->findVariable(atomOf(u"x")), nullptr);
  EXPECT_EQ(o->prototypeLink(), nullptr);
  EXPECT_EQ(o->ownEventHandlerMask(), 0u);
  EXPECT_EQ(o->atomArray(), nullptr);
  EXPECT_EQ(o->accessorTable(), nullptr);
  EXPECT_FALSE(o->hasSharedObjects());
  // Still usable: the next stores fill the holes by growth.
  for (int i = 0; i < 10; ++i) ASSERT_NE(o->setVariable(atomOf(i % 2 ? u"a" : u"b"), number(i), 0), nullptr);
  EXPECT_EQ(order(o), (std::vector<std::u16string>{u"b", u"a"}));
}

TEST_F(VariableStoreTest, NewObjectsTakeThePlayersContexts) {
  player::test::TestSecurityContexts contexts(gc);
  player::SecurityContext* current = contexts.remote(1);
  player::SecurityContext* override = contexts.remote(2);
  store.current = current;
  for (const auto& [version, leaves] : {std::pair{8, true}, std::pair{9, false}, std::pair{0, false}}) {
    store.contextVersion = version;
    ScriptObject* o = newScriptObject(store, 0);
    EXPECT_EQ(o->securityContext(), current);
    EXPECT_EQ((o->countWord() & gc::kRCInZCT) == 0, leaves) << version;
    delete o;
  }
  store.overrideContext = override;
  ScriptObject* o = newScriptObject(store, 0);
  EXPECT_EQ(o->securityContext(), override);
  EXPECT_TRUE(o->hasSecurityContext());
  delete o;
}

// An accessor of a later version is dropped by the first store from code
// running under an older action context; without a running context it stays.
TEST_F(VariableStoreTest, VersionLimitedAccessorsAreDroppedByOlderCode) {
  RecordingCalls calls;
  store.calls = &calls;
  ScriptObject* o = object();
  ScriptObject* f = object();
  f->setNativeFunction([](ScriptObject*, void*) {});
  ASSERT_TRUE(o->addProperty(atomOf(u"x"), objectAtom(f), objectAtom(f), kFromVersion8));
  o->setVariable(atomOf(u"x"), number(1), kFromVersion8);
  EXPECT_EQ(calls.calls.size(), 1u);
  store.running = 7;
  store.version = 7;
  o->setVariable(atomOf(u"x"), number(2), 0);
  EXPECT_EQ(calls.calls.size(), 1u);
  EXPECT_FALSE(o->findVariable(atomOf(u"x"))->flags() & kHasAccessor);
  EXPECT_EQ(valueOf(o, u"x").m_data, number(2).m_data);
}

struct CountedObject : ScriptObject {
  CountedObject(ClassicPlayerServices& player, int* deaths) : ScriptObject(player, 0), deaths(deaths) {}
  ~CountedObject() override { ++*deaths; }
  int* deaths;
};

class MarkingStoreTest : public VariableStoreTest {
 protected:
  MarkingStoreTest() { mode = gc::kGCModeIncremental; }
};

// Fresh objects stored into an object that marking has already reached
// (the record array grows twice on the way, and the new records get flag
// extensions) are all alive after the sweep: the stores reach marking only
// through the barriers, since the stacks are not scanned.
TEST_F(MarkingStoreTest, StoresIntoAMarkedObjectKeepTheirValues) {
  gc->setStressInterval(0);  // the test drives the phases itself
  int deaths = 0;            // outlives the scope, whose end reaps the objects
  gc::GCScope scope(gc);
  void* roots[1] = {};
  gc::GCRoot root(gc, roots, sizeof roots);
  auto* holder = object();
  roots[0] = holder;
  gc::rcIncrement(holder);  // held counted, as a variable would hold it
  gc->startCollection();
  gc->drainWorkStack();
  ASSERT_TRUE(gc::GC::isMarked(holder));
  std::vector<ScriptAtom> names;
  for (int i = 0; i < 20; ++i) {
    names.push_back(atomOf((u"fresh" + std::u16string(1, char16_t(u'a' + i))).c_str()));
    ScriptAtom value;
    ScriptAtom::initObject(value, new (gc) CountedObject(store, &deaths), store);
    ASSERT_NE(holder->setVariable(names.back(), value, kOwnStore), nullptr);
  }
  gc->finishIncrementalMark(false);
  EXPECT_EQ(deaths, 0);
  for (const ScriptAtom& name : names) {
    ScriptProperty* record = holder->findVariable(name);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->valueAtom().kind(), kAtomObject);
    EXPECT_EQ(record->flags(), kOwnStore);
  }
  gc::rcDecrement(holder);
}

// The flag extension's allocation starts a collection whose first step
// marks the record array (a collection at every allocation, on a clock
// that never moves, so the step drains the small heap): the extension
// stored after it is marked too, not left for the sweep.
class FrozenClockMarkingTest : public MarkingStoreTest {
 protected:
  FrozenClockMarkingTest() {
    config.clock = &clock;
    config.gcStressInterval = 0;  // the test chooses where a collection starts
  }
  struct FrozenClock : gc::GCClock {
    uint64_t nanos() override { return 0; }
  } clock;
};

TEST_F(FrozenClockMarkingTest, AnExtensionMadeAsMarkingStartsIsMarked) {
  auto* holder = object();  // kept in a root
  gc::rcIncrement(holder);  // and counted, so the reap before marking leaves it
  ScriptProperty* record = holder->setVariable(atomOf(u"a"), number(1), 0);
  ASSERT_NE(record, nullptr);
  ASSERT_FALSE(gc->marking());
  gc->setStressInterval(1);
  record->addFlags(kOwnStore, holder->m_records);
  gc->setStressInterval(0);
  ASSERT_TRUE(gc->marking());
  ASSERT_TRUE(gc::GC::isMarked(holder)) << "the step inside the allocation reached the object";
  ASSERT_NE(record->extension(), nullptr);
  gc->moveBarrierStack();
  gc->drainWorkStack();
  EXPECT_TRUE(gc::GC::isMarked(record->extension()));
  gc->finishIncrementalMark(false);
  EXPECT_EQ(record->flags(), kOwnStore);
  gc::rcDecrement(holder);
}

// The barriered setters of atoms inside collected objects: fresh values
// stored into a marked atom array mid-marking survive the sweep.
TEST_F(MarkingStoreTest, BarrieredAtomSettersKeepFreshValues) {
  gc->setStressInterval(0);
  int deaths = 0;
  gc::GCScope scope(gc);
  void* roots[1] = {};
  gc::GCRoot root(gc, roots, sizeof roots);
  auto* holder = object();
  roots[0] = holder;
  gc::rcIncrement(holder);
  ScriptAtom* atoms = holder->makeAtomArray(4);
  gc->startCollection();
  gc->drainWorkStack();
  ScriptAtom::setObjectBarriered(atoms[0], new (gc) CountedObject(store, &deaths), store);
  ScriptAtom::setTextBarriered(atoms[1], store, "fresh text", 10);
  ScriptAtom::setNumberBarriered(atoms[2], 0.25, store);
  ScriptAtom::setStringBarriered(atoms[3], new (gc) StringRep16(u"fresh", -1, 0));
  gc->finishIncrementalMark(false);
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(atoms[0].kind(), kAtomObject);
  EXPECT_TRUE(gc::GC::isMarked(atoms[1].untaggedPointer()));
  EXPECT_TRUE(gc::GC::isMarked(atoms[2].untaggedPointer()));
  EXPECT_TRUE(gc::GC::isMarked(atoms[3].untaggedPointer()));
  EXPECT_EQ(atoms[2].numberValue(), 0.25);
  ScriptAtom::setObjectBarriered(atoms[0], nullptr, store);
  EXPECT_EQ(atoms[0].m_data, kAtomUndefined);
  EXPECT_EQ(deaths, 0) << "the count is dropped; the next reap takes it";
  gc::rcDecrement(holder);
}

}  // namespace
}  // namespace classic::test
