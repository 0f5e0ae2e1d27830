// Classic values on a real collector: number atoms at the edges of the
// integer range, booleans, the counted stores against the zero-count table,
// and the bound-variable box.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/Check.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/StringRep16.h"
#include "gc/barriers/WriteBarrier.h"
#include "player/movie/ScriptPlayer.h"
#include "player/util/tests/NewText.h"
#include "classic/tests/ClassicFixture.h"

namespace classic::test {
namespace {

// An opaque classic object.
struct ClassicObject : gc::RCObject {
  ClassicObject() { startCounting(); }
  int references() const { return static_cast<int>(countWord() & gc::kRCCountMask) - 1; }
  bool inZeroCountTable() const { return (countWord() & gc::kRCInZCT) != 0; }
};

// A collected object with one atom slot.
struct Holder : gc::GCFinalizedTracedObject {
  ~Holder() override { ScriptAtom::destroy(slot); }
  ScriptAtom slot;
};

using ScriptAtomTest = test::ClassicTest;

TEST_F(ScriptAtomTest, NumbersAtTheEdgesOfTheIntegerRange) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    bool integer;
  } cases[] = {{268435455, true}, {-268435456, true}, {268435456, false},   {-268435457, false},
               {3.0, true},       {-0.0, true},       {2.5, false},         {std::nan(""), false},
               {inf, false},      {-inf, false},      {4294967296.0, false}};
  for (const Case& c : cases) {
    ScriptAtom atom;
    ScriptAtom::initNumber(atom, c.value, player);
    EXPECT_EQ(atom.isInteger(), c.integer) << c.value;
    EXPECT_EQ(atom.kind(), c.integer ? kAtomInteger : kAtomNumber) << c.value;
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(atom.numberValue()));
    } else {
      EXPECT_EQ(atom.numberValue(), c.value);
    }
  }
  ScriptAtom negativeZero;
  ScriptAtom::initNumber(negativeZero, -0.0, player);
  EXPECT_FALSE(std::signbit(negativeZero.numberValue()));
  ScriptAtom big;
  ScriptAtom::initInt(big, 268435456, player);
  EXPECT_EQ(big.kind(), kAtomNumber);
  EXPECT_EQ(big.numberValue(), 268435456);
  ScriptAtom small;
  ScriptAtom::initInt(small, -268435456, player);
  EXPECT_TRUE(small.isInteger());
}

TEST_F(ScriptAtomTest, BooleansAndConstants) {
  struct Case {
    int b;
    uintptr_t word;
  } cases[] = {{1, kAtomTrue}, {256, kAtomFalse}, {0, kAtomFalse}, {0x1FF, kAtomTrue}};
  for (const Case& c : cases) {
    ScriptAtom atom;
    ScriptAtom::initBoolean(atom, c.b);
    EXPECT_EQ(atom.m_data, c.word) << c.b;
    EXPECT_EQ(atom.kind(), 18u);
  }
  ScriptAtom atom;
  EXPECT_EQ(atom.kind(), kAtomUndefined);
  ScriptAtom::setNull(atom);
  EXPECT_EQ(atom.kind(), kAtomNull);
}

TEST_F(ScriptAtomTest, CountedStoresBalanceAgainstTheZeroCountTable) {
  auto* object = new (gc) ClassicObject();
  EXPECT_TRUE(object->inZeroCountTable());
  auto* holder = new (gc) Holder();
  ScriptAtom temporary;
  ScriptAtom::initObject(temporary, object, player);  // owns nothing
  EXPECT_EQ(object->references(), 0);
  ScriptAtom::setInObject(gc, holder, holder->slot, temporary);
  EXPECT_EQ(object->references(), 1);
  EXPECT_FALSE(object->inZeroCountTable());
  // Storing the same word again releases first and adds back.
  ScriptAtom::setInObject(gc, holder, holder->slot, temporary);
  EXPECT_EQ(object->references(), 1);
  ScriptAtom owned;
  ScriptAtom::assign(owned, holder->slot);
  EXPECT_EQ(object->references(), 2);
  ScriptAtom::assign(owned, owned);
  EXPECT_EQ(object->references(), 2);
  ScriptAtom::setUndefined(owned);
  EXPECT_EQ(object->references(), 1);
  // Destroying the slot releases the last reference: the object waits in the table.
  ScriptAtom::destroy(holder->slot);
  EXPECT_EQ(holder->slot.m_data, 0u);
  EXPECT_EQ(object->references(), 0);
  EXPECT_TRUE(object->inZeroCountTable());
  // Destroying an undefined atom only clears the word.
  ScriptAtom undefinedSlot;
  ScriptAtom::destroy(undefinedSlot);
  EXPECT_EQ(undefinedSlot.m_data, 0u);
}

