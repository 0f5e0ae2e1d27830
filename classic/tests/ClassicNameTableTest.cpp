// The interned-name table through the player's classic names: one name per
// text and rule, case kept, the integers that decimal names carry, the
// integer-name cache's growth, the growth rule with deleted marks, and on a
// collecting heap the names that marking did not reach leaving the table
// before the sweep while every live name stays found.
#include "classic/values/ClassicNameTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classic/values/ClassicPlayerNames.h"
#include "gc/roots/GCRoot.h"
#include "gc/tests/GCFixture.h"

namespace classic::test {
namespace {

StringRep16* stringOf(player::NameAtom atom) { return reinterpret_cast<StringRep16*>(atom & ~kAtomTagMask); }

std::u16string textOf(player::NameAtom atom) {
  StringRep16* string = stringOf(atom);
  return std::u16string(string->buffer(), size_t(string->length()));
}

std::u16string numbered(const char16_t* stem, int i) {
  std::u16string text = stem;
  for (char c : std::to_string(i)) text += char16_t(c);
  return text;
}

class ClassicNameTableTest : public gc::test::GCTest {
 protected:
  ClassicNameTableTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    names = std::make_unique<ClassicPlayerNames>(gc);
  }
  void TearDown() override {
    names.reset();
    GCTest::TearDown();
  }
  ClassicNameTable& table() { return names->table(); }
  std::unique_ptr<ClassicPlayerNames> names;
};

TEST_F(ClassicNameTableTest, OneNamePerTextWithCaseKept) {
  const player::NameAtom upper = names->internWideName(u"Abc", false);
  const player::NameAtom lower = names->internWideName(u"abc", false);
  EXPECT_NE(upper, lower);
  EXPECT_EQ(upper & kAtomTagMask, kAtomName);
  EXPECT_EQ(names->internWideName(u"Abc", false), upper);
  EXPECT_EQ(stringOf(upper)->lowerTwin(), stringOf(lower)) << "the twin is the interned lower-case name";
  EXPECT_EQ(names->makeNameAtomForVersion("Abc", 10), upper);
  EXPECT_EQ(names->makeNameAtomForVersion("", 10), names->internWideName(u"", false));
  EXPECT_EQ(stringOf(names->makeNameAtomForVersion(nullptr, 6)), names->emptyString());
  EXPECT_TRUE(stringOf(upper)->interned());
  // A string handed in becomes the name when its text is new.
  auto* fresh = new (gc) StringRep16(u"handed", -1, 0);
  ScriptAtom atom;
  names->internStringRep16(atom, fresh);
  EXPECT_EQ(atom.untaggedPointer(), fresh);
  names->internStringRep16(atom, new (gc) StringRep16(u"handed", -1, 0));
  EXPECT_EQ(atom.untaggedPointer(), fresh);
}

// Texts of old-rules movies (version 5 and below) and newer ones meet only
// when pure ASCII; the C text of each version is read by its own rule.
TEST_F(ClassicNameTableTest, RulesSplitNamesBeyondAscii) {
  const struct {
    const char16_t* text;
    bool shared;
  } cases[] = {{u"_x", true}, {u"caf\u00e9", false}, {u"\u4e2d", false}, {u"onLoad", true}};
  for (const auto& c : cases) {
    const player::NameAtom old = names->internWideName(c.text, true);
    const player::NameAtom fresh = names->internWideName(c.text, false);
    EXPECT_EQ(old == fresh, c.shared);
    EXPECT_EQ(names->internWideName(c.text, true), old);
    EXPECT_EQ(names->internWideName(c.text, false), fresh);
  }
  EXPECT_EQ(names->makeNameAtomForVersion("caf\xe9", 5), names->internWideName(u"caf\u00e9", true));
  EXPECT_EQ(names->makeNameAtomForVersion("caf\xc3\xa9", 6), names->internWideName(u"caf\u00e9", false));
  EXPECT_EQ(names->makeNameAtomForVersion("_x", 5), names->makeNameAtomForVersion("_x", 9));
}

TEST_F(ClassicNameTableTest, DecimalNamesCarryTheirInteger) {
  const struct {
    const char16_t* text;
    bool carries;
    int32_t value;
  } cases[] = {
      {u"42", true, 42},         {u"-7", true, -7}, {u"0", true, 0},  {u"2147483647", true, INT32_MAX},
      {u"4294967297", false, 0}, {u"4a", false, 0}, {u"x1", false, 0}};
  for (const auto& c : cases) {
    StringRep16* name = stringOf(names->internWideName(c.text, false));
    EXPECT_EQ(name->hasDecimalValue(), c.carries);
    if (c.carries) {
      EXPECT_EQ(name->decimalValue(), c.value);
    }
  }
  EXPECT_EQ(names->numberNameAtom(12, false), names->internWideName(u"12", false));
  EXPECT_EQ(textOf(names->numberNameAtom(-0.5, false)), u"-0.5");
}

TEST_F(ClassicNameTableTest, IntegerNamesAreCachedAsTheCacheGrows) {
  EXPECT_EQ(table().indexCapacity(), 100);
  const player::NameAtom ninetyNine = names->indexNameAtom(99, false);
  EXPECT_EQ(table().indexCapacity(), 100) << "99 is cached without growth";
  EXPECT_EQ(ninetyNine, names->internWideName(u"99", false));
  names->indexNameAtom(100, false);
  EXPECT_EQ(table().indexCapacity(), 125);
  names->indexNameAtom(125, false);
  EXPECT_EQ(table().indexCapacity(), 156);
  EXPECT_EQ(textOf(names->indexNameAtom(1000, false)), u"1000");
  EXPECT_EQ(table().indexCapacity(), 156) << "too far ahead: not cached, no growth";
  EXPECT_EQ(textOf(names->indexNameAtom(-5, false)), u"-5");
  EXPECT_EQ(names->indexNameAtom(-5, false), names->internWideName(u"-5", false));
  EXPECT_EQ(names->indexNameAtom(7, false), names->internWideName(u"7", false));

  // Near the limit: 999999 still grows the cache, 1000000 never does.
  ClassicNameTable large(gc, 1024, 900000);
  EXPECT_EQ(large.indexName(*names, 1000000, false)->length(), 7);
  EXPECT_EQ(large.indexCapacity(), 900000);
  large.indexName(*names, 999999, false);
  EXPECT_EQ(large.indexCapacity(), 1125000);
}

// Growth comes before the search that would pass four fifths: doubling
// while the table is more than half live.
TEST_F(ClassicNameTableTest, GrowsBeforeFourFifthsFull) {
  ClassicNameTable small(gc, 16);
  std::vector<StringRep16*> held;
  for (int i = 0; i < 12; ++i) held.push_back(small.internUnits(*names, numbered(u"n", i).c_str(), false));
  EXPECT_EQ(small.capacity(), 16u);
  EXPECT_EQ(small.count(), 12u);
  held.push_back(small.internUnits(*names, u"n12", false));
  EXPECT_EQ(small.capacity(), 32u);
  for (int i = 0; i < 13; ++i)
    EXPECT_EQ(small.internUnits(*names, numbered(u"n", i).c_str(), false), held[i]);
  EXPECT_EQ(small.count(), 13u);
}

class CollectedNamesTest : public ClassicNameTableTest {
 protected:
  CollectedNamesTest() { mode = gc::kGCModeIncremental; }
};

// Interns count names in a frame of its own, so none stays in a live frame;
// the first `keep` strings go into kept.
__attribute__((noinline)) void internNames(ClassicPlayerNames& names, const char16_t* stem, int count,
                                           void** kept, int keep) {
  for (int i = 0; i < count; ++i) {
    const player::NameAtom atom = names.internWideName(numbered(stem, i).c_str(), false);
    if (i < keep) kept[i] = stringOf(atom);
  }
  for (int i = 0; i < count; ++i) names.indexNameAtom(1000 + i, false);  // uncached integer names
  names.indexNameAtom(5, false);
}

// Twelve names into the small table, the first two kept.
__attribute__((noinline)) void internSmall(ClassicNameTable& small, ClassicPlayerNames& names, void** kept) {
  for (int i = 0; i < 12; ++i) {
    StringRep16* name = small.internUnits(names, numbered(u"s", i).c_str(), false);
    if (i < 2) kept[i] = name;
  }
}

TEST_F(CollectedNamesTest, UnmarkedNamesLeaveBeforeTheSweep) {
  gc->setStressInterval(0);  // the test counts what one collection drops
  constexpr int kKept = 40;
  void* kept[kKept + 1] = {};
  gc::GCRoot root(gc, kept, sizeof kept);
  internNames(*names, u"kept", kKept, kept, kKept);
  kept[kKept] = stringOf(names->internWideName(u"Upper", false));  // its twin lives through it
  internNames(*names, u"gone", 600, kept, 0);
  const uint32_t before = table().count();
  ASSERT_GE(before, uint32_t(kKept + 2 + 600 + 600));
  gc::test::clobberStack();
  gc->collect(false);

  // A stale word in a register may keep a few; the rest are deleted marks.
  EXPECT_LE(table().count(), uint32_t(kKept + 2 + 8));
  EXPECT_EQ(table().count() + table().deleted(), before) << "dropped entries stay as deleted marks";
  for (int i = 0; i < kKept; ++i) {
    EXPECT_EQ(names->internWideName(numbered(u"kept", i).c_str(), false),
              ScriptAtom::taggedWord(kept[i], kAtomName))
        << "a live name is still found";
  }
  const player::NameAtom upper = names->internWideName(u"Upper", false);
  EXPECT_EQ(stringOf(upper), kept[kKept]);
  EXPECT_EQ(names->internWideName(u"upper", false),
            ScriptAtom::taggedWord(stringOf(upper)->lowerTwin(), kAtomName));

  // Dropped names come back as new strings of their text; the cached "5" too.
  const uint32_t live = table().count();
  EXPECT_EQ(textOf(names->internWideName(u"gone7", false)), u"gone7");
  EXPECT_EQ(textOf(names->indexNameAtom(5, false)), u"5");
  EXPECT_GE(table().count(), live);

  // Deleted marks count toward the growth rule: a table with 2 live names
  // and 10 deleted marks in 16 slots rehashes at the next search, keeping
  // its capacity, and drops the marks.
  ClassicNameTable small(gc, 16);
  void* smallKept[2] = {};
  gc::GCRoot smallRoot(gc, smallKept, sizeof smallKept);
  internSmall(small, *names, smallKept);
  gc::test::clobberStack();
  gc->collect(false);
  EXPECT_EQ(small.count(), 2u);
  EXPECT_EQ(small.deleted(), 10u);
  small.internUnits(*names, u"next", false);
  EXPECT_EQ(small.capacity(), 16u) << "a table less than half live keeps its capacity";
  EXPECT_EQ(small.deleted(), 0u);
  EXPECT_EQ(small.count(), 3u);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(small.internUnits(*names, numbered(u"s", i).c_str(), false), smallKept[i]);
}

}  // namespace
}  // namespace classic::test
