// The Event and TextEvent natives called as script calls them on a player
// core: the instance made by the class object, the private native ctor
// called by its name (what the compiled constructor does), then the
// getters and methods through their bindings. Shows the #2007 refusal of a
// null type, the state of a new record, the interned type, the flags and
// the key-record copy a TextEvent's clone makes; collections are forced
// between the steps.
#include "binding/events/EventClasses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gc/tests/GCFixture.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "binding/events/tests/EventFixture.h"
#include "vm/core/names/Multiname.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Splits construction into its steps so a test sees just what the native ctor did to the record.
// get and call go through public names, as script would, while the C++ accessors of the object are
// used for state that has no getter here.
class EventClassesTest : public test::EventTest {
 protected:
  // A new instance of the class, its native ctor run with the arguments.
  template <class Object>
  Object* make(uint32_t classId, uint32_t ctorName, String* type, bool bubbles = false,
               bool cancelable = false) {
    // createInstance gives an object whose native ctor has not run; the call below has to follow
    // before any getter is read.
    ClassClosure* cls = top->getClassById(classId);
    auto* object = static_cast<Object*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
    Multiname name;
    // The ctor is private, so its name comes from the player pool's own multiname, which carries
    // the namespace. A lookup by plain public name, as in get, would not reach it.
    core->playerPool()->parseMultiname(ctorName, name);
    // argv[0] is the receiver and is left out of the argument count, hence four atoms and a count
    // of 3. A null type is passed as the null String atom, so the ctor itself has to refuse it.
    Atom argv[] = {object->asAtom(), type ? type->asAtom() : kNullStringAtom, booleanAtom(bubbles),
                   booleanAtom(cancelable)};
    top->callPropertyByBinding(argv[0], &name, 3, argv, object->vtable,
                               top->lookupBinding(object->vtable->traits, &name));
    return object;
  }
  EventObject* event(String* type, bool bubbles = false, bool cancelable = false) {
    return make<EventObject>(p::cls::Event, p::mn::Event_private_ctor, type, bubbles, cancelable);
  }
  Atom get(ScriptObject* object, const char* property) {
    return top->getPublicProperty(object->asAtom(), property);
  }
  Atom call(ScriptObject* object, const char* method) {
    return top->callMethodWithSignature(object->asAtom(), method);
  }
  void collect() { gc->collect(true); }
};

TEST_F(EventClassesTest, NullTypeIsRefusedBeforeARecordIsMade) {
  // error() gives back the thrown error as text, and an empty text when nothing was thrown.
  inCore([&] { EXPECT_EQ(error([&] { event(nullptr); }), "TypeError 2007: 2007:type"); });
}

TEST_F(EventClassesTest, NewEventIsAtTargetWithNoFlagsAndAnInternedType) {
  run([&] {
    EventObject* first = event(core->newStringFromLatin1("complete"));
    // The root covers the local variable itself, so the object stays alive through the forced
    // collection and the getters read a record that has survived one.
    gc::GCRoot keep(gc, &first, sizeof first);
    collect();
    EXPECT_EQ(get(first, "eventPhase"), core->uintToAtom(2));
    EXPECT_EQ(get(first, "bubbles"), kFalseAtom);
    EXPECT_EQ(get(first, "cancelable"), kFalseAtom);
    EXPECT_EQ(get(first, "target"), kNullObjectAtom);
    EXPECT_EQ(get(first, "currentTarget"), kNullObjectAtom);
    EXPECT_EQ(call(first, "isDefaultPrevented"), kFalseAtom);
    // A separate String with the same characters. The atoms compared below are equal only if both
    // events hold the very same String object, so a ctor that kept its argument would fail.
    EventObject* second = event(core->newStringFromLatin1("complete"), true, true);
    EXPECT_EQ(first->typeAtom(), second->typeAtom()) << "one interned String for equal types";
    EXPECT_EQ(first->typeAtom(), str("complete")->asAtom());
    EXPECT_EQ(test::text(atomToString(core, get(first, "type"))), "complete");
    EXPECT_EQ(get(second, "bubbles"), kTrueAtom);
    EXPECT_EQ(get(second, "cancelable"), kTrueAtom);
  });
}

