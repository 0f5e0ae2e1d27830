// String: creation from UTF-8, UTF-16 and Latin-1 (the decoding table, the
// core's cached strings, the buffer kinds), appending into spare room and
// the ownership check, substrings, the array-index and integer tests,
// comparison, detaching, searches, the hash, the pure-ASCII marks of
// strings sharing a buffer, the text copies and the too-large aborts.
#include "vm/core/strings/String.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "base/UnicodeUtils.h"
#include "base/tests/ExternalTool.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/heap/GCHeap.h"
#include "vm/core/strings/CollectedBlock.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::test {
namespace {

using base::test::runToolLines;
using base::test::splitFields;

using StringTest = CoreTest;

// A fresh string whose buffer lends no room (static text).
String* fixed(AvmCore* core, const char* text) { return newConstantString(core, text, kWidth8, true); }

// The strict flag comes before the width here but last in newStringFromUtf8, so the arguments are
// reordered. With staticAllowed, an all-ASCII text may point into the vector itself, so a
// temporary vector must not be combined with that flag unless its bytes force a copy.
String* fromUtf8(AvmCore* core, const std::vector<uint8_t>& bytes, bool strict, int32_t width = kWidthAuto,
                 bool staticAllowed = false) {
  return newStringFromUtf8(core, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, width,
                           staticAllowed, strict);
}

// ---- creation ----

struct Utf8Case {
  const char* name;
  std::vector<uint8_t> bytes;
  std::optional<std::u16string> strict;  // nullopt: refused
  // Lenient decoding refuses none of the table's inputs. A byte that starts no acceptable sequence
  // becomes one unit of its own value, and decoding goes on with the next byte.
  std::optional<std::u16string> lenient;
};

TEST_F(StringTest, Utf8DecodingTable) {
  // The last row decodes instead of falling back byte by byte: the low bits of 0xFB are 3, and 3
  // << 18 plus three continuation bytes of 0x3F gives 0xFFFFF, which becomes a surrogate pair. The
  // truncated row keeps its two leftover bytes as the units 0xE2 and 0x82.
  const Utf8Case cases[] = {
      {"Ascii", {0x61, 0x62}, u"ab", u"ab"},
      {"TwoBytesLatin1", {0xC3, 0xA9}, u"\u00E9", u"\u00E9"},
      {"TwoBytesWide", {0xDF, 0xBF}, u"\u07FF", u"\u07FF"},
      {"ThreeBytes", {0xE2, 0x82, 0xAC}, u"\u20AC", u"\u20AC"},
      {"FourBytesPair", {0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600", u"\U0001F600"},
      {"HighestCodePoint", {0xF4, 0x8F, 0xBF, 0xBF}, u"\U0010FFFF", u"\U0010FFFF"},
      {"EncodedSurrogateAccepted", {0xED, 0xA0, 0x80}, std::u16string{0xD800}, std::u16string{0xD800}},
      {"Mixed", {0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}, u"a\u00E9\u20AC", u"a\u00E9\u20AC"},
      {"LoneFF", {0xFF}, std::nullopt, u"\u00FF"},
      {"OverLongTwo", {0xC0, 0x80}, std::nullopt, u"\u00C0\u0080"},
      {"OverLongThree", {0xE0, 0x80, 0xAF}, std::nullopt, u"\u00E0\u0080\u00AF"},
      {"OverLongFour", {0xF0, 0x8F, 0xBF, 0xBF}, std::nullopt, u"\u00F0\u008F\u00BF\u00BF"},
      {"AboveUnicode", {0xF4, 0x90, 0x80, 0x80}, std::nullopt, u"\u00F4\u0090\u0080\u0080"},
      {"Truncated", {0x61, 0xE2, 0x82}, std::nullopt, u"a\u00E2\u0082"},
      {"StrayContinuation", {0x80, 0x41}, std::nullopt, u"\u0080A"},
      // Outside strict mode a lead 0xF8-0xFF is a four-byte lead by its low 3 bits.
      {"LeadFBLenient", {0xFB, 0xBF, 0xBF, 0xBF}, std::nullopt, u"\U000FFFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool strict : {true, false}) {
      const auto& expected = strict ? c.strict : c.lenient;
      String* s = fromUtf8(core, c.bytes, strict);
      // A refusal is a null string, so the pointer must be checked before any use. The loop then
      // moves on to the lenient round of the same bytes.
      ASSERT_EQ(s != nullptr, expected.has_value()) << "strict " << strict;
      if (!s) continue;
      EXPECT_EQ(unitsOf(s), *expected);
      // Automatic width depends on the decoded units, not on the byte count: C3 A9 decodes to 0xE9
      // and stays 8-bit, while DF BF decodes to 0x7FF and needs 16 bits.
      bool needs16 = false;
      for (char16_t u : *expected) needs16 |= u >= 256;
      EXPECT_EQ(s->is8Bit(), !needs16);
      // The converter agrees with the string's decoding.
      const auto count = static_cast<int32_t>(c.bytes.size());
      std::u16string units(expected->size(), u'\0');
      // With a null destination the converter only counts, and the second call writes into a
      // buffer of exactly that many units. Both calls must use the same strict flag, or the count
      // would not fit the written text.
      EXPECT_EQ(base::utf8ToUtf16(c.bytes.data(), count, nullptr, 0, strict),
                static_cast<int32_t>(units.size()));
      EXPECT_EQ(
          base::utf8ToUtf16(c.bytes.data(), count, units.data(), static_cast<int32_t>(units.size()), strict),
          static_cast<int32_t>(units.size()));
      EXPECT_EQ(units, *expected);
    }
    // A refusal is reported as a negative count, which keeps it apart from 0, the valid count of
    // an empty input.
    EXPECT_EQ(base::utf8ToUtf16(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), nullptr, 0, true) < 0,
              !c.strict.has_value());
  }
}

TEST_F(StringTest, CreationReturnsTheCoresCachedStrings) {
  // These checks compare pointers, not texts: every path that makes an empty text or a single unit
  // below 128 must hand out the core's one shared string.
  EXPECT_EQ(fromUtf8(core, {0x41}, true), core->cachedChar('A'));
  EXPECT_EQ(fromUtf8(core, {}, true), core->emptyString());
  // A default string_view has a null data pointer, so creation must go by the length of 0 and not
  // read through the pointer.
  EXPECT_EQ(newStringFromUtf8(core, std::string_view()), core->emptyString());
  EXPECT_EQ(newConstantString(core, "z"), core->cachedChar('z'));
  EXPECT_EQ(newConstantString(core, ""), core->emptyString());
  // The array has no terminating zero, so the view is given its length explicitly.
  const char16_t a[] = {0x61};
  EXPECT_EQ(String::createUtf16(core, {a, 1}), core->cachedChar('a'));
  EXPECT_TRUE(core->nullString()->equalsLatin1("null"));
  // Units of 128 and above are not cached.
  EXPECT_NE(fromUtf8(core, {0xC3, 0xA9}, true), fromUtf8(core, {0xC3, 0xA9}, true));
}

TEST_F(StringTest, BufferKindsOfCreation) {
  static const char kText[] = "static text";
  String* shared = newConstantString(core, kText, kWidth8, true);
  EXPECT_TRUE(shared->isStatic());
  // A static string reads the caller's bytes in place, so they must live at least as long as the
  // string is used; a static array meets that.
  EXPECT_EQ(shared->chars(), kText);
  // The mark means "known to be ASCII". Its absence says nothing about the text, which here is in
  // fact all ASCII but has not been examined.
  EXPECT_FALSE(shared->isPureAscii());

  String* copied = newConstantString(core, kText, kWidth8, false);
  EXPECT_TRUE(copied->isOwn());
  EXPECT_NE(copied->chars(), kText);
  EXPECT_TRUE(copied->equalsLatin1(kText));

  // The letter x is no hex digit, so the escape ends after E9 and the text has two units. Each
  // Latin-1 byte becomes one 16-bit unit of the same value.
  String* widened = newConstantString(core, "\xE9x", kWidth16);
  EXPECT_FALSE(widened->is8Bit());
  EXPECT_EQ(unitsOf(widened), u"\u00E9x");

  // All-ASCII UTF-8 with static allowed points at the caller's bytes.
  static const uint8_t kAscii[] = {'a', 'b', 'c'};
  String* ascii = newStringFromUtf8(core, {reinterpret_cast<const char*>(kAscii), 3}, kWidthAuto, true);
  EXPECT_TRUE(ascii->isStatic());
  EXPECT_TRUE(ascii->isPureAscii());
  EXPECT_EQ(ascii->chars(), kAscii);
  // Permission to share does not force sharing. The two UTF-8 bytes decode to the single unit
  // 0xE9, so the caller's bytes cannot serve as the string's units and a buffer of its own is
  // made.
  EXPECT_TRUE(fromUtf8(core, {0xC3, 0xA9}, true, kWidthAuto, true)->isOwn());

  // Width requests.
  EXPECT_EQ(fromUtf8(core, {0xE2, 0x82, 0xAC}, true, kWidth8), nullptr);
  EXPECT_FALSE(fromUtf8(core, {0x61, 0x62}, true, kWidth16)->is8Bit());
}

TEST_F(StringTest, CreateUtf16Table) {
  const char16_t loneHigh[] = {0xD800, 0x0041};
  // The last argument is the strict flag. 0xD800 must be followed by a low surrogate, and 0x0041
  // is none, so strict creation returns null; the same units are kept unchanged when the flag is
  // off.
  EXPECT_EQ(String::createUtf16(core, {loneHigh, 2}, kWidthAuto, false, true), nullptr);
  String* kept = String::createUtf16(core, {loneHigh, 2}, kWidthAuto, false, false);
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(kept->is8Bit());
  EXPECT_EQ(unitsOf(kept), std::u16string(loneHigh, 2));
  // A high surrogate as the very last unit is refused too, which has to be decided from the length
  // and not from a unit beyond the end.
  const char16_t trailingHigh[] = {0x0041, 0xDBFF};
  EXPECT_EQ(String::createUtf16(core, {trailingHigh, 2}, kWidthAuto, false, true), nullptr);
  // This array is passed without a length, so its end is found by the terminating zero.
  const char16_t pair[] = {0xD83D, 0xDE00, 0};
  EXPECT_NE(String::createUtf16(core, pair, kWidthAuto, false, true), nullptr);

  const char16_t latin1[] = {0x41, 0xE9, 0};
  String* narrow = String::createUtf16(core, latin1);
  EXPECT_TRUE(narrow->is8Bit());
  EXPECT_FALSE(narrow->isPureAscii());
  EXPECT_EQ(unitsOf(narrow), u"A\u00E9");
  const char16_t ascii[] = {0x41, 0x42, 0};
  EXPECT_TRUE(String::createUtf16(core, ascii)->isPureAscii());

  const char16_t euro[] = {0x20AC, 0};
  EXPECT_EQ(String::createUtf16(core, euro, kWidth8), nullptr);
  // The third argument to createUtf16 after the text allows sharing. A 16-bit source can be used
  // in place because its units already have the width that the string needs.
  String* shared = String::createUtf16(core, euro, kWidthAuto, true);
  EXPECT_TRUE(shared->isStatic());
  EXPECT_EQ(shared->chars(), euro);
}

// ---- appending ----

TEST_F(StringTest, AChainOfAppendsFillsTheSpareRoom) {
  // "hello" and "a" make 6 units in a buffer with room for at least 32, so 26 or more stay spare.
  // The static left operand is never written to.
  String* first = String::appendChars(fixed(core, "hello"), "a", 1, kWidth8);
  ASSERT_TRUE(first->isOwn()) << "a copy with room (32 units)";
  const uint32_t spare = first->spare();
  EXPECT_GE(spare, 32u - 6u);
  String* second = String::appendChars(first, "b", 1, kWidth8);
  ASSERT_TRUE(second->isDependent());
  EXPECT_EQ(second->master(), first);
  String* third = String::appendChars(second, "cd", 2, kWidth8);
  EXPECT_EQ(third->master(), first) << "the chain stays on the first buffer";
  // "b" and "cd" together took 3 units of the room. The owner's spare count falls although its own
  // text stays at 6 units, because the count belongs to the shared buffer.
  EXPECT_EQ(first->spare(), spare - 3);
  EXPECT_TRUE(first->equalsLatin1("helloa"));
  EXPECT_TRUE(second->equalsLatin1("helloab"));
  EXPECT_TRUE(third->equalsLatin1("helloabcd"));
  // A fresh copy lends the rounding of its block: 5 units in an 8-byte block.
  String* copy = own("hello");
  EXPECT_EQ(copy->spare(), 3u);
  // The new 6-unit text fits the 8-byte block, so the appended string depends on copy, which
  // becomes a master without changing its own text.
  EXPECT_EQ(String::appendChars(copy, "!", 1, kWidth8)->master(), copy);
}

TEST_F(StringTest, ASecondAppendToTheSameStringCopies) {
  String* s = String::appendChars(fixed(core, "x"), "y", 1, kWidth8);
  // s ends at unit 2, which is also the used end of its buffer, so "b" goes in place and moves
  // that end to 3. The next append finds s ending at 2 and not 3, and must copy.
  String* b = String::appendChars(s, "b", 1, kWidth8);
  String* c = String::appendChars(s, "c", 1, kWidth8);
  EXPECT_EQ(b->master(), s);
  EXPECT_TRUE(c->isOwn()) << "s no longer ends where its buffer's used units end";
  EXPECT_TRUE(s->equalsLatin1("xy"));
  EXPECT_TRUE(b->equalsLatin1("xyb"));
  EXPECT_TRUE(c->equalsLatin1("xyc"));
}

// Two strings ending at the same place of one buffer: only one of them may
// take the room after it, or the other's text would change.
TEST_F(StringTest, OwnershipCheckKeepsTwoStringsFromTheSameSpareRoom) {
  String* owner = String::appendChars(fixed(core, "abc"), "d", 1, kWidth8);  // own, with room
  String* tail = owner->substring(1, 4);                                     // "bcd", ends at the end
  // The room goes to whichever string asks first, owner or dependent. Both end at unit 4; after
  // the "X" the used end is 5, so neither of them can extend in place any more.
  String* viaTail = String::appendChars(tail, "X", 1, kWidth8);
  EXPECT_EQ(viaTail->master(), owner);
  String* viaOwner = String::appendChars(owner, "Y", 1, kWidth8);
  EXPECT_TRUE(viaOwner->isOwn());
  String* viaTailAgain = String::appendChars(tail, "Z", 1, kWidth8);
  EXPECT_TRUE(viaTailAgain->isOwn());
  String* inner = owner->substring(0, 2);  // ends before the used end
  EXPECT_TRUE(String::appendChars(inner, "W", 1, kWidth8)->isOwn());
  // The texts are compared only after all the appends, since a wrong write into shared room would
  // show up in a string made earlier.
  EXPECT_TRUE(viaTail->equalsLatin1("bcdX"));
  EXPECT_TRUE(viaOwner->equalsLatin1("abcdY"));
  EXPECT_TRUE(viaTailAgain->equalsLatin1("bcdZ"));
  EXPECT_TRUE(owner->equalsLatin1("abcd"));
}

TEST_F(StringTest, AppendWidths) {
  const char16_t euro[] = {0x20AC};
  String* narrowOwner = String::appendChars(fixed(core, "ab"), "c", 1, kWidth8);
  String* widened = String::appendChars(narrowOwner, euro, 1, kWidth16);
  EXPECT_TRUE(widened->isOwn()) << "an 8-bit buffer cannot take a 16-bit unit";
  EXPECT_FALSE(widened->is8Bit());
  EXPECT_EQ(unitsOf(widened), u"abc\u20AC");
  String* inPlace = String::appendChars(widened, "\xE9", 1, kWidth8);
  EXPECT_EQ(inPlace->master(), widened) << "8-bit units widen into a 16-bit buffer";
  EXPECT_EQ(unitsOf(inPlace), u"abc\u20AC\u00E9");
  String* fromStatic = String::appendChars(fixed(core, "st"), "x", 1, kWidth8);
  EXPECT_TRUE(fromStatic->isOwn()) << "a static buffer lends no room";
  EXPECT_FALSE(fromStatic->isPureAscii());
}

TEST_F(StringTest, AppendCapacityRule) {
  // Small results get a capacity of 32 units, the text included: 2 used and 30 spare.
  String* small = String::appendChars(fixed(core, "a"), "b", 1, kWidth8);
  EXPECT_EQ(small->length() + small->spare(), 32u);
  const std::string text(100, 'q');
  // The 101 units of the result ask for twice their number, 202. Units are one byte wide here, so
  // the capacity can be compared directly with the block size in bytes.
  String* doubled = String::appendChars(fixed(core, text.c_str()), "r", 1, kWidth8);
  EXPECT_EQ(doubled->length() + doubled->spare(), collectedBlockSize(doubled->chars()))
      << "the block's rounding is spare room too";
  EXPECT_GE(doubled->length() + doubled->spare(), 202u);
}

// A buffer whose spare room the heap refuses is asked for again with at
// most 16384 bytes of room.
TEST_F(StringTest, ARefusedBufferIsRetriedWithLessRoom) {
  // The soft limit is set just above what the heap already holds, so the 4 << 20 units of extra
  // room asked for below are refused. Without a hard limit the refusal leads to the retry.
  gc::heapSetLimits(heap, heap->numAlloc + 64, gc::kNoHardLimit);
  for (const int32_t width : {kWidth8, kWidth16}) {
    const void* chars = width == kWidth8 ? static_cast<const void*>("abc") : u"abc";
    String* s = String::createDynamic(gc, chars, 3, width, false, 4 << 20);
    // Shifting by the width turns bytes into units: 16384 bytes of room are 16384 units of 8 bits
    // or 8192 of 16 bits. The upper bound leaves space for the rounding of the block.
    EXPECT_GE(s->spare(), uint32_t(16384 >> width)) << width;
    EXPECT_LT(s->spare(), uint32_t(16384 >> width) + 4096) << width;
  }
  // The checks in the loop are EXPECTs, so a failed one still reaches this line and the configured
  // limits are back before the fixture is torn down.
  gc::heapSetLimits(heap, config.softLimitBlocks, config.hardLimitBlocks);
}

TEST_F(StringTest, ConcatRules) {
  String* a = own("ab");
  String* empty = core->emptyString();
  // When one side adds nothing, the other operand itself comes back, so callers must not assume
  // that concatenation yields a new object.
  EXPECT_EQ(String::concat(a, nullptr), a);
  EXPECT_EQ(String::concat(a, empty), a);
  EXPECT_EQ(String::concatStrings(nullptr, a), a);
  EXPECT_EQ(String::concatStrings(empty, a), a);
  // newConstantString already returns the cached string for a one-unit text, and the empty left
  // side hands that same object on.
  EXPECT_EQ(String::concat(empty, newConstantString(core, "q")), core->cachedChar('q'));
  EXPECT_TRUE(String::concat(a, own("cd"))->equalsLatin1("abcd"));
  EXPECT_EQ(String::appendChars(a, "x", 0, kWidth8), a);
}

// A reap without the stack scan frees every object that no count keeps:
// dependent strings must count their master, the core its constants.
// A collection at every allocation: a string that only the running call
// refers to (a temporary) must live until the call has read its units.
class StressedStringTest : public CoreTest {
 protected:
  // Test constructors run before SetUp, so the collector mode is already chosen when the base
  // set-up runs. The stress interval is set on the collector afterwards.
  StressedStringTest() { mode = gc::kGCModeFull; }
  void SetUp() override {
    CoreTest::SetUp();
    gc->setStressInterval(1);
  }
};

TEST_F(StressedStringTest, CopiesAndConcatenationReadTemporariesBeforeTheyAreReaped) {
  const std::string latin1 = "caf\xE9 au lait";
  EXPECT_EQ(std::string(Utf8StringCopy(core->newStringFromLatin1(latin1)).c_str()), "caf\xC3\xA9 au lait");
  EXPECT_EQ(std::string(Utf8StringCopy(own16(u"\u20AC and more")).c_str()), "\xE2\x82\xAC and more");
  EXPECT_EQ(std::u16string(Utf16StringCopy(own("sixteen bits")).c_str()), u"sixteen bits");
  // A static left string lends no room: the result is a new allocation.
  String* joined = String::concat(fixed(core, "left half, "), own("right half"));
  EXPECT_EQ(unitsOf(joined), u"left half, right half");
}

TEST_F(StringTest, CountedReferencesKeepMastersAndConstantsThroughAReap) {
  String* master = String::appendChars(fixed(core, "master text"), "!", 1, kWidth8);
  String* sub = master->substring(1, 6);
  String* appended = String::appendChars(master, "?", 1, kWidth8);
  ASSERT_EQ(appended->master(), master);
  // Without these counts nothing would keep sub and appended either, since the reap does not look
  // at the stack. The master gets no count from the test, so it can only live through the two
  // strings that depend on it.
  gc::rcIncrement(sub);  // the test's own counted references
  gc::rcIncrement(appended);
  master = nullptr;
  gc->zctReap(false);
  EXPECT_TRUE(sub->equalsLatin1("aster"));
  EXPECT_TRUE(appended->equalsLatin1("master text!?"));
  EXPECT_EQ(sub->master(), appended->master());
  EXPECT_NE(sub->master()->countWord(), 0u) << "the master was not destroyed";
  EXPECT_TRUE(core->cachedChar('a')->equalsLatin1("a"));
  EXPECT_TRUE(core->nullString()->equalsLatin1("null"));
  EXPECT_EQ(core->emptyString()->length(), 0);
  // Each increment is paired with a decrement after the last use. From here on the strings may be
  // reaped, so they must not be read again.
  gc::rcDecrement(sub);
  gc::rcDecrement(appended);
}

// ---- substrings ----

TEST_F(StringTest, SubstringsPointAtTheFirstMaster) {
  String* s = own("abcdefghij");
  // A range that covers the whole text returns the string itself, an empty or reversed one the
  // core's empty string, and a single ASCII unit the cached character. Only the remaining ranges
  // make a dependent string.
  EXPECT_EQ(s->substring(0, 10), s);
  EXPECT_EQ(s->substring(-5, 99), s) << "both ends clamp";
  EXPECT_EQ(s->substring(4, 4), core->emptyString());
  EXPECT_EQ(s->substring(7, 3), core->emptyString());
  EXPECT_EQ(s->substring(2, 3), core->cachedChar('c'));
  String* mid = s->substring(2, 9);
  ASSERT_TRUE(mid->isDependent());
  // mid covers units 2 to 8, so its range [1, 5) starts at unit 2 + 1 = 3 of s. The new string
  // points there directly, which keeps chains of masters one step long.
  String* inner = mid->substring(1, 5);
  EXPECT_EQ(inner->master(), s) << "never a dependent master";
  EXPECT_TRUE(inner->equalsLatin1("defg"));
  EXPECT_EQ(inner->chars(), s->chars8() + 3);
  const char16_t wide[] = {0x100, 0x101, 0x102, 0x103};
  String* w = own16(std::u16string(wide, 4));
  // The first cut holds 0x101 and 0x102, the second only 0x102. Offsets count units and not bytes,
  // which matters in a 16-bit buffer.
  EXPECT_EQ(unitsOf(w->substring(1, 3)->substring(1, 2)), u"\u0102");
}

TEST_F(StringTest, SubstrCounts) {
  struct Case {
    int32_t start, count;
    const char* expected;
  };
  // The start is clamped before the count is added: with start -3 and count 2 the range is [0, 2),
  // "ab". Start 0 and count -3 give the end -3, which plus the length 6 is 3, so "abc". Start 4
  // with INT_MAX would overflow 32 bits when added, yet must reach just the string's end.
  const Case cases[] = {
      {0, -3, "abc"},  // the end counts back from the string's end
      {2, -1, ""},     // an end before the start
      {1, -10, ""},    // an end below 0 counts from the end: 0, before the start
      {-3, 2, "ab"},  {2, 2, "cd"}, {4, 0x7FFFFFF, "ef"}, {4, INT_MAX, "ef"}, {9, 1, ""},
  };
  String* s = own("abcdef");
  for (const auto& c : cases) {
    EXPECT_TRUE(s->substr(c.start, c.count)->equalsLatin1(c.expected)) << c.start << ", " << c.count;
  }
}

// ---- integer and index tests ----

TEST_F(StringTest, ToArrayIndexTable) {
  struct Case {
    const char* text;
    bool index;
    uint32_t value;
    bool intAtom;
  };
  // Two limits apply. An index goes up to 4294967294, one below the largest 32-bit value, while
  // the integer atom stops at 268435455, which is 2^28 - 1. "268435456" is therefore an index
  // without an integer atom.
  const Case cases[] = {
      {"0", true, 0, true},
      {"05", false, 0, false},  // only canonical decimal texts are indexes
      {"01", false, 0, false},
      {"012", false, 0, false},
      {"-0", false, 0, false},
      {"10", true, 10, true},
      {"268435455", true, 268435455, true},
      {"268435456", true, 268435456, false},
      {"4294967294", true, 4294967294u, false},
      {"4294967295", false, 0, false},
      {"00", false, 0, false},
      {"007", false, 0, false},
      {"", false, 0, false},
      {"-1", false, 0, false},
      {"1.0", false, 0, false},
      {"12345678901", false, 0, false},
      {"9999999999", false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    for (int round = 0; round < 2; ++round) {  // the second round reads the caches
      String* s = newConstantString(core, c.text, kWidth8, false);
      uint32_t value = 7;
      EXPECT_EQ(s->toArrayIndex(value), c.index);
      if (c.index) {
        EXPECT_EQ(value, c.value);
      }
      // The same string is asked again, so an answer that the first call stored in the string must
      // equal the one it computed.
      EXPECT_EQ(s->toArrayIndex(value), c.index);
      const Atom atom = s->toIntAtom();
      // The value sits above three tag bits: "10" gives 80 with kIntegerType in the low bits. A
      // zero atom means "no integer", and "0" differs from it by its tag.
      EXPECT_EQ(atom, c.intAtom ? (Atom{c.value} << 3 | kIntegerType) : Atom{0});
      EXPECT_EQ(s->toIntAtom(), atom);
    }
  }
}

TEST_F(StringTest, DependentStringsCacheNoValues) {
  String* s = own("x123");
  String* digits = s->substring(1, 4);
  uint32_t value = 0;
  EXPECT_TRUE(digits->toArrayIndex(value));
  EXPECT_EQ(value, 123u);
  // The cached flags promise that a value is stored in the string. A dependent string needs that
  // space for its master, so the flags stay clear and the digits are parsed again on each call.
  EXPECT_EQ(digits->flags() & (String::kIndexCached | String::kIntegerCached), 0u);
  EXPECT_EQ(digits->master(), s) << "the master word is untouched";
  EXPECT_EQ(digits->toIntAtom(), Atom{123} << 3 | kIntegerType);
  String* letters = s->substring(0, 2);
  EXPECT_FALSE(letters->toArrayIndex(value));
  // A negative answer needs only a flag and no stored value, so a dependent string may remember
  // it.
  EXPECT_TRUE(letters->flags() & String::kNotIndex);
  String* cached = own("77");
  EXPECT_TRUE(cached->toArrayIndex(value));
  EXPECT_TRUE(cached->flags() & String::kIndexCached);
}

TEST_F(StringTest, ToNumber) {
  struct Case {
    const char* text;
    double value;
  };
  // Surrounding spaces are skipped and an empty text is 0. Leading zeros are accepted and read as
  // decimal, so "007" is 7 here although toArrayIndex refuses it. A value beyond the range of a
  // double becomes infinity and not NaN.
  const Case cases[] = {{"", 0},
                        {" 12 ", 12},
                        {"0x1F", 31},
                        {"-1.5e2", -150},
                        {"1e400", INFINITY},
                        {"0", 0},
                        {"7", 7},
                        {"007", 7},
                        {"123456789", 123456789},
                        {"999999999", 999999999},
                        {"4294967296", 4294967296.0},
                        {"98765432109876543210", 98765432109876543210.0},
                        {"12.", 12},
                        {"1e3", 1000},
                        {"+5", 5},
                        {"-5", -5},
                        {"12 ", 12}};
  for (const auto& c : cases) EXPECT_EQ(own(c.text)->toNumber(), c.value) << c.text;
  // The slash and the colon are the ASCII neighbours of '0' and '9', so a digit test that is off
  // by one at either end would accept them. "0x" and "-" have a prefix or sign but no digits.
  for (const char* text : {"12abc", "1/2", "9:", "0x", "-"})
    EXPECT_TRUE(std::isnan(own(text)->toNumber())) << text;
  // The same digits in 16-bit units, and a digit of another script.
  EXPECT_EQ(own16(u"4096")->toNumber(), 4096);
  EXPECT_TRUE(std::isnan(own16(u"\u0663")->toNumber()));
  // The buffer goes on with an 'x' after the ninth digit, so parsing must stop at the substring's
  // length and not where the digits end.
  EXPECT_EQ(own("123456789x")->substring(0, 9)->toNumber(), 123456789);
}

// ---- comparison and searches ----

TEST_F(StringTest, CompareTable) {
  struct Case {
    const char* self;
    const char* other;
    int32_t start, end, expected;
  };
  // The sign is the reverse of strcmp: a positive result means that this string sorts before the
  // other. start and end select a range of the other string, and an end of 0 means up to its end.
  // In the last row the range of "ab" from 2 is empty, so the longer "abc" gives -1.
  const Case cases[] = {
      {"abc", "abd", 0, 0, 1},  // 'd' - 'c'
      {"abd", "abc", 0, 0, -1}, {"abc", "ab", 0, 0, -1},   {"abc", "abcd", 0, 0, 1}, {"abc", "abc", 0, 0, 0},
      {"b", "a", 0, 0, -1},     {"abc", "abcd", 0, 2, -1},  // the range [0, 2) against "abc"
      {"abc", "xabc", 1, 0, 0}, {"abc", "xabd", 1, 0, 1},  {"ab", "xabc", 1, 0, 1},  {"abc", "ab", 2, 0, -1},
  };
  for (const auto& c : cases) {
    String* self = own(c.self);
    String* other = own(c.other);
    EXPECT_EQ(self->compare(other, c.start, c.end), c.expected)
        << c.self << " / " << c.other << " [" << c.start << ", " << c.end << ")";
  }
  String* s = own("same");
  EXPECT_EQ(s->compare(s), 0);
  // createDynamic does not go through the cache, which is how a second empty string comes about.
  // compare() gives 0 for one and the same object but -1 here, so it cannot be used to test
  // whether two texts are both empty.
  String* empty = String::createDynamic(gc, nullptr, 0, kWidth8, false);
  EXPECT_EQ(empty->compare(core->emptyString()), -1) << "two distinct empty strings";
  // Units are compared by value across widths: 0x100 - 0xE9 is 23, and that difference is returned
  // as it is.
  EXPECT_EQ(own("\xE9")->compare(own16(u"\u0100")), 0x100 - 0xE9) << "mixed widths";
}

TEST_F(StringTest, EqualityAndSearches) {
  String* s = own("hello world");
  String* wide = own16(u"hello world");
  EXPECT_TRUE(s->equals(wide));
  EXPECT_FALSE(s->equals(own("hello")));
  EXPECT_TRUE(wide->equalsLatin1("hello world"));
  // The view covers only the first 5 characters, "hello", with no zero after them, so the
  // comparison has to honour the view's length. The next line matches because the substring is
  // just those 5 units.
  EXPECT_FALSE(s->equalsLatin1(std::string_view("hello!", 5)));
  EXPECT_TRUE(s->substring(0, 5)->equalsLatin1(std::string_view("hello!", 5)));

  EXPECT_TRUE(s->matchesLatin1("world", 6));
  EXPECT_TRUE(wide->matchesLatin1("o w", 4));
  EXPECT_FALSE(s->matchesLatin1("worlds", 6)) << "runs past the end";
  // The start must lie before the end of the string, even for an empty text. A view with null data
  // never matches, not even at 0.
  EXPECT_FALSE(s->matchesLatin1("", 11)) << "start at the end";
  EXPECT_FALSE(s->matchesLatin1(std::string_view(), 0));

  struct Search {
    const char* text;
    int32_t start, end, expected;
  };
  // end limits where a match may begin, not where it stops: "world" is found at 6 with end 7
  // although it runs to 11, while the "o" at 7 is missed with end 7. An empty text is found at the
  // start after clamping, and "dx" fails because the string ends after the 'd'.
  const Search searches[] = {
      {"o", 0, 100, 4}, {"o", 5, 100, 7}, {"o", 5, 7, -1},    {"world", 0, 7, 6},
      {"", -3, 100, 0}, {"", 4, 100, 4},  {"dx", 0, 100, -1}, {"hello world!", 0, 100, -1},
  };
  for (const auto& q : searches) {
    EXPECT_EQ(s->indexOfLatin1(q.text, q.start, q.end), q.expected) << q.text << " " << q.start;
    EXPECT_EQ(wide->indexOfLatin1(q.text, q.start, q.end), q.expected) << q.text << " wide";
  }
  // Null data counts as nothing to search for and gives -1, unlike an empty text with data, which
  // is found.
  EXPECT_EQ(s->indexOfLatin1(std::string_view(), 0, 100), -1);
  EXPECT_EQ(s->indexOfUnit('l', 0, 100), 2);
  EXPECT_EQ(s->indexOfUnit('l', 4, 100), 9);
  EXPECT_EQ(s->indexOfUnit('l', 0, -1), -1);
  EXPECT_EQ(wide->indexOfUnit('d', -5, 11), 10);

  EXPECT_TRUE(own(" \t\r\n")->isWhitespace());
  EXPECT_TRUE(core->emptyString()->isWhitespace());
  EXPECT_FALSE(own(" x ")->isWhitespace());
  // A vertical tab is not whitespace for this test, while a string with no units at all is.
  EXPECT_FALSE(own("\v")->isWhitespace());
}

// The intern hash against python3's arbitrary-precision arithmetic over
// 16-bit units; both widths of one text hash alike.
TEST_F(StringTest, HashMatchesReferenceOverUnits) {
  const auto lines = runToolLines("python3 " PLUMO_BASE_TEST_SCRIPTS "/unicode_cases.py 20241215");
  int cases = 0;
  for (const std::string& line : lines) {
    const auto fields = splitFields(line);
    // The tool prints other kinds of line as well; only the hash lines carry units and an expected
    // value.
    if (fields[0] != "hash") continue;
    ++cases;
    std::u16string units;
    // Each unit is written as four hex digits, so "00e90041" yields 0xE9 and 0x41. The bound i + 3
    // keeps substr from taking an incomplete last group.
    for (size_t i = 0; i + 3 < fields[1].size(); i += 4) {
      units.push_back(static_cast<char16_t>(std::stoul(fields[1].substr(i, 4), nullptr, 16)));
    }
    const auto expected = static_cast<uint32_t>(std::stoul(fields[2], nullptr, 16));
    EXPECT_EQ(own16(units)->hashCode(), expected) << line;
    // Only texts whose units all fit a byte have an 8-bit form, so the second check is skipped for
    // the rest.
    if (std::all_of(units.begin(), units.end(), [](char16_t u) { return u < 256; })) {
      const std::string bytes(units.begin(), units.end());
      EXPECT_EQ(String::hashUnits(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size())),
                expected)
          << line << " 8-bit";
    }
  }
  // If the tool printed no hash lines the loop would pass without checking anything; the fixed
  // count catches that.
  EXPECT_EQ(cases, 100);
  const char* text = "length\xE9";
  EXPECT_EQ(own(text)->hashCode(), own16(latin1Units(text))->hashCode());
}

// ---- detaching ----

TEST_F(StringTest, DetachFromMasterThresholds) {
  struct Case {
    int32_t width, masterLength, length;
    bool detaches;
  };
  // The copy is made when more than 24 bytes of the master's text would be left unused. In 8-bit
  // text a part of 75 leaves 25 bytes and detaches, one of 76 leaves 24 and stays. In 16-bit text
  // 87 units leave 13, or 26 bytes, and 88 leave 12, or 24 bytes.
  const Case cases[] = {
      {kWidth8, 100, 75, true},
      {kWidth8, 100, 76, false},
      {kWidth16, 100, 87, true},
      {kWidth16, 100, 88, false},
  };
  for (const auto& c : cases) {
    String* master = c.width == kWidth8 ? own(std::string(size_t(c.masterLength), 'm').c_str())
                                        : own16(std::u16string(size_t(c.masterLength), u'\u0101'));
    String* sub = master->substring(1, 1 + c.length);
    const std::u16string before = unitsOf(sub);
    sub->detachFromMaster();
    EXPECT_EQ(sub->isOwn(), c.detaches) << c.width << " " << c.length;
    EXPECT_EQ(sub->master() == master, !c.detaches);
    EXPECT_EQ(unitsOf(sub), before);
  }
  String* plain = own("abc");
  // A string that has no master is left as it is, so callers need not test for one first.
  plain->detachFromMaster();
  EXPECT_TRUE(plain->isOwn());
}

TEST_F(StringTest, DetachFromPoolCopiesWhatLiesInTheRange) {
  static char pool[] = "poolTextOutside";
  String* inside = newConstantString(core, {pool + 4, 4}, kWidth8, true);
  String* outside = newConstantString(core, "elsewhere", kWidth8, true);
  uint32_t index = 0;
  // The range is the first 8 bytes of pool, and "Text" lies at 4 to 7, inside it. The other string
  // reads a literal elsewhere and stays static.
  inside->detachFromPool(pool, 8);
  outside->detachFromPool(pool, 8);
  EXPECT_TRUE(inside->isOwn());
  EXPECT_TRUE(outside->isStatic());
  pool[4] = 'X';  // the pool's bytes change (are freed): the copy keeps its text
  EXPECT_TRUE(inside->equalsLatin1("Text"));

  static const char digits[] = "42";
  String* cached = newConstantString(core, {digits, 2}, kWidth8, true);
  // Asking for the index first fills the cache while the string is still static, so the detach has
  // to replace the buffer without losing the stored value.
  EXPECT_TRUE(cached->toArrayIndex(index));
  cached->detachFromPool(digits, sizeof digits);
  EXPECT_TRUE(cached->isOwn());
  EXPECT_TRUE(cached->toArrayIndex(index) && index == 42) << "the cache survives";
  String* dependent = own("abcdef")->substring(1, 3);
  // The range is empty, yet the string gets its own buffer: a dependent string is copied whatever
  // range is given.
  dependent->detachFromPool(pool, 0);
  EXPECT_TRUE(dependent->isOwn());
  EXPECT_TRUE(dependent->equalsLatin1("bc"));
}

// ---- copies ----

TEST_F(StringTest, Utf8CopyIsValidUtf8) {
  String* latin1 = own("a\xE9\xFF");
  // Latin-1 units of 128 and above take two bytes each, so three units give 1 + 2 + 2 = 5 bytes.
  // length() counts bytes, not units.
  Utf8StringCopy copy(latin1);
  EXPECT_STREQ(copy.c_str(), "a\xC3\xA9\xC3\xBF");
  EXPECT_EQ(copy.length(), 5);
  String* ascii = own("plain");
  // own() leaves the string unmarked, so the mark seen after the copy was set by the copy. Copying
  // therefore changes the flags of its source, though not its text.
  EXPECT_FALSE(ascii->isPureAscii());
  { Utf8StringCopy plain(ascii); }
  EXPECT_TRUE(ascii->isPureAscii()) << "found while copying";

  const char16_t units[] = {0x20AC, 0xD83D, 0xDE00, 0x41, 0xDBFF};
  Utf8StringCopy wide(own16(std::u16string(units, 5)));
  // The lone 0xDBFF becomes U+FFFD, so the bytes add up to 3 + 4 + 1 + 3 = 11. The literal is
  // split before the 'A' because A is a hex digit and would be read as part of the \x80 escape.
  EXPECT_STREQ(wide.c_str(),
               "\xE2\x82\xAC\xF0\x9F\x98\x80"
               "A\xEF\xBF\xBD");
  EXPECT_EQ(wide.length(), 11);

  // A null string is accepted and reads as an empty text, so c_str() can be used without a null
  // check.
  Utf8StringCopy none(nullptr);
  Utf8StringCopy empty(core->emptyString());
  EXPECT_STREQ(none.c_str(), "");
  EXPECT_EQ(none.c_str(), empty.c_str()) << "the shared empty buffer";
}

// Strings sharing one buffer keep marks that hold for their own units: the
// owner and a part made before the append stay marked, an append of a unit
// of 128 or more is not marked, and each part takes the mark of the string
// it is cut from (the owner's mark says nothing of the units after its own).
TEST_F(StringTest, PureAsciiMarksHoldForEachStringsOwnUnits) {
  String* owner = fromUtf8(core, {'a', 'b', 'c'}, true);
  ASSERT_TRUE(owner->isOwn() && owner->isPureAscii());
  String* before = owner->substring(1, 3);
  // The 3 units of the owner leave enough room in their block for both appends. The buffer ends up
  // holding five units, "abcd" and 0xE9, while the owner still covers only the first three. The
  // copy on the next line is what marks chained.
  String* chained = String::appendChars(owner, "d", 1, kWidth8);
  { Utf8StringCopy marks(chained); }
  String* latin1 = String::appendChars(chained, "\xE9", 1, kWidth8);
  ASSERT_EQ(chained->master(), owner);
  ASSERT_EQ(latin1->master(), owner) << "both appends in place";
  EXPECT_TRUE(owner->isPureAscii());
  EXPECT_TRUE(before->isPureAscii());
  EXPECT_TRUE(chained->isPureAscii()) << "marked by the copy over its own units";
  EXPECT_FALSE(latin1->isPureAscii());
  struct Case {
    String* from;
    int32_t start, end;
    bool marked;
    const char* utf8;
  };
  // The last case is the part made before the appends, whole: itself.
  const Case cases[] = {
      {owner, 1, 3, true, "bc"},          {chained, 1, 4, true, "bcd"}, {latin1, 1, 5, false, "bcd\xC3\xA9"},
      {latin1, 3, 5, false, "d\xC3\xA9"}, {before, 0, 2, true, "bc"},
  };
  // The part cut from latin1 at 3 holds a plain 'd' and the unit 0xE9. Had it taken the mark of
  // its master, the UTF-8 copy would have been sized one byte short.
  for (const Case& c : cases) {
    String* part = c.from->substring(c.start, c.end);
    EXPECT_EQ(part->isPureAscii(), c.marked) << c.utf8;
    Utf8StringCopy copy(part);
    EXPECT_EQ(std::string(copy.c_str(), size_t(copy.length())), c.utf8);
    // The terminating zero must sit exactly at length(). An earlier zero would mean a short write,
    // a later one stray bytes from the shared buffer.
    EXPECT_EQ(std::strlen(copy.c_str()), size_t(copy.length())) << c.utf8;
  }
  Utf8StringCopy ownerCopy(owner);
  EXPECT_STREQ(ownerCopy.c_str(), "abc") << "the appends changed no string's text";
}

// The UTF-8 copy of a marked string sizes its block from the mark alone; a
// mark over units of 128 and above (no creation path sets one) must not let
// the write pass that block: the copy counts and copies again.
TEST_F(StringTest, Utf8CopyOfAWronglyMarkedStringStaysInItsBlock) {
  const std::string units(12, '\xE9');
  String* wrong = own(units.c_str());
  // The mark promises one byte per unit, so the block would be sized for 12 bytes of text, while
  // the 12 units really need 24.
  wrong->setPureAscii();
  Utf8StringCopy copy(wrong);
  std::string expected;
  for (int i = 0; i < 12; ++i) expected += "\xC3\xA9";
  EXPECT_EQ(copy.length(), 24);
  EXPECT_EQ(std::string(copy.c_str(), size_t(copy.length())), expected);
}

// Case mapping passes a string's mark to its result: every ASCII unit maps
// to an ASCII unit (as the C library's ASCII case mapping), so the copy
// sized from that mark holds the whole text.
TEST_F(StringTest, CaseMappingOfMarkedTextStaysAscii) {
  std::vector<uint8_t> ascii;
  // The text starts with a zero unit, so the comparisons below go by length(); a comparison of C
  // strings would stop before the first character.
  for (int u = 0; u < 128; ++u) ascii.push_back(uint8_t(u));
  String* marked = fromUtf8(core, ascii, true);
  ASSERT_TRUE(marked->isPureAscii());
  for (bool upper : {true, false}) {
    String* mapped = marked->caseMap(upper);
    // The text has letters of both cases, so mapping changes something in either direction and
    // cannot return the string itself.
    ASSERT_NE(mapped, marked);
    EXPECT_TRUE(mapped->isPureAscii());
    std::string expected;
    for (uint8_t u : ascii) expected += char(upper ? std::toupper(u) : std::tolower(u));
    Utf8StringCopy copy(mapped);
    EXPECT_EQ(std::string(copy.c_str(), size_t(copy.length())), expected) << "upper " << upper;
  }
}

TEST_F(StringTest, Utf16CopyWidens) {
  // The unit 0xE9 must widen to 0x00E9. Widening it as a signed char would give 0xFFE9 instead.
  Utf16StringCopy copy(own("a\xE9"));
  EXPECT_EQ(std::u16string(copy.c_str()), u"a\u00E9");
  EXPECT_EQ(copy.length(), 2);
  Utf16StringCopy wide(own16(u"\u20ACx"));
  EXPECT_EQ(std::u16string(wide.c_str()), u"\u20ACx");
  // A null string still yields a readable buffer, whose first unit is the terminating zero.
  Utf16StringCopy none(nullptr);
  EXPECT_EQ(none.length(), 0);
  EXPECT_EQ(none.c_str()[0], 0);
}

TEST_F(StringTest, CharReaderAndTextView) {
  String* s = own("abcdef")->substring(2, 5);
  StringCharReader reader;
  stringCharReaderInit(reader, s);
  EXPECT_TRUE(reader.is8Bit);
  // Reader positions count from the start of the substring: its unit 0 is unit 2 of "abcdef".
  EXPECT_EQ(reader[0], 'c');
  EXPECT_EQ(reader[2], 'e');
  const base::TextView view = s->textView();
  // The view borrows the string's units without copying them, so it must not be used after they
  // are gone. Its length has to be used as well, because an 'f' follows "cde" in the buffer.
  EXPECT_EQ(view.data, s->chars());
  EXPECT_EQ(view.length, 3u);
  EXPECT_FALSE(view.wide);
  // For this dependent string the size covers the string object's own block less 8 bytes; the
  // units it shares with its master are not counted.
  EXPECT_EQ(s->byteSize(), collectedBlockSize(s) - 8);
}

// ---- too-large requests ----

struct TooLargeRequest {
  const char* name;
  // This is a plain function pointer, so the lambdas in the table must not capture anything; the
  // core they need arrives as the argument.
  void (*request)(AvmCore* core);
};

class StringAbortTest : public gc::test::GCTest, public ::testing::WithParamInterface<TooLargeRequest> {
 protected:
  StringAbortTest() { mode = gc::kGCModeIncremental; }
};

TEST_P(StringAbortTest, IsTheTooLargeAbort) {
  // The abort ends the callback and comes back as a result, so the test can go on after it.
  // Nothing after the failing request inside the callback would run.
  const gc::HeapEntryResult result = gc::heapEnter([&] {
    gc::GCScope scope(gc);
    GetParam().request(new TestCore(gc));
  });
  EXPECT_EQ(result, gc::HeapEntryResult::Aborted);
  // The result only tells that an abort happened. The log text ties it to the size check and rules
  // out some other failure on the way.
  EXPECT_NE(gc::test::LogCapture::text().find("attempting to allocate too-large object"), std::string::npos);
  // Leaving the last entry after the abort destroyed the heap, and the
  // core's memory with it.
}

INSTANTIATE_TEST_SUITE_P(
    Requests, StringAbortTest,
    ::testing::Values(TooLargeRequest{"LengthPlusExtra",
                                      [](AvmCore* core) {
                                        // A length of INT_MAX and one extra unit do not fit 32
                                        // bits. The null source does no harm because the request
                                        // ends before any unit is copied.
                                        String::createDynamic(core->gc(), nullptr, INT_MAX, kWidth8, false,
                                                              1);
                                      }},
                      TooLargeRequest{"NegativeLength",
                                      [](AvmCore* core) {
                                        String::createDynamic(core->gc(), nullptr, -1, kWidth8, false);
                                      }},
                      TooLargeRequest{"NegativeExtra",
                                      [](AvmCore* core) {
                                        // Length 1 and extra -1 add up to 0, which looks like a
                                        // valid size, so a check of the sum alone would let this
                                        // request through.
                                        String::createDynamic(core->gc(), nullptr, 1, kWidth8, false, -1);
                                      }},
                      // A static string that claims the largest length: the append
                      // overflows before any unit is read.
                      TooLargeRequest{"AppendedLength",
                                      [](AvmCore* core) {
                                        // The view claims far more characters than its literal
                                        // has. That works only because a static string keeps the
                                        // pointer and length without reading the text.
                                        String* huge = newConstantString(core, std::string_view("x", INT_MAX),
                                                                         kWidth8, true);
                                        String::appendChars(huge, "y", 1, kWidth8);
                                      }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::test
