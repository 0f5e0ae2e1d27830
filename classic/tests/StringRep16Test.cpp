// The classic string: appends in place and the first read, the reading
// tables, compares across code pages, substrings and case changes.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic/tests/ClassicFixture.h"
#include "classic/values/StringRep16.h"
#include "player/util/TextConversions.h"
#include "player/util/tests/NewText.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/tests/CoreFixture.h"

namespace classic::test {
namespace {

class StringRep16Test : public test::ClassicTest {
 protected:
  StringRep16* make(const char16_t* units, uint8_t codePage = 0) {
    return ClassicTest::kept.keep(new (gc) StringRep16(units, -1, codePage));
  }
  std::u16string text(StringRep16* s) {
    return std::u16string(s->buffer(), static_cast<size_t>(s->length()));
  }
};

TEST_F(StringRep16Test, AppendsStayOpenUntilTheFirstRead) {
  StringRep16* first = make(u"a");
  StringRep16* cell = first;
  concatStringRep16(player, cell, make(u"b"));
  concatStringRep16(player, cell, make(u"c"));
  EXPECT_EQ(cell->length(), 3);
  EXPECT_FALSE(first->open()) << "a made string is joined from the start";
  EXPECT_TRUE(cell->open());
  EXPECT_FALSE(cell->joined());
  EXPECT_EQ(text(cell), u"abc");
  EXPECT_FALSE(cell->open());
  EXPECT_TRUE(cell->joined());
  // Empty operands add no node.
  StringRep16* single = make(u"x");
  concatStringRep16(player, single, player.emptyString());
  EXPECT_EQ(text(single), u"x");
  StringRep16* empty = player.emptyString();
  concatStringRep16(player, empty, single);
  EXPECT_EQ(empty, single);
}

TEST_F(StringRep16Test, ManyAppendsJoinOnce) {
  StringRep16* cell = player.emptyString();
  std::u16string expected;
  for (int i = 0; i < 100000; ++i) {
    char16_t unit = static_cast<char16_t>('a' + i % 26);
    char16_t one[2] = {unit, 0};
    concatStringRep16(player, cell, make(one));
    expected += unit;
  }
  EXPECT_EQ(cell->length(), 100000);
  EXPECT_EQ(text(cell), expected);
}

TEST_F(StringRep16Test, AppendsAfterAReadOrABranchLeaveEarlierStringsAsTheyRead) {
  // A walk of appends where every step keeps the string it started from and
  // sometimes reads it, appends to it again (a branch) or to itself: each
  // string kept reads as the text it had when it was made, however the
  // buffers were shared and extended after it.
  std::mt19937 random(1403);
  struct Kept {
    StringRep16* string;
    std::u16string expected;
  };
  std::vector<Kept> kept;
  StringRep16* cell = make(u"s");
  std::u16string text16 = u"s";
  for (int step = 0; step < 400; ++step) {
    const uint32_t what = random() % 8;
    if (what == 0 && !kept.empty()) {
      // Branch: go on from an earlier string.
      const Kept& from = kept[random() % kept.size()];
      cell = from.string;
      text16 = from.expected;
    } else if (what == 1) {
      EXPECT_EQ(text(cell), text16) << step;  // a read
    } else if (what == 2) {
      concatStringRep16(player, cell, cell);  // the string after itself
      text16 += text16;
      if (text16.size() > 2000) {
        cell = make(u"t");
        text16 = u"t";
      }
    }
    std::u16string piece(1 + random() % 3, char16_t(u'a' + random() % 26));
    if (random() % 5 == 0) piece = u"\u0634\U0001F600";
    kept.push_back({cell, text16});
    ClassicTest::kept.keep(cell);  // the vector is no memory marking sees
    concatStringRep16(player, cell, make(piece.c_str()));
    text16 += piece;
    EXPECT_EQ(cell->length(), int64_t(text16.size()));
  }
  kept.push_back({cell, text16});
  for (const Kept& k : kept) {
    EXPECT_EQ(k.string->length(), int64_t(k.expected.size()));
    EXPECT_EQ(text(k.string), k.expected);
    EXPECT_EQ(k.string->buffer()[k.string->length()], 0);
  }
  // A buffer handed out by a read stays as it was when the string is
  // appended to again.
  StringRep16* read = make(u"ab");
  concatStringRep16(player, read, make(u"c"));
  const char16_t* units = read->buffer();
  StringRep16* longer = read;
  concatStringRep16(player, longer, make(u"d"));
  EXPECT_EQ(std::u16string(units), u"abc");
  EXPECT_EQ(text(longer), u"abcd");
  EXPECT_EQ(StringRep16::compareWithBuffer(read, u"abc", 0), 0);
  // A string read after a later append wrote past its end takes its own units.
  StringRep16* first = make(u"x");
  concatStringRep16(player, first, make(u"y"));
  StringRep16* second = first;
  concatStringRep16(player, second, make(u"z"));
  EXPECT_TRUE(first->open());
  EXPECT_EQ(text(first), u"xy");
  EXPECT_TRUE(first->joined());
  EXPECT_NE(first->buffer(), second->buffer());
  EXPECT_EQ(text(second), u"xyz");
}

// Scripted runs of appends, each done twice: as written, where appends of
// characters go into the open string's buffer, and with a read of the string
// before every append, which closes it so that every append copies. Every
// string kept on the way reads the same text, length and code page both
// ways, whatever was appended to it or to the strings sharing its buffer
// afterwards. A script is a list of steps: a piece of text is appended; "K"
// keeps the current string; "Bn" goes on from kept string n (a second
// holder appending to it); "An" appends kept string n; "S" appends the
// string to itself; "O" starts over from a code-page string.
TEST_F(StringRep16Test, AppendsInPlaceReadAsCopyingAppendsDo) {
  const std::vector<std::vector<std::u16string>> scripts = {
      // Two holders of one string.
      {u"a", u"b", u"c", u"K", u"d", u"K", u"B0", u"e", u"K", u"B1", u"f"},
      // An older string appended to after a longer one was made.
      {u"a", u"b", u"K", u"c", u"d", u"K", u"B0", u"x", u"K", u"B0", u"y"},
      // Operands that share the left string's buffer.
      {u"a", u"b", u"K", u"c", u"A0", u"K", u"d", u"A1"},
      // The string after itself.
      {u"a", u"b", u"S", u"c", u"K", u"S", u"d", u"B0", u"e"},
      // Pieces and characters mixed.
      {u"ab", u"c", u"de", u"f", u"K", u"gh", u"B0", u"i"},
      // The result keeps the left string's code page.
      {u"O", u"\u00E9", u"b", u"K", u"c", u"B0", u"\u0634"},
      // Past the room of the first buffers.
      {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k", u"l", u"m", u"n", u"K", u"o", u"p",
       u"B0", u"q"},
  };

  struct Kept {
    StringRep16* string;
    std::u16string expected;
    uint8_t codePage;
  };
  for (size_t n = 0; n < scripts.size(); ++n) {
    for (bool readFirst : {false, true}) {
      std::vector<Kept> kept;
      StringRep16* cell = make(u"s");
      std::u16string expected = u"s";
      auto append = [&](StringRep16* other, const std::u16string& added) {
        if (readFirst) (void)cell->buffer();
        concatStringRep16(player, cell, other);
        expected += added;
      };
      for (const std::u16string& step : scripts[n]) {
        if (step == u"K") {
          kept.push_back({cell, expected, cell->codePage()});
        } else if (step[0] == u'B') {
          const Kept& from = kept[size_t(step[1] - u'0')];
          cell = from.string;
          expected = from.expected;
        } else if (step[0] == u'A') {
          const Kept& other = kept[size_t(step[1] - u'0')];
          append(other.string, other.expected);
        } else if (step == u"S") {
          append(cell, expected);
        } else if (step == u"O") {
          cell = make(u"o", 1);
          expected = u"o";
        } else {
          append(make(step.c_str()), step);
        }
      }
      kept.push_back({cell, expected, cell->codePage()});
      for (size_t k = kept.size(); k-- > 0;) {
        const Kept& one = kept[k];
        EXPECT_EQ(one.string->length(), int64_t(one.expected.size())) << n << " " << readFirst << " " << k;
        EXPECT_EQ(text(one.string), one.expected) << n << " " << readFirst << " " << k;
        EXPECT_EQ(one.string->codePage(), one.codePage);
        EXPECT_EQ(one.string->buffer()[one.string->length()], 0);
      }
    }
  }
}

TEST_F(StringRep16Test, ReadingTables) {
  StringRep16* abc = make(u"abc");
  StringRep16* old = make(u"abc", 1);
  EXPECT_TRUE(std::isnan(abc->charCodeAt(5)));
  EXPECT_EQ(old->charCodeAt(5), 0);
  EXPECT_TRUE(std::isnan(abc->charCodeAt(-1)));
  EXPECT_EQ(abc->charCodeAt(1), 'b');

  EXPECT_EQ(make(u"a:b")->findSeparator(':', 0), 1);
  EXPECT_EQ(make(u"ab:")->findSeparator(':', 0), -1);
  EXPECT_EQ(make(u"ab")->findSeparator(':', 0), -1);
  EXPECT_TRUE(make(u"ab")->startsWithText("abc"));
  EXPECT_FALSE(make(u"ab")->startsWithText("ax"));
  EXPECT_FALSE(make(u"\u00E9")->startsWithText("\xE9"));
  EXPECT_EQ(player::test::adoptNewText(make(u"h\u00E9")->toUtf8Copy()), "h\xC3\xA9");
  EXPECT_EQ(player.emptyString()->toUtf8Copy(), nullptr);
}

TEST_F(StringRep16Test, CompareTable) {
  StringRep16* empty = player.emptyString();
  StringRep16* a = make(u"a");
  struct Case {
    StringRep16* x;
    StringRep16* y;
    int64_t result;
  } cases[] = {
      {empty, a, 1},
      {a, empty, -1},
      {a, nullptr, 1},
      {a, a, 0},
      {make(u"\u00E9", 1), make(u"\u00E9", 0), 1},  // code pages differ above ASCII
      {make(u"abc", 1), make(u"abc", 0), 0},        // ASCII is the same in both
      {make(u"ab"), make(u"ac"), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(StringRep16::compare(c.x, c.y), c.result);
}

TEST_F(StringRep16Test, SubstringsAndConstruction) {
  StringRep16* five = make(u"abcde");
  EXPECT_EQ(text(five->substring(player, 1, -1)), u"bcde");
  EXPECT_EQ(five->substring(player, 2, 2), player.emptyString());
  EXPECT_EQ(five->substring(player, 5, -1), player.emptyString());
  EXPECT_EQ(text(five->substring(player, 1, 3)), u"bc");
  EXPECT_EQ(five->substring(player, 1, 3)->codePage(), 0);
  EXPECT_EQ(text(new (gc) StringRep16(u"abcdef", 3, 0)), u"abc");

  EXPECT_EQ(newStringRep16(player, nullptr, 8), player.emptyString());
  EXPECT_EQ(newStringRep16(player, "", 5), player.emptyString());
  StringRep16* decoded = newStringRep16(player, "h\xC3\xA9", 6);
  EXPECT_EQ(text(decoded), u"h\u00E9");
  EXPECT_EQ(decoded->codePage(), 0);
  StringRep16* packed = newStringRep16(player, "h\xE9", 5);
  EXPECT_EQ(text(packed), u"h\u00E9");
  EXPECT_EQ(packed->codePage(), 1);
  EXPECT_EQ(text(newStringRep16(player, "ab\xE2\x82", 8)), u"ab");  // the cut sequence's 0 is dropped
  std::string longText(1000, 'x');
  EXPECT_EQ(newStringRep16(player, longText.c_str(), 8)->length(), 1000);
  EXPECT_EQ(newStringRep16FromWide(player, u"abc", 2, 5)->codePage(), 1);
}

TEST_F(StringRep16Test, SubstringEqualsTable) {
  StringRep16* empty = player.emptyString();
  StringRep16* five = make(u"abcde");
  StringRep16* accented = make(u"a\u00E9b");
  struct Case {
    StringRep16* string;
    int64_t start, end;
    StringRep16* other;
    bool equal;
  } cases[] = {
      {five, 1, 3, make(u"bc"), true},
      {five, 1, -1, make(u"bcde"), true},
      {five, 1, 3, make(u"bd"), false},
      {five, 1, 3, make(u"bcd"), false},  // lengths differ
      {five, 2, 2, empty, true},          // empty ranges equal only the empty string
      {five, 2, 2, make(u"c"), false},
      {five, 5, -1, empty, true},
      {five, 7, 9, make(u"x"), false},
      {empty, 0, -1, empty, true},
      {five, 0, 2, make(u"ab", 1), true},           // ASCII across code pages
      {accented, 1, 2, make(u"\u00E9", 1), false},  // code pages differ above ASCII
      {make(u"a\u00E9b", 1), 1, 2, make(u"\u00E9", 1), true},
      {accented, 1, 2, make(u"\u00E9"), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.string->substringEquals(c.start, c.end, c.other), c.equal)
        << std::string(c.string->length() ? "" : "empty ") << c.start << ".." << c.end;
}

TEST_F(StringRep16Test, CompareWithBufferTable) {
  StringRep16* empty = player.emptyString();
  StringRep16* abc = make(u"abc");
  StringRep16* accented = make(u"\u00E9");
  struct Case {
    StringRep16* string;
    const char16_t* units;
    uint8_t codePage;
    int64_t result;
  } cases[] = {
      {abc, abc->buffer(), 0, 0},  // the string's own units
      {abc, nullptr, 0, -1},       {empty, u"a", 0, 1}, {empty, u"", 0, 0},
      {abc, u"", 0, -1},           {abc, u"abc", 0, 0}, {abc, u"abd", 0, -1},
      {abc, u"ab", 0, 'c'},        {abc, u"abc", 1, 0},  // ASCII across code pages
      {accented, u"\u00E9", 1, 1},                       // code pages differ above ASCII
      {accented, u"\u00E9", 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StringRep16::compareWithBuffer(c.string, c.units, c.codePage), c.result) << c.result;
}

TEST_F(StringRep16Test, CaseChangesMakeNewStringsThroughTheMachinesMapping) {
  const struct {
    const char16_t* text;
    const char16_t* lower;
    const char16_t* upper;
  } cases[] = {
      {u"Abc-Z", u"abc-z", u"ABC-Z"},
      {u"\u00C9t\u00E9", u"\u00E9t\u00E9", u"\u00C9T\u00C9"},     // Latin-1 beyond ASCII
      {u"x\u0391\u03B2Q", u"x\u03B1\u03B2q", u"X\u0391\u0392Q"},  // Greek, then ASCII after it
  };
  for (const auto& c : cases) {
    StringRep16* s = make(c.text, 3);
    StringRep16* lower = s->toLowerCase(player);
    EXPECT_NE(lower, s);
    EXPECT_EQ(text(lower), c.lower);
    EXPECT_EQ(lower->codePage(), 3);
    EXPECT_EQ(text(s->toUpperCase(player)), c.upper);
  }
  StringRep16* empty = make(u"");
  EXPECT_EQ(empty->toLowerCase(player), empty);

  std::u16string units = u"\u0391bC";
  wideToLower(units.data());
  EXPECT_EQ(units, u"\u03B1bc");
  wideToUpper(units.data());
  EXPECT_EQ(units, u"\u0391BC");
  EXPECT_EQ(wideCompareNoCase(u"\u0391bc", u"\u03B1BC", 3), 0);
  EXPECT_LT(wideCompareNoCase(u"abc", u"ABD", 3), 0);
  EXPECT_EQ(wideCompareNoCase(u"ab\0x", u"AB\0y", 4), 0) << "stops after a 0 unit";
}

// Interning gives one name for each text, and each name its lower-case twin:
// itself when already lower case and ASCII, else the interned lower-case
// copy, whose twin is itself.
TEST_F(StringRep16Test, InternedNamesGetTheirLowerCaseTwins) {
  auto intern = [&](const char16_t* units) {
    ScriptAtom atom;
    player.internStringRep16(atom, make(units));
    EXPECT_EQ(atom.kind(), kAtomName);
    return ClassicTest::kept.keep(static_cast<StringRep16*>(atom.untaggedPointer()));
  };
  const struct {
    const char16_t* name;
    const char16_t* twin;  // null: the name itself
  } cases[] = {
      {u"foo_1", nullptr},
      {u"", nullptr},
      {u"Foo", u"foo"},
      {u"FOO", u"foo"},
      {u"\u00E9t\u00E9", u"\u00E9t\u00E9"},  // beyond ASCII: the scan stops
      {u"\u00C9T\u00C9", u"\u00E9t\u00E9"},
  };
  for (const auto& c : cases) {
    StringRep16* name = intern(c.name);
    EXPECT_EQ(intern(c.name), name) << "one name for each text";
    StringRep16* twin = name->lowerTwin();
    ASSERT_NE(twin, nullptr);
    if (!c.twin) {
      EXPECT_EQ(twin, name);
      continue;
    }
    EXPECT_EQ(text(twin), c.twin);
    EXPECT_EQ(twin->lowerTwin(), twin);
    EXPECT_EQ(intern(c.twin), twin) << "the twin is the interned lower-case name";
  }
  EXPECT_EQ(intern(u"foo"), intern(u"Foo")->lowerTwin()) << "a name interned first serves as twin";

  // Growth keeps every name and its twin.
  std::vector<StringRep16*> names;
  for (int i = 0; i < 200; ++i)
    names.push_back(
        intern((u"N" + std::u16string(1, char16_t(u'0' + i % 10)) + std::u16string(size_t(i / 10 + 1), u'x'))
                   .c_str()));
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(names[size_t(i)], player.names->find(names[size_t(i)]));
    EXPECT_EQ(text(names[size_t(i)]->lowerTwin())[0], u'n');
  }
}

TEST_F(StringRep16Test, WideTextBufferTakesJoinedStrings) {
  StringRep16* cell = make(u"ab");
  concatStringRep16(player, cell, make(u"cd"));
  WideTextBuffer buffer(2);
  buffer.appendUnit('<');
  appendString(buffer, cell);
  appendString(buffer, player.emptyString());
  EXPECT_EQ(std::u16string(buffer.units(), static_cast<size_t>(buffer.count())), u"<abcd");
  EXPECT_GT(buffer.capacity(), buffer.count());
  EXPECT_EQ(buffer.units()[buffer.count()], 0);
}

// Strings of the virtual machine, 8-bit and 16-bit, become UTF-16 classic strings.
class VmStringTest : public velmora::test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    player.attach(gc);
  }
  test::TestPlayer player;
};

TEST_F(VmStringTest, NewStringRep16FromString) {
  struct Case {
    velmora::String* string;
    std::u16string expected;
  } cases[] = {
      {own("plain"), u"plain"},
      {own16(u"caf\u00E9 \u20AC"), u"caf\u00E9 \u20AC"},
      {own("caf\xE9"), u"caf\u00E9"},  // 8-bit strings hold Latin-1
  };
  for (const Case& c : cases) {
    StringRep16* rep = newStringRep16FromString(player, c.string);
    EXPECT_EQ(std::u16string(rep->buffer(), static_cast<size_t>(rep->length())), c.expected);
    EXPECT_EQ(rep->codePage(), 0);
  }
  EXPECT_EQ(newStringRep16FromString(player, own("")), player.empty);
  EXPECT_EQ(newStringRep16FromString(player, nullptr), player.empty);
}

// Back to the machine: the units copied, an open string read, the empty
// one and null giving the machine's empty string.
TEST_F(VmStringTest, NewStringFromRep16CopiesTheUnits) {
  auto units = [](velmora::String* s) {
    velmora::Utf16StringCopy copy(s);
    return std::u16string(copy.c_str(), copy.length());
  };
  StringRep16* appended = new (gc) StringRep16(u"caf\u00E9", -1, 0);
  concatStringRep16(player, appended, new (gc) StringRep16(u" \u20AC", -1, 0));
  ASSERT_TRUE(appended->open()) << "not read before";
  const struct {
    StringRep16* text;
    std::u16string expected;
  } cases[] = {
      {new (gc) StringRep16(u"plain", -1, 0), u"plain"},
      {new (gc) StringRep16(u"\xD800x", -1, 0), u"\xD800x"},  // a lone surrogate stays a unit
      {appended, u"caf\u00E9 \u20AC"},
      {player.emptyString(), u""},
  };
  for (const auto& c : cases) {
    velmora::String* made = newStringFromRep16(core, c.text);
    EXPECT_EQ(units(made), c.expected);
  }
  EXPECT_EQ(newStringFromRep16(core, nullptr), core->emptyString());
  EXPECT_EQ(newStringFromRep16(core, player.emptyString()), core->emptyString());
}

}  // namespace
}  // namespace classic::test