TEST_F(EventClassesTest, FlagsFollowTheirOperations) {
  run([&] {
    // Each operation sets one flag and leaves the others: stopImmediatePropagation does not also
    // set propagationStopped. preventDefault has an effect only on a cancelable event, which is
    // why it has two rows.
    struct Case {
      bool cancelable;
      const char* operation;
      bool stop, stopImmediate, prevented;
    } cases[] = {
        {false, "stopPropagation", true, false, false},
        {false, "stopImmediatePropagation", false, true, false},
        {false, "preventDefault", false, false, false},
        {true, "preventDefault", false, false, true},
    };
    for (const Case& c : cases) {
      EventObject* e = event(str("change"), false, c.cancelable);
      call(e, c.operation);
      EXPECT_EQ(e->propagationStopped(), c.stop) << c.operation;
      EXPECT_EQ(e->immediatePropagationStopped(), c.stopImmediate) << c.operation;
      EXPECT_EQ(call(e, "isDefaultPrevented"), booleanAtom(c.prevented)) << c.operation << c.cancelable;
    }
  });
}

TEST_F(EventClassesTest, TargetsAndPhaseAreWhatTheFlowWrites) {
  run([&] {
    EventObject* e = event(str("added"));
    // Another event serves as target because setTarget takes a plain ScriptObject. It is left out
    // of the root on purpose: after the local is cleared and the stack overwritten, the fields of
    // e are what must keep it alive.
    ScriptObject* target = event(str("other"));
    gc::GCRoot keep(gc, &e, sizeof e);
    e->setTarget(target);
    e->setCurrentTarget(target);
    e->setEventPhase(kBubblingPhase);
    target = nullptr;
    gc::test::clobberStack();
    collect();
    EXPECT_EQ(get(e, "target"), get(e, "currentTarget"));
    // Needed beside the equality above, which would also hold if both getters answered null.
    EXPECT_NE(get(e, "target"), kNullObjectAtom) << "the targets are counted references";
    EXPECT_EQ(get(e, "eventPhase"), core->uintToAtom(3));
  });
}

TEST_F(EventClassesTest, TextEventCloneCopiesFiveWordsOfTheKeyRecord) {
  run([&] {
    // The array is cleared and rooted before it is filled, so an allocation for a later element
    // cannot lose an earlier one, and a collection halfway meets null slots rather than garbage.
    TextEventObject* events[3] = {};
    gc::GCRoot keep(gc, events, sizeof events);
    for (TextEventObject*& e : events)
      e = make<TextEventObject>(p::cls::TextEvent, p::mn::Event_private_ctor, str("textInput"));
    player::KeyEventRecord record;
    const uint8_t modifiers[player::KeyEventRecord::kModifierCount] = {1, 2, 3, 4, 5, 6, 7};
    record.init(65, 1, modifiers, 0x41);
    // Set after init to a value other than zero, so that a copy of all six words would show up as
    // 0x1234 in the checks below.
    record.lastWord = 0x1234;
    events[0]->attachKeyRecord(record);
    collect();

    Atom argv[] = {events[1]->asAtom(), events[0]->asAtom()};
    Multiname name;
    core->playerPool()->parseMultiname(p::mn::TextEvent_copyNativeData, name);
    // Sets both slots anew for each call: the receiver takes the record and the single argument
    // supplies it. The multiname parsed above is reused, while the binding is looked up on the
    // receiver's own traits.
    auto copy = [&](TextEventObject* into, TextEventObject* from) {
      argv[0] = into->asAtom();
      argv[1] = from->asAtom();
      top->callPropertyByBinding(argv[0], &name, 1, argv, into->vtable,
                                 top->lookupBinding(into->vtable->traits, &name));
    };
    copy(events[1], events[0]);
    const player::KeyEventRecord* cloned = events[1]->keyRecord();
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, events[0]->keyRecord()) << "an independent copy";
    // Compares the first 5 * 4 = 20 bytes only; the sixth word has its own rule and is checked
    // apart.
    EXPECT_EQ(std::memcmp(cloned, events[0]->keyRecord(), 5 * sizeof(uint32_t)), 0);
    EXPECT_EQ(cloned->lastWord, 0) << "the sixth word is zero";
    EXPECT_EQ(events[0]->keyRecord()->lastWord, 0) << "attaching applies the same rule";

    // events[2] never had a record attached, so the copy made from events[0] has to remain in
    // events[1].
    copy(events[1], events[2]);
    EXPECT_NE(events[1]->keyRecord(), nullptr) << "a source without a record changes nothing";
    // Copying an event without a record onto itself must not create one.
    copy(events[2], events[2]);
    EXPECT_EQ(events[2]->keyRecord(), nullptr);
  });
}

}  // namespace
}  // namespace velmora
