// The classic String natives (id 251): the constructor's object, the
// character and range methods at their bounds, indexOf and lastIndexOf of
// the empty string, split by the rules of versions 5 and 6, and
// fromCharCode's two forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "classic/natives/ClassicNatives.h"
#include "classic/tests/ClassicNativesFixture.h"

namespace classic::test {
namespace {

// Calls classicStringNative by method number and compares the answer as text, mostly from tables
// in which a row is one call. callString passes a plain string as the receiver, result() turns the
// answer into text, and pieces() does the same for the array that split returns. The rules of
// split and fromCharCode depend on names->version, so those tests set it before the call.
class StringNativesTest : public NativesTest {
 protected:
  const ScriptAtom& callString(int32_t index, const char* receiver, std::vector<ScriptAtom> args) {
    return direct(classicStringNative, index, string(receiver), std::move(args));
  }
  // The result's text; "<undefined>" when the call left none, "" for the
  // empty string.
  std::string result(int32_t index, const char* receiver, std::vector<ScriptAtom> args) {
    const ScriptAtom& r = callString(index, receiver, std::move(args));
    if (r.m_data == kAtomUndefined) return "<undefined>";
    const std::string t = text(r);
    return t == "<none>" ? "" : t;
  }
  // The elements of an Array result joined with "|", in brackets.
  std::string pieces(const ScriptAtom& r) {
    ScriptObject* array = objectOfAtom(r);
    if (!array) return "<none>";
    std::string out = "[";
    // Elements are joined by "|" alone, so an empty array and an array of one empty string both
    // come out as "[]". Where that matters the test compares the lengths.
    for (int32_t i = 0; i < array->getLength(); ++i) {
      ScriptAtom element;
      array->getElement(i, element);
      const std::string t = text(element);
      out += (i ? "|" : "") + (t == "<none>" ? std::string() : t);
      ScriptAtom::setUndefined(element);
    }
    return out + "]";
  }
};

TEST_F(StringNativesTest, ConstructorMakesAStringObject) {
  EXPECT_EQ(text(direct(classicStringNative, 0, ScriptAtom(), {number(12)})), "12");
  ScriptObject* made = object();
  // The final true makes this a constructor call: the object passed as the receiver becomes the
  // String object. The plain call above answers with the text of its argument instead.
  direct(classicStringNative, 0, value(made), {string("abc")}, true);
  EXPECT_EQ(made->kind(), kStringObjectKind);
  EXPECT_EQ(get(made, "length").numberValue(), 3);
  EXPECT_EQ(text(direct(classicStringNative, 2, value(made), {})), "abc");
  // Method 2 refuses an object of another kind; method 1 converts it.
  ScriptObject* plain = object();
  EXPECT_EQ(direct(classicStringNative, 2, value(plain), {}).m_data, kAtomUndefined);
  EXPECT_NE(direct(classicStringNative, 1, value(plain), {}).m_data, kAtomUndefined);
}

TEST_F(StringNativesTest, BoundsOfTheCharacterAndRangeMethods) {
  const double nan = std::nan("");
  // The range methods treat odd bounds differently. Method 11 swaps them, so (4, 1) gives "ell",
  // and takes -3 as 0; a start past the end gives "". Method 10 does not swap and counts -3 from
  // the end: 5 - 3 = 2, "llo". The second argument of method 13 is a length, and its start -9
  // stops at 0, giving "he".
  const struct {
    int32_t method;
    const char* receiver;
    std::vector<ScriptAtom> args;
    const char* expected;
  } cases[] = {
      {5, "hello", {number(-1)}, ""},
      {5, "hello", {number(5)}, ""},
      {5, "hello", {number(1)}, "e"},
      {5, "hello", {}, "h"},
      {6, "hello", {number(5)}, "NaN"},
      {6, "hello", {number(nan)}, "104"},
      {6, "hello", {number(0)}, "104"},
      {11, "hello", {number(4), number(1)}, "ell"},
      {11, "hello", {number(1), number(4)}, "ell"},
      {11, "hello", {number(-3)}, "hello"},
      {11, "hello", {number(9), number(2)}, ""},
      {10, "hello", {number(4), number(1)}, ""},
      {10, "hello", {number(-3)}, "llo"},
      {13, "hello", {number(-3)}, "llo"},
      {13, "hello", {number(1), number(2)}, "el"},
      {13, "hello", {number(-9), number(2)}, "he"},
      {10, "hello", {}, "<undefined>"},
      {11, "hello", {}, "<undefined>"},
      {13, "hello", {}, "<undefined>"},
      {8, "hello", {string(""), number(2)}, "2"},
      {8, "hello", {string("l")}, "2"},
      {8, "hello", {string("l"), number(-5)}, "2"},
      {8, "hello", {string("lo"), number(4)}, "-1"},
      {8, "hello", {}, "<undefined>"},
      {9, "hello", {string("")}, "5"},
      {9, "hello", {string("l")}, "3"},
      {9, "hello", {string("l"), number(2)}, "2"},
      {9, "hello", {string("h"), number(-1)}, "-1"},
      {9, "hello", {}, "<undefined>"},
      {7, "a", {string("b"), number(1)}, "ab1"},
      {3, "abC", {}, "ABC"},
      {4, "AbC", {}, "abc"},
  };
  // In the searches, method 8 takes a negative start as 0, while method 9 with -1 finds nothing,
  // even for "h" at index 0. The empty string is found at the start given, 2, or from the back at
  // the length, 5.
  for (const auto& c : cases)
    EXPECT_EQ(result(c.method, c.receiver, c.args), c.expected) << c.method << " " << c.receiver;
}

TEST_F(StringNativesTest, SplitByVersion) {
  // Without a delimiter version 5 splits at commas and version 6 returns the whole string. Version
  // 5 also leaves the string whole for "::" and for an empty delimiter, where version 6 splits at
  // the pair or into characters. The limit of 2 keeps the first two pieces in both.
  const struct {
    int32_t version;
    const char* receiver;
    std::vector<ScriptAtom> args;
    const char* expected;
  } cases[] = {
      {6, "a,b,,c", {string(",")}, "[a|b||c]"},
      {6, "a,b,,c", {string(","), number(2)}, "[a|b]"},
      {6, "abc", {string("")}, "[a|b|c]"},
      {6, "", {}, "[]"},  // one empty element
      {6, "", {string("")}, "[]"},
      {6, "a,b", {}, "[a,b]"},
      {6, "a::b", {string("::")}, "[a|b]"},
      {6, "a::", {string("::")}, "[a|]"},
      {5, "a,b", {}, "[a|b]"},
      {5, "a::b", {string("::")}, "[a::b]"},
      {5, "a,b", {string("")}, "[a,b]"},
      {5, "a,b,c", {string(","), number(2)}, "[a|b]"},
  };
  for (const auto& c : cases) {
    names->version = c.version;
    const ScriptAtom& r = callString(12, c.receiver, c.args);
    EXPECT_EQ(pieces(r), c.expected) << c.version << " " << c.receiver;
  }
  // The two empty-string cases differ in their counts.
  names->version = 6;
  EXPECT_EQ(objectOfAtom(callString(12, "", {}))->getLength(), 1);
  EXPECT_EQ(objectOfAtom(callString(12, "", {string("")}))->getLength(), 0);
}

TEST_F(StringNativesTest, FromCharCodeInBothVersions) {
  names->version = 6;
  // In version 6 each number becomes one 16-bit unit, so two arguments give length 2.
  const ScriptAtom& wide = direct(classicStringNative, 14, ScriptAtom(), {number(65), number(0x263A)});
  StringRep16* units = calls->atomToWideString(wide);
  ASSERT_NE(units, nullptr);
  ASSERT_EQ(units->length(), 2);
  EXPECT_EQ(units->buffer()[0], u'A');
  EXPECT_EQ(units->buffer()[1], u'\u263A');
  names->version = 5;
  // In version 5 the numbers become bytes: 65 is the single byte 0x41, and 0x263A, too large for
  // one, becomes 0x26 and 0x3A, high byte first.
  const ScriptAtom& bytes = direct(classicStringNative, 14, ScriptAtom(), {number(65), number(0x263A)});
  StringRep16* paged = calls->atomToWideString(bytes);
  ASSERT_NE(paged, nullptr);
  EXPECT_EQ(paged->codePage(), 1);
  char* encoded = paged->toEncodedCopy();
  ASSERT_NE(encoded, nullptr);
  EXPECT_EQ(std::string(encoded), "\x41\x26\x3A");
  // The encoded copy belongs to the caller and is freed with the collector's own function, not
  // with delete.
  gc::systemDelete(encoded);
}

}  // namespace
}  // namespace classic::test