TEST_F(ScriptAtomTest, RefusedAccessGivesUndefined) {
  auto* object = new (gc) ClassicObject();
  ScriptAtom atom;
  ScriptAtom::initObject(atom, nullptr, player);
  EXPECT_EQ(atom.m_data, kAtomUndefined);
  player.allowAccess = false;
  ScriptAtom::setObject(atom, object, player);
  EXPECT_EQ(atom.m_data, kAtomUndefined);
  EXPECT_EQ(object->references(), 0);
}

TEST_F(ScriptAtomTest, BoxedValuesAreReadThroughTheBox) {
  auto* box = new (gc) TextField();
  ScriptAtom number;
  ScriptAtom::initInt(number, 7, player);
  TextField::setValue(box, number);
  ScriptAtom bound;
  bound.m_data = reinterpret_cast<uintptr_t>(box) | kAtomBound;
  EXPECT_EQ(bound.kind(), kAtomInteger);
  EXPECT_EQ(bound.integerValue(), 7);
  // A box never holds a box: setting one stores what it holds.
  auto* other = new (gc) TextField();
  TextField::setValue(other, bound);
  EXPECT_EQ(other->m_value.m_data, number.m_data);
  // The box counts the object it holds and releases it when destroyed.
  auto* object = new (gc) ClassicObject();
  ScriptAtom objectAtom;
  ScriptAtom::initObject(objectAtom, object, player);
  TextField::setValue(box, objectAtom);
  EXPECT_EQ(object->references(), 1);
  delete box;
  EXPECT_EQ(object->references(), 0);
  EXPECT_TRUE(object->inZeroCountTable());
}

TEST_F(ScriptAtomTest, BindingKeepsTheValueAndItsCount) {
  auto* holder = new (gc) Holder();
  auto* object = new (gc) ClassicObject();
  ScriptAtom objectAtom;
  ScriptAtom::initObject(objectAtom, object, player);
  ScriptAtom::setInObject(gc, holder, holder->slot, objectAtom);
  ScriptAtom name;
  name.m_data = reinterpret_cast<uintptr_t>(new (gc) StringRep16(u"_root.v", -1, 0)) | kAtomName;

  ScriptAtom::bindInObject(holder->slot, player, name);
  EXPECT_NE(holder->slot.box(), nullptr);
  EXPECT_EQ(holder->slot.kind(), kAtomObject);
  EXPECT_EQ(holder->slot.untaggedPointer(), object);
  ScriptAtom fields;
  ScriptAtom::boundTextFields(fields, holder->slot);
  EXPECT_EQ(fields.m_data, name.m_data);
  EXPECT_EQ(object->references(), 1);  // the box's, the slot's own went with the old word
  // Binding again under the same name keeps the value. The replaced box
  // holds its reference until the zero-count table is reaped.
  ScriptAtom::bindInObject(holder->slot, player, name);
  EXPECT_EQ(holder->slot.untaggedPointer(), object);
  EXPECT_EQ(object->references(), 2);
  gc->zctReap(false);
  EXPECT_EQ(object->references(), 1);
  // A non-name unbinds and leaves the value in place.
  ScriptAtom notAName;
  ScriptAtom::initInt(notAName, 3, player);
  ScriptAtom::bindInObject(holder->slot, player, notAName);
  EXPECT_EQ(holder->slot.box(), nullptr);
  EXPECT_EQ(holder->slot.m_data, objectAtom.m_data);
  EXPECT_EQ(object->references(), 2);
  gc->zctReap(false);
  EXPECT_EQ(object->references(), 1);
  ScriptAtom::boundTextFields(fields, holder->slot);
  EXPECT_EQ(fields.m_data, kAtomUndefined);

  // The uncounted form stores plain words.
  ScriptAtom local;
  ScriptAtom::initInt(local, 5, player);
  ScriptAtom::initBound(local, player, name);
  EXPECT_EQ(local.integerValue(), 5);
  EXPECT_NE(local.box(), nullptr);
}

TEST_F(ScriptAtomTest, StringAtomsAndTheirTexts) {
  ScriptAtom atom;
  ScriptAtom::initStringFromText(atom, player, nullptr, 5);
  EXPECT_EQ(atom.m_data, kAtomUndefined);  // left as it was
  ScriptAtom::initStringFromText(atom, player, nullptr, 6);
  EXPECT_EQ(atom.untaggedPointer(), player.emptyString());
  EXPECT_EQ(ScriptAtom::toEncodedTextCopy(atom), nullptr);  // an empty string gives no text
  ScriptAtom undefinedAtom;
  EXPECT_EQ(player::test::adoptNewText(ScriptAtom::toEncodedTextCopy(undefinedAtom)), "");

  ScriptAtom::initStringFromText(atom, player, "h\xE9", 5);
  EXPECT_EQ(player::test::adoptNewText(ScriptAtom::toEncodedTextCopy(atom)), "h\xE9");
  EXPECT_EQ(player::test::adoptNewText(ScriptAtom::toUtf8Copy(atom)), "h\xC3\xA9");
  ScriptAtom::initStringFromText(atom, player, "h\xC3\xA9", 8);
  EXPECT_EQ(player::test::adoptNewText(ScriptAtom::toEncodedTextCopy(atom)), "h\xC3\xA9");
  EXPECT_EQ(atom.kind(), kAtomString);
  EXPECT_FALSE(ScriptAtom::isNonEmptyName(atom));
  ScriptAtom name;
  name.m_data = reinterpret_cast<uintptr_t>(atom.untaggedPointer()) | kAtomName;
  EXPECT_TRUE(ScriptAtom::isNonEmptyName(name));
}

