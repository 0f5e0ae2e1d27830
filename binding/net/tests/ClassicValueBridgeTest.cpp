// The conversions between classic values and the machine's atoms: the
// primitive table both ways, classic graphs with a cycle and a shared
// member, dates (none: now; infinite: invalid), hidden and native-function
// variables left out, a wrapped object coming back as itself, a copied one
// as a fresh copy, and a sprite as its timeline's classic object, which
// converts back to undefined.
#include <gtest/gtest.h>

#include <cmath>

#include "classic/calls/ScriptConversions.h"
#include "classic/values/ClassicDate.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/StringRep16.h"
#include "binding/display/SpriteClasses.h"
#include "binding/net/ClassicValueBridge.h"
#include "binding/net/NetStreamPlayOptionsClasses.h"
#include "binding/text/tests/TextClassesFixture.h"
#include "player/movie/ScriptThread.h"
#include "vm/builtins/DateObject.h"
#include "vm/builtins/DateValues.h"
#include "vm/core/objects/AtomHashtable.h"

namespace velmora::test {
namespace {

using classic::ScriptAtom;

// Fixture for both directions. The held atoms own the classic objects a test makes, so tests pass
// bare pointers around and leave the release to TearDown.
class ClassicValueBridgeTest : public TextClassesTest {
 protected:
  classic::ClassicPlayerServices& classicPlayer() { return *names; }
  // A classic object held by the test's own atom (released at the end).
  classic::ScriptObject* classicObject(uint8_t kind = 0) {
    // The object goes into an atom of held straight away, and setObject fills that atom in place.
    // A deque does not move its elements when it grows at the end, so earlier atoms keep their
    // addresses.
    classic::ScriptObject* made = classic::newScriptObject(classicPlayer(), 0);
    ScriptAtom::setObject(held.emplace_back(), made, classicPlayer());
    if (kind) made->setKind(kind);
    return made;
  }
  void setNumber(classic::ScriptObject* object, const char* name, double value) {
    object->setNumberNamed(name, value);
  }
  // With the default flags of 0 the variable carries no attribute bits and takes part in a
  // conversion; kDontEnumerate would keep it out.
  void setObject(classic::ScriptObject* object, const char* name, gc::RCObject* value, uint32_t flags = 0) {
    ScriptAtom atom;
    ScriptAtom::setObject(atom, value, classicPlayer());
    object->setVariableNamed(name, atom, flags);
    ScriptAtom::setUndefined(atom);
  }
  // The returned atom is not entered in held, so the object should already be owned elsewhere, as
  // those from classicObject are.
  ScriptAtom objectAtom(gc::RCObject* object) {
    ScriptAtom atom;
    ScriptAtom::initObject(atom, object, classicPlayer());
    return atom;
  }
  Atom member(Atom object, const char* name) { return top->getPublicProperty(object, name); }
  // Asks for presence instead of reading a value, so an absent member differs from one that holds
  // undefined. The cast is unchecked: the atom must be an object's.
  bool hasMember(Atom object, const char* name) {
    return static_cast<ScriptObject*>(atomPtr(object))->hasAtomProperty(str(name)->asAtom());
  }
  // The order matters: the atoms let go of their objects first, then a collection runs their
  // finalizers, and only then does the base fixture tear down what those finalizers use.
  void TearDown() override {
    inCore([&] {
      for (ScriptAtom& atom : held) ScriptAtom::setUndefined(atom);
      held.clear();
      // Classic objects the stack kept, or a conversion table's counted
      // entries, go now, while the names their finalizers run against live.
      gc->collect(false);
    });
    TextClassesTest::TearDown();
  }
  std::deque<ScriptAtom> held;
};

TEST_F(ClassicValueBridgeTest, PrimitivesCrossBothWays) {
  run([&] {
    ScriptAtom c;
    struct Case {
      Atom value;
      // The text expected after the trip there and back. Only text is compared here; the integer
      // form of the classic atom is checked separately below.
      const char* reads;
    } cases[] = {
        {number(7), "7"},          {number(-0.5), "-0.5"},
        {number(1e300), "1e+300"}, {core->newStringFromUtf8Z("h\xC3\xA9")->asAtom(), "h\xC3\xA9"},
        {kTrueAtom, "true"},       {kFalseAtom, "false"},
        {kNullObjectAtom, "null"}, {kUndefinedAtom, "undefined"},
        {string(""), ""},
    };
    for (const Case& k : cases) {
      convertAtomToScriptAtom(c, top, k.value, nullptr);
      EXPECT_EQ(show(convertScriptAtomToAtom(top, c)), k.reads) << k.reads;
    }
    // An integral number that fits 29 bits is a classic integer.
    convertAtomToScriptAtom(c, top, number(268435455), nullptr);
    // 268435455 is 2^28 - 1, the largest signed 29-bit value. One more, 268435456, no longer fits
    // and is not an integer atom, yet its value must survive the way back.
    EXPECT_TRUE(c.isInteger());
    convertAtomToScriptAtom(c, top, number(268435456), nullptr);
    EXPECT_FALSE(c.isInteger());
    EXPECT_EQ(show(convertScriptAtomToAtom(top, c)), "268435456");
    ScriptAtom::setUndefined(c);
  });
}

TEST_F(ClassicValueBridgeTest, ClassicGraphKeepsItsCycleAndSharedMembers) {
  run([&] {
    classic::ScriptObject* root = classicObject();
    classic::ScriptObject* shared = classicObject();
    // The array kind decides the result's class: this object must become an ArrayObject, while the
    // plain ones become ordinary objects.
    classic::ScriptObject* list = classicObject(classic::ScriptObject::kArrayKind);
    setNumber(shared, "n", 3);
    setObject(root, "a", shared);
    setObject(root, "b", shared);
    setObject(root, "self", root);
    setObject(root, "list", list);
    // The test sets no length itself; the length of 2 read later has to follow from the elements
    // named "0" and "1".
    setNumber(list, "0", 1);
    setNumber(list, "1", 2);
    ScriptAtom nine;
    ScriptAtom::initInt(nine, 9, classicPlayer());
    root->setVariableNamed("hidden", nine, classic::kDontEnumerate);
    classic::ScriptObject* native = classicObject();
    // The function does nothing and is not called here. Having a native function is what makes the
    // conversion pass over this object.
    native->setNativeFunction([](classic::ScriptObject*, void*) {});
    setObject(root, "method", native);

    const Atom made = convertScriptAtomToAtom(top, objectAtom(root));
    ASSERT_TRUE(atomIsObject(made));
    // Object atoms hold the object's address, so equal atoms mean the very same object, not merely
    // one with equal members.
    EXPECT_EQ(member(made, "self"), made) << "the cycle ends in the object itself";
    EXPECT_EQ(member(made, "a"), member(made, "b")) << "one classic object, one result";
    EXPECT_EQ(show(member(member(made, "a"), "n")), "3");
    const Atom array = member(made, "list");
    ASSERT_TRUE(atomIsObject(array));
    EXPECT_NE(dynamic_cast<ArrayObject*>(static_cast<ScriptObject*>(atomPtr(array))), nullptr);
    EXPECT_EQ(show(member(array, "length")), "2");
    EXPECT_FALSE(hasMember(made, "hidden")) << "attribute bit 0 keeps a variable out";
    EXPECT_FALSE(hasMember(made, "method")) << "native functions are not copied";
  });
}

TEST_F(ClassicValueBridgeTest, DatesClipTheirTimeAndAnUnsetDateIsNow) {
  run([&] {
    // Converts a classic date and reads its time. A result of another class fails the check and
    // yields 0.0, so the test goes on without using a null pointer.
    auto timeOf = [&](classic::ScriptObject* date) {
      const Atom made = convertScriptAtomToAtom(top, objectAtom(date));
      auto* d = dynamic_cast<DateObject*>(static_cast<ScriptObject*>(atomPtr(made)));
      EXPECT_NE(d, nullptr);
      return d ? d->value() : 0.0;
    };
    classic::ScriptObject* plain = classicObject();
    // The fraction is dropped: 1234.75 becomes 1234.
    classic::makeDateObject(plain, 1234.75);
    EXPECT_EQ(timeOf(plain), 1234);
    classic::ScriptObject* infinite = classicObject();
    classic::makeDateObject(infinite, INFINITY);
    EXPECT_TRUE(std::isnan(timeOf(infinite)));
    // Only the kind is set, without makeDateObject, so this date has no time of its own and the
    // conversion must take the current one.
    classic::ScriptObject* unset = classicObject(classic::kDateObjectKind);
    // The bounds are floored because the converted time is whole. If the clock read 1000.9, a date
    // of 1000 would be below an unrounded bound although it is right.
    const double before = std::floor(currentTimeValue());
    const double t = timeOf(unset);
    EXPECT_GE(t, before);
    EXPECT_LE(t, std::floor(currentTimeValue()));
    EXPECT_EQ(t, std::trunc(t));
  });
}

TEST_F(ClassicValueBridgeTest, WrappedObjectsComeBackAsThemselvesCopiesAsCopies) {
  run([&] {
    // Pinned, because collections run below while the test still uses it. The inner object needs
    // no pin, since the original's "inner" property reaches it.
    ScriptObject* original = pin(top->constructWithSignature(top->objectClass()));
    set(original, "x", number(5));
    ScriptObject* inner = top->constructWithSignature(top->objectClass());
    set(original, "inner", inner->asAtom());
    set(inner, "up", original->asAtom());

    ScriptAtom wrapped;
    // A null table asks for wrapping: the classic atom stands for the original, even after a full
    // collection.
    convertAtomToScriptAtom(wrapped, top, original->asAtom(), nullptr);
    gc->collect(true);
    EXPECT_EQ(convertScriptAtomToAtom(top, wrapped), original->asAtom());

    gc::GC* heap = core->gc();
    // Passing a table asks for a deep copy instead. It is deleted before the collection, so the
    // copy must stand without it.
    auto* table = new (heap) HeapHashtable(heap, 2);
    ScriptAtom copied;
    convertAtomToScriptAtom(copied, top, original->asAtom(), table);
    delete table;
    gc->collect(true);
    auto* copy = dynamic_cast<classic::ScriptObject*>(static_cast<gc::RCObject*>(copied.untaggedPointer()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->findVariableNamed("x")->valueAtom().integerValue(), 5);
    const Atom back = convertScriptAtomToAtom(top, copied);
    EXPECT_NE(back, original->asAtom()) << "a copy comes back as a fresh object";
    EXPECT_EQ(show(member(back, "x")), "5");
    // Going from the fresh object to inner and then up must end at the fresh object, not at the
    // original.
    EXPECT_EQ(member(member(back, "inner"), "up"), back) << "the copied cycle survives both ways";
    EXPECT_NE(member(back, "inner"), inner->asAtom());
    // These atoms are locals outside held, so TearDown would not release them.
    ScriptAtom::setUndefined(wrapped);
    ScriptAtom::setUndefined(copied);
  });
}

TEST_F(ClassicValueBridgeTest, ASpriteIsItsTimelinesClassicObjectWhichComesBackUndefined) {
  run([&] {
    auto code = runAs(ownContext);
    // Declared before the thread that refers to them, so they are destroyed after it.
    player::MovieSeams timelineSeams;
    player::ScriptThread timeline{nullptr, timelineSeams};
    auto* sprite = object<SpriteObject>(stageNode(), p::cls::Sprite);
    sprite->coreObject()->setTimeline(&timeline);
    ScriptAtom handle;
    convertAtomToScriptAtom(handle, top, sprite->asAtom(), nullptr);
    // The tag shows a handle, not a plain object atom, and toScriptThread must resolve it to this
    // same timeline.
    EXPECT_EQ(handle.value() & classic::kAtomTagMask, classic::kAtomHandle);
    EXPECT_EQ(ScriptAtom::toScriptThread(handle), &timeline);
    EXPECT_EQ(convertScriptAtomToAtom(top, handle), kUndefinedAtom);
    ScriptAtom again;
    convertAtomToScriptAtom(again, top, sprite->asAtom(), nullptr);
    EXPECT_EQ(again.value(), handle.value()) << "the timeline keeps one classic object";
    // The timeline lives on this stack frame, so the sprite must drop its pointer before the frame
    // ends.
    sprite->coreObject()->setTimeline(nullptr);
  });
}

// Play options reach the stream handler as a classic object of their
// declared slots and dynamic properties; a self-reference ends in the
// object itself.
TEST_F(ClassicValueBridgeTest, PlayOptionsBecomeAClassicObjectOfTheirSlotsAndDynamicProperties) {
  run([&] {
    auto code = runAs(ownContext);
    Atom receiver[1] = {kNullObjectAtom};
    auto* options = pin(static_cast<NetStreamPlayOptionsObject*>(
        atomPtr(top->getClassById(p::cls::NetStreamPlayOptions)->construct(0, receiver))));
    // The declared defaults, as a new record starts.
    for (const auto& [name, value] : {std::pair{"start", "-2"},
                                      {"len", "-1"},
                                      {"offset", "-1"},
                                      {"streamName", "null"},
                                      {"transition", "null"}})
      EXPECT_EQ(show(get(options, name)), value) << name;
    set(options, "streamName", string("clip"));
    set(options, "start", number(5));
    set(options, "extra", string("more"));
    set(options, "me", options->asAtom());
    ScriptAtom out;
    convertObjectToClassic(out, options, options->asAtom());
    auto* made = dynamic_cast<classic::ScriptObject*>(static_cast<gc::RCObject*>(out.untaggedPointer()));
    ASSERT_NE(made, nullptr);
    // Gives "absent" for a missing variable, which keeps it apart from one that is there and
    // converts to undefined.
    auto read = [&](const char* name) {
      classic::ScriptProperty* found = made->findVariableNamed(name);
      return found ? show(convertScriptAtomToAtom(top, found->valueAtom())) : std::string("absent");
    };
    EXPECT_EQ(read("streamName"), "clip");
    EXPECT_EQ(read("start"), "5");
    EXPECT_EQ(read("len"), "-1") << "a declared default";
    EXPECT_EQ(read("extra"), "more");
    // Compared by address on the classic side, which proves that the cycle closes on the new
    // object.
    EXPECT_EQ(made->findVariableNamed("me")->valueAtom().untaggedPointer(), made);
    // Undefined options become classic null, whereas a number, being no object, becomes undefined.
    // Each call overwrites out, the atom that held made, so made is not used from here on.
    convertObjectToClassic(out, options, kUndefinedAtom);
    EXPECT_EQ(out.value(), classic::kAtomNull);
    convertObjectToClassic(out, options, number(3));
    EXPECT_EQ(out.value(), classic::kAtomUndefined);
  });
}

// Every play-options record holds one reference of the handle of the movie
// whose code made it; with no code running none is made.
TEST_F(ClassicValueBridgeTest, PlayOptionsHoldOneReferenceOfTheirMoviesHandle) {
  run([&] {
    ClassClosure* options = top->getClassById(p::cls::NetStreamPlayOptions);
    Atom receiver[1] = {kNullObjectAtom};
    // Must come before runAs, since the refusal depends on no code running. The 18 characters
    // cover the error's class and number, not its message.
    EXPECT_EQ(error([&] { options->construct(0, receiver); }).substr(0, 18), "SecurityError 2000");
    auto code = runAs(ownContext);
    auto make = [&] {
      return static_cast<NetStreamPlayOptionsObject*>(atomPtr(options->construct(0, receiver)));
    };
    NetStreamPlayOptionsObject* first = pin(make());
    ASSERT_NE(first->movieHandle(), nullptr);
    auto* handle = reinterpret_cast<player::test::FakeHandle*>(first->movieHandle());
    // Counted after the first record exists, so references held by others cancel out and the
    // second record must add exactly one. Both records are pinned, so a collection cannot lower
    // the count in between.
    const int32_t held = handle->references;
    NetStreamPlayOptionsObject* second = pin(make());
    EXPECT_EQ(second->movieHandle(), first->movieHandle()) << "one handle for the movie";
    EXPECT_EQ(handle->references, held + 1);
    for (const char* name : {"streamName", "oldStreamName", "transition"})
      EXPECT_EQ(show(get(second, name)), "null") << name;
  });
}

}  // namespace
}  // namespace velmora::test
