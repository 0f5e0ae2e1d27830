// The String natives and RegExp on a test top level with working Array and
// RegExp classes: the String edge tables (index arguments, searches, the
// slicing natives, split, replace with a string pattern, case mapping), the
// RegExp table (flags, named groups, a pattern that does not compile, the
// global lastIndex walk, characters beyond the BMP, empty matches, replace
// expansion, split), group texts and positions cross-checked against
// pcre2test, parts of appended text copied to UTF-8 and UTF-16 against
// python3's encodings, subjects that are not well-formed text, and the
// match limits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/MathUtils.h"
#include "base/tests/ExternalTool.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/RegExpClass.h"
#include "vm/builtins/RegExpMatcher.h"
#include "vm/builtins/RegExpObject.h"
#include "vm/builtins/StringClass.h"
#include "vm/builtins/tests/ArrayFixture.h"
#include "vm/builtins/tests/RegExpFixture.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/tests/ToplevelFixture.h"

namespace velmora::test {
namespace {

using base::test::runToolLines;

using base::kInfinity;
using base::kNaN;

// A callable object that answers each call with its arguments joined by
// ',' in brackets, and counts the calls.
class Replacer final : public ScriptObject {
 public:
  using ScriptObject::ScriptObject;
  Atom call(int32_t argc, Atom* argv) override {
    ++calls;
    EXPECT_EQ(argv[0], kUndefinedAtom);
    String* out = core()->newStringFromLatin1("[");
    for (int32_t i = 1; i <= argc; ++i) {
      if (i > 1) out = String::concat(out, core()->newStringFromLatin1(","));
      out = String::concat(out, atomToString(core(), argv[i]));
    }
    return String::concat(out, core()->newStringFromLatin1("]"))->asAtom();
  }
  int calls = 0;
};

class StringRegExpTest : public RegExpToplevelTest {
 protected:
  String* s(const std::string& utf8) { return core->newStringFromUtf8WithLength(utf8); }
  RegExpObject* re(const char* source, const char* flags = "") {
    return hold(regexps->newRegExp(s(source), flags ? s(flags) : nullptr));
  }
  // Not held: for loops (the fixture holds few objects); the stack keeps it.
  RegExpObject* local(const std::u16string& source, const char* flags = "") {
    return regexps->newRegExp(String::createUtf16(core, source), s(flags));
  }
  static std::string text(String* string) { return string ? Utf8StringCopy(string).c_str() : "<null>"; }
  std::string text(Atom atom) {
    if (atom == kUndefinedAtom) return "u";
    return text(atomToString(core, atom));
  }
  // The elements joined by '|' (undefined as 'u').
  std::string show(Atom array) {
    if (!atomIsObject(array)) return "null";
    auto* a = static_cast<ArrayObject*>(atomPtr(array));
    std::string out;
    for (uint32_t i = 0; i < a->getLength(); ++i) out += (i ? "|" : "") + text(a->getUintProperty(i));
    return out;
  }
  std::string show(ArrayObject* a) { return show(a ? a->asAtom() : kNullObjectAtom); }
  Atom property(Atom array, const char* name) {
    return static_cast<ScriptObject*>(atomPtr(array))->getAtomProperty(str(name));
  }
};

// ---------------------------------------------------------------- String

TEST_F(StringRegExpTest, IndexArgumentsAndCharacterAccess) {
  String* abc = s("abc");
  struct Case {
    double index;
    const char* at;
  };
  const Case cases[] = {{-1, ""},         {3, ""},         {kNaN, "a"}, {1.9, "b"},
                        {-kInfinity, ""}, {kInfinity, ""}, {0, "a"}};
  for (const Case& c : cases) {
    EXPECT_EQ(text(StringClass::charAtIndex(core, abc, StringClass::indexArgument(c.index, 3))), c.at)
        << c.index;
  }
  EXPECT_TRUE(std::isnan(StringClass::charCodeAt(nullptr, abc, 3)));
  EXPECT_EQ(StringClass::charCodeAt(nullptr, abc, 1.9), 98.0);
  EXPECT_EQ(StringClass::length(nullptr, s("h\xC3\xA9")), 2);
  String* wide = StringClass::charAtIndex(core, s("x\xC4\x80"), 1);
  EXPECT_FALSE(wide->is8Bit());
  EXPECT_TRUE(StringClass::charAtIndex(core, s("x\xC3\xA9"), 1)->is8Bit());
}

TEST_F(StringRegExpTest, SearchesOfEmptyAndMixedWidthPatterns) {
  String* abc = s("abc");
  String* empty = s("");
  EXPECT_EQ(StringClass::indexOf(nullptr, abc, empty, 10), 3);
  EXPECT_EQ(StringClass::lastIndexOf(nullptr, abc, empty, 2147483647), 3);
  EXPECT_EQ(StringClass::lastIndexOf(nullptr, s("abca"), s("a"), -5), 0);
  EXPECT_EQ(StringClass::lastIndexOf(nullptr, s("abca"), s("a"), 2147483647), 3);
  EXPECT_EQ(StringClass::indexOf(nullptr, s("abcabc"), s("ca"), 0), 2);
  EXPECT_EQ(StringClass::indexOf(nullptr, s("abcabc"), s("abc"), 1), 3);
  EXPECT_EQ(StringClass::indexOf(nullptr, abc, s("abcd"), 0), -1);
  EXPECT_EQ(StringClass::indexOf(nullptr, abc, nullptr, 0), -1);
  EXPECT_EQ(StringClass::lastIndexOf(nullptr, abc, nullptr, 0), -1);
  // A 16-bit text searched for an 8-bit pattern and the other way round.
  String* wide =
      s("\xC4\x80"
        "ab\xC4\x80"
        "ab");
  EXPECT_EQ(StringClass::indexOf(nullptr, wide, s("ab"), 2), 4);
  EXPECT_EQ(StringClass::lastIndexOf(nullptr, wide,
                                     s("\xC4\x80"
                                       "a"),
                                     2147483647),
            3);
  EXPECT_EQ(StringClass::indexOfInt(nullptr, s("ab"), s("b"), -7), 1);
}

TEST_F(StringRegExpTest, SliceSubstringAndSubstr) {
  String* abcdef = s("abcdef");
  struct Case {
    char op;  // 's'lice, 'u' substring, 'r' substr, 'R' the int substr
    double a, b;
    const char* expected;
  };
  const Case cases[] = {
      {'s', -2, 2147483647, "ef"},
      {'s', 4, 2, ""},
      {'s', kNaN, -kInfinity, ""},
      {'s', -kInfinity, kInfinity, "abcdef"},
      {'u', 4, 2, "cd"},
      {'u', kNaN, 2, "ab"},
      {'u', -3, 100, "abcdef"},
      {'r', -3, 2, "de"},
      {'r', 0, -3, "abc"},
      {'r', 2, -1, ""},
      {'r', 1, kInfinity, "bcdef"},
      {'r', 1, -kInfinity, ""},
      {'r', kNaN, kNaN, ""},
      {'r', 4, 2147483647, "ef"},
      {'R', 2, 0x7FFFFFF, "cdef"},
      {'R', -2, 1, "e"},
  };
  for (const Case& c : cases) {
    String* got = c.op == 's'   ? StringClass::slice(nullptr, abcdef, c.a, c.b)
                  : c.op == 'u' ? StringClass::substring(nullptr, abcdef, c.a, c.b)
                  : c.op == 'r' ? StringClass::substr(nullptr, abcdef, c.a, c.b)
                                : StringClass::substrInt(nullptr, abcdef, int32_t(c.a), int32_t(c.b));
    EXPECT_EQ(text(got), c.expected) << c.op << " " << c.a << " " << c.b;
  }
}

TEST_F(StringRegExpTest, SplitByStrings) {
  struct Case {
    const char* subject;
    const char* delimiter;
    uint32_t limit;
    const char* expected;
    uint32_t count;
  };
  const Case cases[] = {
      {"a,b", ",", 0, "", 0},         {"", ",", 5, "", 1},         {"", "", 5, "", 1},
      {"a,b,", ",", ~0u, "a|b|", 3},  {"abc", "", 2, "a|b", 2},    {"abc", "", ~0u, "a|b|c", 3},
      {"a--b--c", "--", 2, "a|b", 2}, {"abc", "x", ~0u, "abc", 1}, {",", ",", ~0u, "|", 2},
  };
  for (const Case& c : cases) {
    ArrayObject* out = StringClass::splitString(top, s(c.subject), s(c.delimiter)->asAtom(), c.limit);
    EXPECT_EQ(out->getLength(), c.count) << c.subject << " by " << c.delimiter;
    EXPECT_EQ(show(out), c.expected) << c.subject << " by " << c.delimiter;
  }
  // undefined splits by its text
  EXPECT_EQ(show(StringClass::splitString(top, s("xundefinedy"), kUndefinedAtom, ~0u)), "x|y");
}

TEST_F(StringRegExpTest, ReplaceWithAStringPatternReplacesOnceWithoutExpansion) {
  EXPECT_EQ(text(StringClass::replaceString(top, s("abc"), str("b"), str("x$&"))), "ax$&c");
  EXPECT_EQ(text(StringClass::replaceString(top, s("abb"), str("b"), str("x"))), "axb");
  String* same = s("abc");
  EXPECT_EQ(StringClass::replaceString(top, same, str("z"), str("x")), same);
  EXPECT_EQ(text(StringClass::replaceString(top, s("a1"), makeIntAtom(1), kNullObjectAtom)), "anull");
}

TEST_F(StringRegExpTest, CaseNativesAndComparison) {
  String* upper = s("ABC");
  EXPECT_EQ(StringClass::toUpperCase(nullptr, upper), upper);
  String* y = StringClass::toUpperCase(nullptr, s("\xC3\xBF"));
  EXPECT_FALSE(y->is8Bit());
  EXPECT_EQ(y->unitAt(0), 0x178u);
  EXPECT_EQ(text(StringClass::toLowerCase(nullptr, s("\xC3\x80Z\xCE\xA3"))), "\xC3\xA0z\xCF\x83");
  EXPECT_EQ(StringClass::localeCompare(nullptr, s("a"), s("b")), -1);
  EXPECT_EQ(StringClass::localeCompare(nullptr, s("a"), nullptr), 0);
  EXPECT_EQ(StringClass::localeCompare(nullptr, s(""), nullptr), 1);
  EXPECT_EQ(StringClass::localeCompare(nullptr, s("ab"), s("a")), 1);
  const Atom codes[] = {makeIntAtom(0x41), makeIntAtom(0x10062), core->doubleToAtom(-1)};
  String* made = StringClass::fromCharCodes(core, codes, 3);
  ASSERT_EQ(made->length(), 3);
  EXPECT_EQ(made->unitAt(1), uint32_t('b'));
  EXPECT_EQ(made->unitAt(2), 0xFFFFu);
}

TEST_F(StringRegExpTest, CompiledCodeRoutines) {
  constexpr AotTypeSignature kSig = aotSignatureOf<int32_t, double, Atom>();
  const auto values = aotValues<kSig>(int32_t(0x41), 98.9, makeIntAtom(0x10063));
  EXPECT_EQ(text(aotStringFromCharCode(env, kSig, values.data())), "Abc");
  EXPECT_EQ(text(aotStringFromCharCode(env, 0, nullptr)), "");
  EXPECT_EQ(aotStringLocaleCompare(env, s("a"), s("b"), 0, nullptr), -1);
  EXPECT_EQ(aotStringLocaleCompare(env, nullptr, s("null"), 0, nullptr), 0);
  EXPECT_EQ(aotStringLocaleCompare(env, s("nul"), nullptr, 0, nullptr), -1);
  EXPECT_EQ(aotStringIndexOf(env, nullptr, s("ll")), 2);
  EXPECT_EQ(aotStringIndexOf(env, s("abc"), nullptr), -1);
  EXPECT_EQ(aotStringLastIndexOf(env, s("abcabc"), s("bc")), 4);
  EXPECT_EQ(aotStringLastIndexOf(env, s("abc"), s("")), 3);
  // The natives that need the environment's core.
  EXPECT_EQ(text(StringClass::charAt(env, s("abc"), 1.9)), "b");
  EXPECT_EQ(text(StringClass::charAtInt(env, s("abc"), -1)), "");
  const Atom codes[] = {makeIntAtom(0x263A)};
  EXPECT_EQ(StringClass::fromCharCode(env, nullptr, codes, 1)->unitAt(0), 0x263Au);
}

TEST_F(StringRegExpTest, StringClassConvertsItsArgument) {
  StringClass* strings = makeClass<StringClass>(core->builtinTraits().traits[kBuiltinString]);
  Atom args[2] = {kUndefinedAtom, makeIntAtom(123)};
  EXPECT_EQ(text(strings->construct(1, args)), "123");
  EXPECT_TRUE(atomIsString(strings->call(1, args)));
  EXPECT_EQ(text(strings->call(0, args)), "");
}

// ---------------------------------------------------------------- RegExp

TEST_F(StringRegExpTest, FlagsFromTheArgumentOrAfterTheSecondSlash) {
  struct Case {
    const char* source;
    const char* flags;  // null: none given
    int global, ignoreCase, multiline, dotall, extended;
  };
  const Case cases[] = {
      {"a/b/i", nullptr, 0, 1, 0, 0, 0},   {"/x/gmsx", nullptr, 1, 0, 1, 1, 1},
      {"a\\/b/g", nullptr, 0, 0, 0, 0, 0}, {"abc", "gimsxq", 1, 1, 1, 1, 1},
      {"abc", "", 0, 0, 0, 0, 0},          {"a/b/i", "", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    RegExpObject* r = re(c.source, c.flags);
    EXPECT_EQ(text(r->getSource()), c.source);
    EXPECT_EQ(r->getGlobal(), c.global) << c.source;
    EXPECT_EQ(r->getIgnoreCase(), c.ignoreCase) << c.source;
    EXPECT_EQ(r->getMultiline(), c.multiline) << c.source;
    EXPECT_EQ(r->getDotall(), c.dotall) << c.source;
    EXPECT_EQ(r->getExtended(), c.extended) << c.source;
  }
  // The whole text is compiled: 'a/b/i' matches itself, case-insensitively.
  EXPECT_EQ(show(re("a/b/i", nullptr)->exec(s("A/B/I"))), "A/B/I");
}

TEST_F(StringRegExpTest, ExecResultsNamedGroupsAndAFailedPattern) {
  const Atom m = re("(?P<y>[0-9]+)-(?P<z>x)?")->exec(s("ab12-c"));
  EXPECT_EQ(show(m), "12-|12");
  EXPECT_EQ(text(property(m, "y")), "12");
  EXPECT_EQ(text(property(m, "z")), "");
  EXPECT_EQ(atomIntValue(property(m, "index")), 2);
  EXPECT_EQ(text(property(m, "input")), "ab12-c");
  EXPECT_EQ(show(re("(a)|(b)")->exec(s("b"))), "b|u|b");

  RegExpObject* broken = re("(ab");
  EXPECT_FALSE(broken->compiled());
  EXPECT_EQ(broken->exec(s("(ab")), kNullObjectAtom);
  EXPECT_EQ(broken->search(s("ab")), -1);
  EXPECT_EQ(show(broken->split(s("a(abb"), ~0u)), "a(abb");
  EXPECT_EQ(text(broken->replaceWithString(s("(ab"), s("x"))), "(ab");
}

TEST_F(StringRegExpTest, GlobalExecWalksLastIndex) {
  RegExpObject* r = re("X", "g");
  String* subject = s("aXbX");
  struct Step {
    int32_t index;  // -1: no match
    int32_t lastIndex;
  };
  for (const Step& step : {Step{1, 2}, Step{3, 4}, Step{-1, 0}, Step{1, 2}}) {
    const Atom m = r->exec(subject);
    if (step.index < 0) EXPECT_EQ(m, kNullObjectAtom);
    else EXPECT_EQ(atomIntValue(property(m, "index")), step.index);
    EXPECT_EQ(r->getLastIndex(), step.lastIndex);
  }
  // Positions count a character beyond the BMP once.
  RegExpObject* wide = re("X", "g");
  String* astral =
      s("\xF0\x9F\x98\x80"
        "aX\xC3\xA9X");
  EXPECT_EQ(atomIntValue(property(wide->exec(astral), "index")), 2);
  EXPECT_EQ(wide->getLastIndex(), 3);
  EXPECT_EQ(atomIntValue(property(wide->exec(astral), "index")), 4);
  EXPECT_EQ(re("b")->search(s("\xF0\x9F\x98\x80"
                              "ab")),
            2);
}

// Unit offsets and character positions of a matcher, in any order, on
// texts whose pairs are sparse (the matcher keeps their offsets) or dense
// (it counts the units between positions), read in place or through a copy
// (an unpaired surrogate), against the positions counted here.
TEST_F(StringRegExpTest, PositionsConvertTheSameWithPairsKeptOrCounted) {
  const std::u16string pair = u"\U0001F338";
  struct Case {
    int32_t every;  // a pair after every this many other units
    bool lone;      // an unpaired surrogate at the start
    bool kept;
  };
  std::mt19937 random(2026);
  for (const Case& c : {Case{40, false, true}, Case{40, true, true}, Case{3, false, false},
                        Case{3, true, false}, Case{29, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.every << (c.lone ? " lone" : ""));
    std::u16string units = c.lone ? u"\xD800" : u"";
    while (units.size() < 4000) {
      units.append(size_t(c.every), u'a');
      units += pair;
    }
    // characterAt[u]: the position of unit offset u, the characters that
    // start below it (so a pair that it cuts counts whole).
    const auto isLow = [](char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; };
    const auto isHigh = [](char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; };
    std::vector<int32_t> characterAt(units.size() + 1);
    for (size_t u = 0, count = 0; u <= units.size(); ++u) {
      characterAt[u] = int32_t(count);
      if (u < units.size() && !(isLow(units[u]) && u > 0 && isHigh(units[u - 1]))) ++count;
    }
    String* subject = String::createUtf16(core, units);
    RegExpMatcher m(core, subject);
    EXPECT_EQ(m.keepsPairStarts(), c.kept);
    const int32_t length = int32_t(units.size());
    for (int32_t step = 0; step < 3000; ++step) {
      // Mostly forward, as a walk goes; now and then back or out of range.
      const int32_t u = step % 7 == 0 ? int32_t(random() % uint32_t(length + 20)) - 10
                                      : std::min(length, step * length / 3000 + int32_t(random() % 9));
      const int32_t expected = characterAt[size_t(std::clamp(u, 0, length))];
      ASSERT_EQ(m.toCharacters(u), expected) << u;
      // Back to units from the position just converted: the offset, or past
      // a pair it cut.
      const int32_t back = m.toUnits(expected);
      EXPECT_EQ(characterAt[size_t(back)], expected) << u;
      EXPECT_GE(back, std::clamp(u, 0, length)) << u;
      EXPECT_LE(back, std::clamp(u, 0, length) + 1) << u;
    }
  }
}

TEST_F(StringRegExpTest, GlobalMatchAndEmptyMatches) {
  RegExpObject* stars = re("x*", "g");
  EXPECT_EQ(show(stars->match(s("abc"))), "");
  EXPECT_EQ(stars->getLastIndex(), 1);
  RegExpObject* digits = re("[0-9]+", "g");
  EXPECT_EQ(show(digits->match(s("a1b22c333"))), "1|22|333");
  EXPECT_EQ(show(re("([0-9])")->match(s("a1b2"))), "1|1");
  EXPECT_EQ(show(re("z")->match(s("a1b2"))), "null");
  EXPECT_EQ(show(StringClass::matchString(top, s("a.b"), str("."))), "a");
  EXPECT_EQ(StringClass::searchString(top, s("a.b"), str("b")), 2);
}

TEST_F(StringRegExpTest, ReplaceExpandsTheReplacementText) {
  struct Case {
    const char* source;
    const char* flags;
    const char* subject;
    const char* replacement;
    const char* expected;
  };
  const Case cases[] = {
      {"(a)(b)?", "", "ac", "[$1|$2|$0|$$]", "[a|$2|$0|$]c"},
      {"(a)?(b)", "", "b", "[$1|$2]", "[|b]"},
      {"x*", "g", "ab", "-", "-a-b-"},
      {"b", "", "abc", "[$`|$'|$&]", "a[a|c|b]c"},
      {"b", "g", "abcb", "$", "a$c$"},
      {"(a)", "", "a", "$10$1$x", "a0a$x"},
      {"((((((((((a))))))))))", "", "a", "$10|$11", "a|a1"},
      {"", "g",
       "\xC3\xA9"
       "a",
       ".", ".\xC3\xA9.a."},
      {"o", "g", "\xF0\x9F\x98\x80o\xF0\x9F\x98\x80", "0",
       "\xF0\x9F\x98\x80"
       "0\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(re(c.source, c.flags)->replaceWithString(s(c.subject), s(c.replacement))), c.expected)
        << c.source;
  }
  EXPECT_EQ(text(StringClass::replaceString(top, s("abc"), re("B", "i")->asAtom(), str("x$&"))), "axbc");
}

TEST_F(StringRegExpTest, ReplaceWithAFunction) {
  Traits* replacerT = type("Replacer", kBuiltinFunction, objectT, sizeof(Replacer));
  core->builtinTraits().traits[kBuiltinFunction] = replacerT;
  ClassClosure* replacers = makeClass(replacerT);
  VTable* ivtable = replacers->instanceVTable();
  const uint32_t total = ivtable->traits->totalSize();
  auto* f = hold(new (gc, total > sizeof(Replacer) ? total - sizeof(Replacer) : 0)
                     Replacer(ivtable, replacers->prototypePtr()));
  // Groups up to the last that took part, unset ones empty, then the
  // position in characters and the subject.
  EXPECT_EQ(text(re("(a)(b)?(c)?", "g")->replaceWithFunction(s("\xC3\xA9xab-a"), f->asAtom())),
            "\xC3\xA9x[ab,a,b,2,\xC3\xA9xab-a]-[a,a,5,\xC3\xA9xab-a]");
  EXPECT_EQ(f->calls, 2);
  EXPECT_EQ(text(re("q")->replaceWithFunction(s("abc"), f->asAtom())), "abc");
  EXPECT_EQ(f->calls, 2);
  // A string pattern calls it with the pattern, the position and the subject.
  EXPECT_EQ(text(StringClass::replaceString(top, s("abcb"), str("b"), f->asAtom())), "a[b,1,abcb]cb");
  EXPECT_EQ(text(StringClass::replaceString(top, s("abc"), re("C", "i")->asAtom(), f->asAtom())),
            "ab[c,2,abc]");
  // What is not an object raises TypeError 1006 once a match is found.
  EXPECT_EQ(text(re("z")->replaceWithFunction(s("abc"), makeIntAtom(1))), "abc");
  const Raised raised = raisedBy([&] { re("b")->replaceWithFunction(s("abc"), makeIntAtom(1)); });
  EXPECT_EQ(raised.errorClass, ErrorClass::kTypeError);
  EXPECT_EQ(raised.id, 1006);
  EXPECT_EQ(raised.arg1, "value");
}

TEST_F(StringRegExpTest, SplitByPatterns) {
  struct Case {
    const char* source;
    const char* subject;
    uint32_t limit;
    const char* expected;
  };
  const Case cases[] = {
      {"([0-9])", "a1b2c", ~0u, "a|1|b|2|c"},
      {"([0-9])", "a1b2c", 2, "a|1"},
      {"", "abc", ~0u, "a|b|c"},
      {"x*", "abc", ~0u, "abc"},
      {"(x)?(y)", "ayb", ~0u, "a|u|y|b"},
      {",", "a,b,", ~0u, "a|b|"},
      {"", "\xC3\xA9\xF0\x9F\x98\x80", ~0u, "\xC3\xA9|\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(re(c.source)->split(s(c.subject), c.limit)), c.expected) << c.source << " " << c.limit;
  }
  EXPECT_EQ(show(StringClass::splitString(top, s("a1b"), re("[0-9]")->asAtom(), ~0u)), "a|b");
}

TEST_F(StringRegExpTest, ClassCallsAndConstructs) {
  RegExpObject* r = re("a", "g");
  Atom args[3] = {kUndefinedAtom, r->asAtom(), kUndefinedAtom};
  EXPECT_EQ(regexps->call(1, args), r->asAtom());
  EXPECT_EQ(regexps->call(2, args), r->asAtom());
  const Atom copy = regexps->construct(1, args);
  EXPECT_NE(copy, r->asAtom());
  EXPECT_EQ(RegExpClass::asRegExp(copy)->getGlobal(), 1);
  args[2] = str("g");
  const Raised raised = raisedBy([&] { regexps->construct(2, args); });
  EXPECT_EQ(raised.errorClass, ErrorClass::kTypeError);
  EXPECT_EQ(raised.id, 1100);
  Atom none[1] = {kUndefinedAtom};
  EXPECT_EQ(text(RegExpClass::asRegExp(regexps->construct(0, none))->getSource()), "");
  auto* prototype = RegExpClass::asRegExp(regexps->getPrototype());
  ASSERT_NE(prototype, nullptr);
  EXPECT_EQ(text(prototype->getSource()), "(?:)");
  Atom callArgs[2] = {kUndefinedAtom, str("xa")};
  EXPECT_EQ(show(r->call(1, callArgs)), "a");
}

// ---------------------------------------------------------------- cross-check

// pcre2test's text with its \x{...} escapes as UTF-8, and its length in
// characters.
std::string unescapeTool(const std::string& in, int32_t& chars) {
  std::string out;
  chars = 0;
  for (size_t i = 0; i < in.size(); ++chars) {
    if (in.compare(i, 3, "\\x{") == 0) {
      const size_t close = in.find('}', i);
      uint32_t cp = uint32_t(std::stoul(in.substr(i + 3, close - i - 3), nullptr, 16));
      if (cp < 0x80) out += char(cp);
      else if (cp < 0x800) out += {char(0xC0 | cp >> 6), char(0x80 | (cp & 0x3F))};
      else if (cp < 0x10000)
        out += {char(0xE0 | cp >> 12), char(0x80 | (cp >> 6 & 0x3F)), char(0x80 | (cp & 0x3F))};
      else
        out += {char(0xF0 | cp >> 18), char(0x80 | (cp >> 12 & 0x3F)), char(0x80 | (cp >> 6 & 0x3F)),
                char(0x80 | (cp & 0x3F))};
      i = close + 1;
    } else {
      out += in[i++];
    }
  }
  return out;
}

TEST_F(StringRegExpTest, GroupTextsAndPositionsAgreeWithPcre2test) {
  struct Case {
    const char* pattern;  // pcre2test syntax, also ours
    const char* subject;  // with \x{...} escapes
  };
  const Case cases[] = {
      {"(a)(b)?(c)", "xxac"},
      {"(\\x{1F600})(b)?(c)", "\\x{e9}\\x{1F600}cz"},
      {"([a-z]+)([0-9]*)", "\\x{3b1}\\x{3b2}abc12"},
      {"(?:(x)|(y))+z", "qqxyxz"},
      {"((.)(.))\\3", "\\x{10000}\\x{10001}\\x{10002}\\x{10002}"},
  };
  for (const Case& c : cases) {
    const std::string file = ::testing::TempDir() + "regexp_case_" + std::to_string(getpid()) + ".txt";
    FILE* f = std::fopen(file.c_str(), "w");
    std::fprintf(f, "/%s/utf,allaftertext\n  %s\n\n", c.pattern, c.subject);
    std::fclose(f);
    int32_t subjectChars = 0;
    const std::string subject = unescapeTool(c.subject, subjectChars);
    const Atom m = re(c.pattern)->exec(s(subject));
    ASSERT_NE(m, kNullObjectAtom) << c.pattern;
    auto* groups = static_cast<ArrayObject*>(atomPtr(m));
    std::vector<std::string> lines = runToolLines("pcre2test " + file);
    std::remove(file.c_str());
    uint32_t group = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (line.size() < 4 || line[0] != ' ' || line.find(": ") == std::string::npos) continue;
      group = uint32_t(std::stoul(line.substr(1)));
      const std::string value = line.substr(line.find(": ") + 2);
      if (value == "<unset>") {
        if (group < groups->getLength()) {
          EXPECT_EQ(groups->getUintProperty(group), kUndefinedAtom);
        }
        continue;
      }
      int32_t valueChars = 0, afterChars = 0;
      const std::string expected = unescapeTool(value, valueChars);
      ASSERT_LT(i + 1, lines.size());
      const std::string& after = lines[i + 1];
      unescapeTool(after.substr(after.find("+ ") + 2), afterChars);
      EXPECT_EQ(text(groups->getUintProperty(group)), expected) << c.pattern << " group " << group;
      if (group != 0) continue;
      // The whole match's offsets: its start, and its end as a global
      // RegExp's lastIndex.
      EXPECT_EQ(atomIntValue(property(m, "index")), subjectChars - valueChars - afterChars) << c.pattern;
      RegExpObject* global = re(c.pattern, "g");
      ASSERT_NE(global->exec(s(subject)), kNullObjectAtom) << c.pattern;
      EXPECT_EQ(global->getLastIndex(), subjectChars - afterChars) << c.pattern;
    }
    EXPECT_GT(group, 0u) << c.pattern;
  }
}

// ---------------------------------------------------------------- matching in place

// The text as a string of the given width (UTF-8 in, 8-bit only when it fits).
String* widthString(AvmCore* core, const std::u16string& units, int32_t width) {
  return String::createUtf16(core, units, width);
}

TEST_F(StringRegExpTest, EightBitAndSixteenBitSubjectsMatchAlike) {
  // Every operation on the same text as an 8-bit and as a 16-bit string:
  // ASCII text is read in place by the 8-bit code, Latin-1 beyond ASCII is
  // widened (case folding beyond ASCII included), 16-bit text is read in place.
  struct Case {
    const char16_t* source;
    const char* flags;
    const char16_t* subject;
    const char* match;  // the global match's texts, or the first match's groups
  };
  const Case cases[] = {
      {u"[a-z]+", "g", u"ab cd", "ab|cd"},
      {u"\u00E9+", "gi", u"x\u00C9\u00E9y\u00E9", "\xC3\x89\xC3\xA9|\xC3\xA9"},
      {u"\u00FF", "i", u"a\u00FFb", "\xC3\xBF"},
      {u"\u0178", "i", u"a\u00FFb", "\xC3\xBF"},
      {u"k", "gi", u"kK", "k|K"},
      {u"(\\w)(\\d)", "", u"\u00E9a1", "a1|a|1"},
      {u".", "g", u"a\u00E0", "a|\xC3\xA0"},
  };
  for (const Case& c : cases) {
    for (int32_t width : {kWidth8, kWidth16}) {
      String* subject = widthString(core, c.subject, width);
      ASSERT_EQ(subject->width(), width);
      EXPECT_EQ(show(local(c.source, c.flags)->match(subject)), c.match)
          << text(local(c.source)->getSource()) << " width " << width;
      EXPECT_EQ(
          text(local(c.source, c.flags)->replaceWithString(subject, s("<$&>"))),
          text(
              local(c.source, c.flags)->replaceWithString(widthString(core, c.subject, kWidth16), s("<$&>"))))
          << width;
    }
  }
  // An 8-bit ASCII subject is read in place; Latin-1 beyond ASCII through a copy.
  RegExpObject* x = re("x", "g");
  x->exec(widthString(core, u"axb", kWidth8));
  EXPECT_EQ(x->keptCopyUnits(), 0);
  x->exec(widthString(core, u"\u00E9xb", kWidth8));
  EXPECT_EQ(x->keptCopyUnits(), 3);
  x->exec(widthString(core, u"\u0100xb", kWidth16));
  EXPECT_EQ(x->keptCopyUnits(), 0);
}

// Characters of a 16-bit text as RegExp positions count them (a pair once,
// a lone surrogate once) and as its UTF-8 form reads (a lone surrogate as
// U+FFFD): the oracle of the surrogate tests.
struct CharacterModel {
  std::vector<int32_t> unitOf;  // unit offset of each character, then the length
  std::vector<std::string> utf8;
};

CharacterModel modelOf(const std::u16string& units) {
  CharacterModel model;
  for (size_t i = 0; i < units.size();) {
    model.unitOf.push_back(int32_t(i));
    const uint32_t u = units[i];
    uint32_t cp = u;
    size_t n = 1;
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      cp = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      n = 2;
    } else if (u >= 0xD800 && u < 0xE000) {
      cp = 0xFFFD;
    }
    std::string bytes;
    if (cp < 0x80) bytes += char(cp);
    else if (cp < 0x800) bytes += {char(0xC0 | cp >> 6), char(0x80 | (cp & 0x3F))};
    else if (cp < 0x10000)
      bytes += {char(0xE0 | cp >> 12), char(0x80 | (cp >> 6 & 0x3F)), char(0x80 | (cp & 0x3F))};
    else
      bytes += {char(0xF0 | cp >> 18), char(0x80 | (cp >> 12 & 0x3F)), char(0x80 | (cp >> 6 & 0x3F)),
                char(0x80 | (cp & 0x3F))};
    model.utf8.push_back(bytes);
    i += n;
  }
  model.unitOf.push_back(int32_t(units.size()));
  return model;
}

TEST_F(StringRegExpTest, SurrogatePairsAndLoneSurrogatesKeepCharacterPositions) {
  // Seeded texts of ASCII, Persian letters, pairs and lone surrogates, long
  // enough that the counting runs over whole words of four units.
  const std::u16string pieces[] = {u"a",
                                   u"X",
                                   u"\u0634",
                                   u"\U0001F600",
                                   std::u16string(1, char16_t(0xD83D)),
                                   std::u16string(1, char16_t(0xDE00)),
                                   u"\u00E9"};
  std::mt19937 random(1403);
  for (int round = 0; round < 40; ++round) {
    std::u16string units;
    const int32_t count = int32_t(random() % 120);
    for (int32_t i = 0; i < count; ++i) units += pieces[random() % std::size(pieces)];
    const CharacterModel model = modelOf(units);
    String* subject = widthString(core, units, kWidth16);
    // The global exec walk: index and lastIndex in characters.
    RegExpObject* xs = local(u"X", "g");
    std::vector<int32_t> expected;
    for (size_t c = 0; c + 1 < model.unitOf.size(); ++c) {
      if (model.utf8[c] == "X") expected.push_back(int32_t(c));
    }
    for (int32_t at : expected) {
      const Atom m = xs->exec(subject);
      ASSERT_NE(m, kNullObjectAtom) << round;
      EXPECT_EQ(atomIntValue(property(m, "index")), at) << round;
      EXPECT_EQ(xs->getLastIndex(), at + 1) << round;
    }
    EXPECT_EQ(xs->exec(subject), kNullObjectAtom) << round;
    EXPECT_EQ(xs->getLastIndex(), 0);
    // Every character through the global match, and the search of the last X.
    std::string all;
    for (const std::string& c : model.utf8) all += (all.empty() ? "" : "|") + c;
    EXPECT_EQ(show(local(u".", "gs")->match(subject)), all) << round;
    EXPECT_EQ(local(u"X(?!.*X)", "s")->search(subject), expected.empty() ? -1 : expected.back()) << round;
    // Split by the empty pattern gives the characters, replace keeps them.
    if (!model.utf8.empty()) {
      EXPECT_EQ(show(local(u"")->split(subject, ~0u)), all) << round;
    }
    std::string replaced;
    for (const std::string& c : model.utf8) replaced += c == "X" ? "[X]" : c;
    EXPECT_EQ(text(local(u"X", "g")->replaceWithString(subject, s("[$&]"))), replaced) << round;
  }
}

// A match after a long run of pairs: the count of pairs before it is taken
// in one step, over runs that end on and beside an eight-unit block and
// runs long enough that a pair's lane counts past 32767 blocks.
TEST_F(StringRegExpTest, CharacterPositionsAfterLongRunsOfPairs) {
  const struct {
    int32_t ascii;  // units before the pairs (shifts the pairs' lanes)
    int32_t pairs;
  } cases[] = {{0, 0}, {0, 1},      {1, 3},      {0, 4},      {1, 4},
               {0, 5}, {1, 131068}, {0, 131072}, {1, 131073}, {0, 300000}};
  for (const auto& c : cases) {
    std::u16string units(size_t(c.ascii), u'a');
    for (int32_t i = 0; i < c.pairs; ++i) units += u"\U0001F600";
    units += u"X\U0001F600X";
    RegExpObject* xs = local(u"X", "g");
    String* subject = widthString(core, units, kWidth16);
    const int32_t first = c.ascii + c.pairs;
    for (int32_t at : {first, first + 2}) {
      const Atom m = xs->exec(subject);
      ASSERT_NE(m, kNullObjectAtom) << c.pairs;
      EXPECT_EQ(atomIntValue(property(m, "index")), at) << c.ascii << " " << c.pairs;
      EXPECT_EQ(xs->getLastIndex(), at + 1) << c.ascii << " " << c.pairs;
    }
  }
}

TEST_F(StringRegExpTest, LastIndexMovesTheWalkAnywhere) {
  // Characters: a 😀 X b X c (the pair counts once).
  String* subject = widthString(core, u"a\U0001F600XbXc", kWidth16);
  RegExpObject* r = re("X", "g");
  struct Step {
    int32_t setTo;  // -2: leave lastIndex as the walk left it
    int32_t index;  // -1: no match
    int32_t lastIndex;
  };
  const Step steps[] = {
      {-2, 2, 3}, {-2, 4, 5},  {0, 2, 3},  // back to the start
      {4, 4, 5},  {3, 4, 5},               // forward and back again
      {6, -1, 0},                          // at the end: nothing left
      {7, -1, 0}, {-1, -1, 0}, {100, -1, 0}, {-2, 2, 3},
  };
  for (const Step& step : steps) {
    if (step.setTo != -2) r->setLastIndex(step.setTo);
    const Atom m = r->exec(subject);
    if (step.index < 0) EXPECT_EQ(m, kNullObjectAtom) << step.setTo;
    else EXPECT_EQ(atomIntValue(property(m, "index")), step.index) << step.setTo;
    EXPECT_EQ(r->getLastIndex(), step.lastIndex) << step.setTo;
  }
  // An empty match at the very end, and past the end of a text of
  // characters beyond ASCII (no longer read by the UTF-8 length).
  RegExpObject* empty = re("x*", "g");
  String* latin = widthString(core, u"\u00E9\u00E9", kWidth8);
  empty->setLastIndex(2);
  ASSERT_NE(empty->exec(latin), kNullObjectAtom);
  EXPECT_EQ(atomIntValue(property(empty->exec(latin), "index")), 2);
  empty->setLastIndex(3);
  EXPECT_EQ(empty->exec(latin), kNullObjectAtom);
  EXPECT_EQ(empty->getLastIndex(), 0);
  // There is no sticky flag: 'y' is ignored like any other letter.
  RegExpObject* sticky = re("X", "y");
  EXPECT_EQ(sticky->getGlobal(), 0);
  sticky->setLastIndex(4);
  EXPECT_EQ(atomIntValue(property(sticky->exec(subject), "index")), 2);
  EXPECT_EQ(sticky->getLastIndex(), 4);
  RegExpObject* globalSticky = re("X", "gy");
  globalSticky->setLastIndex(3);
  EXPECT_EQ(atomIntValue(property(globalSticky->exec(subject), "index")), 4);
}

TEST_F(StringRegExpTest, TheKeptMatcherFollowsItsSubject) {
  RegExpObject* r = re("X", "g");
  // Two subjects in turn: each exec reads its own text, whatever was kept.
  String* latin = hold(widthString(core, u"\u00E9X\u00E9X", kWidth8));
  String* ascii = hold(widthString(core, u"aaXaX", kWidth8));
  EXPECT_EQ(atomIntValue(property(r->exec(latin), "index")), 1);
  EXPECT_EQ(atomIntValue(property(r->exec(ascii), "index")), 2);  // lastIndex 2 from the first
  EXPECT_EQ(r->getLastIndex(), 3);
  EXPECT_EQ(atomIntValue(property(r->exec(latin), "index")), 3);
  EXPECT_EQ(r->exec(latin), kNullObjectAtom);
  // A subject that is gone: its slot is taken by a new string of another
  // kind, which must not be read through what was kept for the first.
  // The match names its subject as its input, so it goes first: freeing a
  // string that a live object still counts is no state a program reaches.
  String* first = widthString(core, u"\u00E9\u00E9X\u00E9", kWidth8);
  const Atom firstMatch = r->exec(first);
  EXPECT_EQ(atomIntValue(property(firstMatch, "index")), 2);
  EXPECT_EQ(r->keptCopyUnits(), 4);
  delete static_cast<ScriptObject*>(atomPtr(firstMatch));
  delete first;
  String* second = widthString(core, u"aXaa", kWidth8);
  r->setLastIndex(0);
  const Atom m = r->exec(second);
  ASSERT_NE(m, kNullObjectAtom);
  EXPECT_EQ(atomIntValue(property(m, "index")), 1);
  EXPECT_EQ(text(property(m, "input")), "aXaa");
  EXPECT_EQ(r->keptCopyUnits(), 0);
  // A large copy is kept only while a global walk is under way.
  std::u16string big(size_t(RegExpObject::kKeptCopyLimit) + 10, u'\u00E9');
  big[5] = u'X';
  String* large = hold(widthString(core, big, kWidth8));
  RegExpObject* once = re("X");
  EXPECT_EQ(once->search(large), 5);
  EXPECT_EQ(once->keptCopyUnits(), 0);
  once->setLastIndex(3);  // no walk without the global flag
  EXPECT_EQ(atomIntValue(property(once->exec(large), "index")), 5);
  EXPECT_EQ(once->keptCopyUnits(), 0);
  r->setLastIndex(0);
  ASSERT_NE(r->exec(large), kNullObjectAtom);
  EXPECT_EQ(r->keptCopyUnits(), int32_t(big.size()));
  EXPECT_EQ(r->exec(large), kNullObjectAtom);  // the walk ends: lastIndex 0
  EXPECT_EQ(r->keptCopyUnits(), 0);
}

// A callable object that execs its RegExp on another subject when called,
// and answers the match's index.
class Reentrant final : public ScriptObject {
 public:
  using ScriptObject::ScriptObject;
  Atom call(int32_t, Atom*) override {
    const Atom m = regexp->exec(other);
    return m == kNullObjectAtom ? core()->newStringFromLatin1("none")->asAtom()
                                : atomToString(core(), property(m))->asAtom();
  }
  Atom property(Atom m) {
    return static_cast<ScriptObject*>(atomPtr(m))->getAtomProperty(core()->internLatin1("index")->asAtom());
  }
  RegExpObject* regexp = nullptr;
  String* other = nullptr;
};

TEST_F(StringRegExpTest, ACallbackThatMatchesAgainGetsItsOwnMatcher) {
  Traits* callerT = type("Reentrant", kBuiltinFunction, objectT, sizeof(Reentrant));
  core->builtinTraits().traits[kBuiltinFunction] = callerT;
  ClassClosure* callers = makeClass(callerT);
  VTable* ivtable = callers->instanceVTable();
  const uint32_t total = ivtable->traits->totalSize();
  auto* f = hold(new (gc, total > sizeof(Reentrant) ? total - sizeof(Reentrant) : 0)
                     Reentrant(ivtable, callers->prototypePtr()));
  RegExpObject* r = re("o", "g");
  f->regexp = r;
  f->other = hold(widthString(core, u"\u00E9\u00E9\u00E9o", kWidth8));
  // Each callback's exec walks the other subject on from the lastIndex the
  // last one left (found at 3, then nothing, then 3 again); the outer walk
  // goes on over its own text all the same.
  EXPECT_EQ(text(r->replaceWithFunction(widthString(core, u"\u0634o\U0001F600oo", kWidth16), f->asAtom())),
            "\xD8\xB4"
            "3\xF0\x9F\x98\x80"
            "none3");
}

// ---------------------------------------------------------------- appended text

// Parts of appended text through the String natives and RegExp, each part's
// UTF-8 and UTF-16 copies against python3's encodings of the same part
// (str.encode('utf-8') and 'utf-16-le', generated once and kept here; a
// list of parts is joined by '|'). Left strings come in every form whose
// pure-ASCII mark the append may meet: marked at creation, marked later by
// the UTF-8 copy or the matcher (before the append, or on the owner after
// it), static (the append copies), and 16-bit with room.
TEST_F(StringRegExpTest, PartsOfAppendedTextCopyAsTheirOwnText) {
  struct Append {
    const char* left;
    const char* right;  // UTF-8; 16-bit when it holds a unit beyond 0xFF
  };
  const Append appends[] = {
      {"ab", "c,d"},                                               // ASCII onto ASCII
      {"ab", "\xC3\xA9,\xC3\xBC"},                                 // Latin-1 onto ASCII
      {"aa", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},  // six units of two bytes each
      {"ab", "\xD0\xB6,\xE2\x82\xAC"},                             // 16-bit onto ASCII
  };
  enum Op { kWhole, kSubstring, kSliceFrom, kSliceBack, kSubstr, kCharAt, kSplit, kUpperSlice, kMatchSlice };
  struct Part {
    int append;
    Op op;
    const char* utf8;
    const char16_t* utf16;
  };
  const Part parts[] = {
      {0, kWhole, "abc,d", u"abc,d"},
      {0, kSubstring, "bc", u"bc"},
      {0, kSliceFrom, "bc,d", u"bc,d"},
      {0, kSliceBack, "c,", u"c,"},
      {0, kSubstr, "c,d", u"c,d"},
      {0, kCharAt, "c", u"c"},
      {0, kSplit, "abc|d", u"abc|d"},
      {0, kUpperSlice, "BC,D", u"BC,D"},
      {0, kMatchSlice, "b|c|,|d", u"b|c|,|d"},
      {1, kWhole, "ab\xC3\xA9,\xC3\xBC", u"ab\u00E9,\u00FC"},
      {1, kSubstring, "b\xC3\xA9", u"b\u00E9"},
      {1, kSliceFrom, "b\xC3\xA9,\xC3\xBC", u"b\u00E9,\u00FC"},
      {1, kSliceBack, "\xC3\xA9,", u"\u00E9,"},
      {1, kSubstr, "\xC3\xA9,\xC3\xBC", u"\u00E9,\u00FC"},
      {1, kCharAt, "\xC3\xA9", u"\u00E9"},
      {1, kSplit, "ab\xC3\xA9|\xC3\xBC", u"ab\u00E9|\u00FC"},
      {1, kUpperSlice, "B\xC3\x89,\xC3\x9C", u"B\u00C9,\u00DC"},
      {1, kMatchSlice, "b|\xC3\xA9|,|\xC3\xBC", u"b|\u00E9|,|\u00FC"},
      {2, kWhole, "aa\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       u"aa\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"},
      {2, kSubstring, "a\xC3\xA9", u"a\u00E9"},
      {2, kSliceFrom, "a\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       u"a\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"},
      {2, kSliceBack, "\xC3\xA9\xC3\xA9", u"\u00E9\u00E9"},
      {2, kSubstr, "\xC3\xA9\xC3\xA9\xC3\xA9", u"\u00E9\u00E9\u00E9"},
      {2, kCharAt, "\xC3\xA9", u"\u00E9"},
      {2, kSplit, "aa\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       u"aa\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"},
      {2, kUpperSlice, "A\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89",
       u"A\u00C9\u00C9\u00C9\u00C9\u00C9\u00C9"},
      {2, kMatchSlice, "a|\xC3\xA9|\xC3\xA9|\xC3\xA9|\xC3\xA9|\xC3\xA9|\xC3\xA9",
       u"a|\u00E9|\u00E9|\u00E9|\u00E9|\u00E9|\u00E9"},
      {3, kWhole, "ab\xD0\xB6,\xE2\x82\xAC", u"ab\u0436,\u20AC"},
      {3, kSubstring, "b\xD0\xB6", u"b\u0436"},
      {3, kSliceFrom, "b\xD0\xB6,\xE2\x82\xAC", u"b\u0436,\u20AC"},
      {3, kSliceBack, "\xD0\xB6,", u"\u0436,"},
      {3, kSubstr, "\xD0\xB6,\xE2\x82\xAC", u"\u0436,\u20AC"},
      {3, kCharAt, "\xD0\xB6", u"\u0436"},
      {3, kSplit, "ab\xD0\xB6|\xE2\x82\xAC", u"ab\u0436|\u20AC"},
      {3, kUpperSlice, "B\xD0\x96,\xE2\x82\xAC", u"B\u0416,\u20AC"},
      {3, kMatchSlice, "b|\xD0\xB6|,|\xE2\x82\xAC", u"b|\u0436|,|\u20AC"},
  };
  enum Form { kMarkedAtCreation, kMarkedByCopy, kMarkedByMatcher, kOwnerMarkedAfter, kStatic, kWideWithRoom };
  struct LeftForm {
    const char* name;
    Form form;
  };
  const LeftForm forms[] = {
      {"marked at creation", kMarkedAtCreation},
      {"marked by the copy", kMarkedByCopy},
      {"marked by the matcher", kMarkedByMatcher},
      {"owner marked after", kOwnerMarkedAfter},
      {"static", kStatic},
      {"16-bit with room", kWideWithRoom},
  };
  const auto makeLeft = [&](Form form, std::string_view ascii) -> String* {
    switch (form) {
      case kMarkedAtCreation:
        return s(std::string(ascii));
      case kMarkedByCopy: {
        String* left = newConstantString(core, ascii);
        (void)Utf8StringCopy(left);
        return left;
      }
      case kMarkedByMatcher: {
        String* left = newConstantString(core, ascii);
        (void)re("x")->exec(left);
        return left;
      }
      case kOwnerMarkedAfter:
        return newConstantString(core, ascii);
      case kStatic:
        return newStringFromUtf8(core, ascii, kWidthAuto, true);
      case kWideWithRoom: {
        const std::u16string units(ascii.begin(), ascii.end());
        return String::createDynamic(gc, units.data(), int32_t(units.size()), kWidth16, false, 8);
      }
    }
    return nullptr;
  };
  // One part as its string's atom, several as an Array (which holds them
  // through a collection; a C++ container would not).
  const auto partsOf = [&](String* whole, Op op) -> Atom {
    const auto sliceFrom1 = [&] { return StringClass::slice(nullptr, whole, 1, 2147483647); };
    switch (op) {
      case kWhole:
        return whole->asAtom();
      case kSubstring:
        return StringClass::substring(nullptr, whole, 1, 3)->asAtom();
      case kSliceFrom:
        return sliceFrom1()->asAtom();
      case kSliceBack:
        return StringClass::slice(nullptr, whole, -3, -1)->asAtom();
      case kSubstr:
        return StringClass::substr(nullptr, whole, 2, 3)->asAtom();
      case kCharAt:
        return StringClass::charAt(env, whole, 2)->asAtom();
      case kSplit:
        return StringClass::splitString(top, whole, str(","), ~0u)->asAtom();
      case kUpperSlice:
        return StringClass::toUpperCase(nullptr, sliceFrom1())->asAtom();
      case kMatchSlice:
        return re(".", "g")->match(sliceFrom1());
    }
    return kUndefinedAtom;
  };
  for (const LeftForm& f : forms) {
    for (size_t k = 0; k < std::size(appends); ++k) {
      SCOPED_TRACE(std::string(f.name) + " + " + appends[k].right);
      String* left = makeLeft(f.form, appends[k].left);
      String* right = s(appends[k].right);
      ASSERT_EQ(left->isPureAscii(), f.form != kOwnerMarkedAfter && f.form != kWideWithRoom);
      String* whole = String::concat(left, right);
      const bool inPlace = f.form != kStatic && left->width() >= right->width();
      ASSERT_EQ(whole->isDependent(), inPlace) << "the table covers both paths of the append";
      if (f.form == kOwnerMarkedAfter) {
        (void)Utf8StringCopy(left);
        ASSERT_TRUE(left->isPureAscii()) << "the owner's own units are ASCII";
      }
      for (const Part& p : parts) {
        if (p.append != int(k)) continue;
        const Atom made = partsOf(whole, p.op);
        auto* list = atomIsString(made) ? nullptr : static_cast<ArrayObject*>(atomPtr(made));
        std::string utf8;
        std::u16string utf16;
        for (uint32_t i = 0; i < (list ? list->getLength() : 1u); ++i) {
          String* part = atomToString(core, list ? list->getUintProperty(i) : made);
          if (i > 0) utf8 += '|', utf16 += u'|';
          Utf8StringCopy copy8(part);
          EXPECT_EQ(std::strlen(copy8.c_str()), size_t(copy8.length())) << "op " << p.op;
          utf8.append(copy8.c_str(), size_t(copy8.length()));
          Utf16StringCopy copy16(part);
          const std::u16string units(copy16.c_str(), size_t(copy16.length()));
          if (part->isPureAscii()) {
            EXPECT_TRUE(std::all_of(units.begin(), units.end(), [](char16_t u) { return u < 128; }))
                << "op " << p.op << ": a mark over units of 128 and above";
          }
          utf16 += units;
        }
        EXPECT_EQ(utf8, p.utf8) << "op " << p.op;
        EXPECT_EQ(utf16, p.utf16) << "op " << p.op;
      }
      EXPECT_EQ(text(left), appends[k].left) << "the append changed no string's text";
    }
  }
}

// ---------------------------------------------------------------- robustness

TEST_F(StringRegExpTest, SubjectsThatAreNotWellFormedText) {
  const char16_t lone[] = {u'a', u'b', 0xD800};
  String* subject = String::createUtf16(core, {lone, 3}, kWidth16);
  RegExpObject* any = re(".", "g");
  EXPECT_EQ(show(any->match(subject)), "a|b|\xEF\xBF\xBD");
  EXPECT_EQ(show(re("")->split(subject, ~0u)).size(), 7u);
  EXPECT_EQ(re("b")->search(subject), 1);
  EXPECT_EQ(text(re("x*", "g")->replaceWithString(subject, s("-"))), "-a-b-\xEF\xBF\xBD-");
  // Random units through every operation.
  std::mt19937 random(29);
  for (int round = 0; round < 200; ++round) {
    char16_t units[24];
    const int32_t n = int32_t(random() % 24);
    for (int32_t i = 0; i < n; ++i) units[i] = char16_t(random());
    String* noise = String::createUtf16(core, {units, size_t(n)}, kWidth16);
    // Not held: the fixture's roots are few, and the stack keeps it.
    RegExpObject* r =
        regexps->newRegExp(s(round % 2 ? "(.)|\\p{L}*" : "[\\x{D800}-\\x{FFFF}]?"), s(round % 3 ? "g" : ""));
    r->setLastIndex(int32_t(random() % 30));
    r->exec(noise);
    r->match(noise);
    r->split(noise, ~0u);
    r->replaceWithString(noise, s("$1$&$`$'"));
    r->search(noise);
  }
}

TEST_F(StringRegExpTest, MatchLimitGivesNoMatchAndDepthTheStackOverflow) {
  // Exponential backtracking ends at the match limit: no match, no error.
  std::string many(40, 'a');
  EXPECT_EQ(re("(a+)+b")->exec(s(many + "c")), kNullObjectAtom);
  EXPECT_TRUE(core->events.empty());
  // A group repeated once per character nests as deep as the subject is long.
  std::string deep(300000, 'a');
  EXPECT_EQ(re("(?:a|b)*\\d")->exec(s(deep)), kNullObjectAtom);
  EXPECT_EQ(core->events, "o");
}

}  // namespace
}  // namespace velmora::test