// Stores that would corrupt a word or miss the barrier stop debug builds.
TEST_F(ScriptAtomTest, MisuseStopsDebugBuilds) {
  if (!base::kDebugChecks) GTEST_SKIP() << "debug checks are off";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto* object = new (gc) ClassicObject();
  auto* holder = new (gc) Holder();
  auto* other = new (gc) Holder();
  ScriptAtom atom;
  ScriptAtom objectAtom;
  ScriptAtom::initObject(objectAtom, object, player);
  StringRep16* chained = new (gc) StringRep16(u"a", -1, 0);
  concatStringRep16(player, chained, new (gc) StringRep16(u"b", -1, 0));
  auto* unaligned = reinterpret_cast<gc::RCObject*>(reinterpret_cast<uintptr_t>(object) + 2);
  EXPECT_DEATH(ScriptAtom::initString(atom, nullptr), "check failed");
  EXPECT_DEATH(ScriptAtom::initObject(atom, unaligned, player), "check failed");
  EXPECT_DEATH(ScriptAtom::setInObject(gc, other, holder->slot, objectAtom), "check failed");
  EXPECT_DEATH(ScriptAtom::setInObject(gc, holder, atom, objectAtom), "check failed");  // not inside it
  EXPECT_DEATH(StringRep16::compareWithBuffer(chained, u"ab", 0), "check failed");
}

// A timeline is held through the handle of its classic object, made on first
// use with its movie's context; the handle stops leading to the timeline when
// the timeline goes, and resolves to nothing once the object is gone.
TEST_F(ScriptAtomTest, TimelinesAreHeldByHandles) {
  player::MovieSeams seams;
  player::ScriptPlayer movie(seams);
  auto* clip = new player::ScriptThread(&movie, seams);
  auto* context = reinterpret_cast<player::SecurityContext*>(uintptr_t{0x40});

  ScriptAtom movieAtom;
  ScriptAtom::initHandle(movieAtom, player, &movie);
  static_cast<ScriptObject*>(movie.scriptObject())->setSecurityContext(context);
  ScriptAtom clipAtom;
  ScriptAtom::initHandle(clipAtom, player, clip);
  EXPECT_EQ(clipAtom.kind(), kAtomHandle);
  auto* object = dynamic_cast<ThreadScriptObject*>(clip->scriptObject());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->securityContext(), context) << "the movie's object gives its context";
  EXPECT_EQ(ScriptAtom::toScriptThread(clipAtom), clip);
  EXPECT_EQ(ScriptAtom::toScriptThread(movieAtom), &movie);

  ScriptAtom again;
  ScriptAtom::initHandle(again, player, clip);
  EXPECT_EQ(again.m_data, clipAtom.m_data) << "one object and one handle per timeline";
  ScriptAtom viaObject;
  ScriptAtom::initObject(viaObject, object, player);
  EXPECT_EQ(viaObject.m_data, clipAtom.m_data) << "a timeline's object becomes its handle";

  auto* plain = new (gc) ScriptObject();
  ScriptAtom plainAtom;
  ScriptAtom::initObject(plainAtom, plain, player);
  EXPECT_EQ(plainAtom.kind(), kAtomObject);
  ScriptAtom number;
  ScriptAtom::initInt(number, 7, player);
  EXPECT_EQ(ScriptAtom::toScriptThread(plainAtom), nullptr);
  EXPECT_EQ(ScriptAtom::toScriptThread(number), nullptr);
  EXPECT_EQ(ScriptAtom::toScriptThread(ScriptAtom{}), nullptr);

  delete clip;
  EXPECT_EQ(ScriptAtom::toScriptThread(clipAtom), nullptr) << "the timeline is gone";
  delete object;
  EXPECT_EQ(static_cast<ScriptObjectStrongHandle*>(clipAtom.untaggedPointer())->getObject(), nullptr);
  EXPECT_EQ(ScriptAtom::toScriptThread(clipAtom), nullptr) << "the object is gone";

  // An object that goes first leaves its timeline's slot empty.
  delete static_cast<ScriptObject*>(movie.scriptObject());
  EXPECT_EQ(movie.scriptObject(), nullptr);
  delete plain;
}

}  // namespace
}  // namespace classic::test
