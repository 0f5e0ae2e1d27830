// The classic value conversions: text parsed as numbers by the running
// code's version, the texts and truth of each kind under the version rules,
// "toString" and "valueOf" results taken off the stack, primitives wrapped
// by the global constructors, and geometry read from plain objects.
#include "classic/calls/ScriptConversions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "classic/tests/ClassicCallsFixture.h"
#include "player/util/PlumoString.h"

namespace classic::test {
namespace {

using ScriptConversionsTest = ClassicCallsTest;

// Version 6 code reads "0x1A" as 26 and "017" as octal, 8 + 7 = 15, while version 5 code gives NaN
// and 17. With no context the hexadecimal form is read too. "018" holds a digit that is not octal,
// so it stays decimal 18.
TEST_F(ScriptConversionsTest, TextAsNumberByTheContextsVersion) {
  constexpr int kNoContext = 0;
  struct Case {
    const char* text;
    int32_t contextVersion;  // 0: no current context
    bool version4;
    // A sign is taken before octal digits but not before "0x", where it has to follow the prefix:
    // "0x-5" is -5 and "-0x10" is NaN. A leading space likewise spoils a hexadecimal text but not
    // a decimal one.
    double expected;  // NaN: NaN
  } cases[] = {
      {"0x1A", 6, false, 26},   {"0x1A", 5, false, NAN},  {"0x1A", kNoContext, false, 26},
      {"017", 6, false, 15},    {"017", 5, false, 17},    {"-0x10", 6, false, NAN},
      {"+0x10", 6, false, NAN}, {"0x-5", 6, false, -5},   {"-017", 6, false, -15},
      {"0", 6, false, 0},       {" 0x10", 6, false, NAN}, {" 12", 6, false, 12},
      {"12abc", 6, false, NAN}, {"12abc", 6, true, 12},   {"1.5e2", 5, false, 150},
      {"", 6, false, NAN},      {"", 6, true, 0},         {"018", 6, false, 18},
  };
  for (const Case& c : cases) {
    // All three settings are written for each case, since the fixture's state would otherwise
    // carry over from the case before.
    state.context = c.contextVersion != kNoContext;
    state.contextVersion = c.contextVersion;
    state.version4 = c.version4;
    const double n = calls->atomToNumber(string(c.text));
    // NaN compares unequal to itself, so those cases need their own test.
    if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(n)) << c.text << " at " << c.contextVersion;
    else EXPECT_EQ(n, c.expected) << c.text << " at " << c.contextVersion;
  }
  // Display-property stores keep NaN even in version-4 code.
  state.context = state.version4 = true;
  // The second argument turns off the version-4 leniency that reads "12abc" as 12; the integer
  // conversion on the next line still has it.
  EXPECT_TRUE(std::isnan(calls->atomToNumber(string("12abc"), true)));
  EXPECT_EQ(calls->atomToInt32(string("12abc")), 12);
}

TEST_F(ScriptConversionsTest, KindsAsTextNumberAndTruthByTheRules) {
  ScriptAtom undefined, null, yes, no;
  null.m_data = kAtomNull;
  ScriptAtom::initBoolean(yes, 1);
  ScriptAtom::initBoolean(no, 0);
  // Before the version-7 rules.
  EXPECT_EQ(text(undefined), "<none>");
  EXPECT_EQ(calls->atomToNumber(undefined), 0);
  EXPECT_EQ(calls->atomToNumber(null), 0);
  // Under these rules a string's truth is that of its number: "0" is 0 and "abc" is NaN, both
  // false, while "2" is true. The version-7 rules make "0" true.
  EXPECT_FALSE(calls->atomToBoolean(string("0")));
  EXPECT_TRUE(calls->atomToBoolean(string("2")));
  EXPECT_FALSE(calls->atomToBoolean(string("abc")));
  EXPECT_EQ(text(null), "null");
  EXPECT_EQ(text(yes), "true");
  EXPECT_EQ(text(number(0.5)), "0.5");
  EXPECT_EQ(text(number(1e21)), "1e+21");
  ScriptAtom small;
  ScriptAtom::initInt(small, -42, *names);
  EXPECT_EQ(text(small), "-42");
  ScriptAtom interned;
  calls->atomToStringAtom(interned, small);
  // A small integer becomes an index name, the same word that the name table gives for -42, so the
  // two can be compared as words without reading text.
  EXPECT_EQ(interned.m_data, names->indexNameAtom(-42, false));
  calls->atomToStringAtom(interned, undefined);
  EXPECT_EQ(interned.m_data, name("").m_data);

  // Under them.
  names->version7 = true;
  EXPECT_EQ(text(undefined), "undefined");
  EXPECT_TRUE(std::isnan(calls->atomToNumber(undefined)));
  EXPECT_TRUE(calls->atomToBoolean(string("0")));
  EXPECT_FALSE(calls->atomToBoolean(string("")));
  calls->atomToStringAtom(interned, undefined);
  EXPECT_EQ(interned.m_data, name("undefined").m_data);

  // Booleans of version-4 code print as digits.
  state.context = state.version4 = true;
  EXPECT_EQ(text(yes), "1");
  EXPECT_EQ(text(no), "0");
  EXPECT_EQ(calls->atomToNumber(yes), 1);
  EXPECT_FALSE(calls->atomToBoolean(number(NAN)));
}

// Conversions that call a script method must leave the stack as deep as they found it, whether the
// method returned a value, returned nothing or could not be called. The depth is checked after
// each group.
TEST_F(ScriptConversionsTest, MethodResultsArePoppedWhateverWasPushed) {
  ScriptObject* withText = object();
  set(withText, "toString", value(native([](ScriptObject*, void* record) {
        auto* call = static_cast<NativeCallInfo*>(record);
        ScriptAtom::assign(call->result, call->player->nameAtom("seven"));
      })));
  set(withText, "valueOf", value(native([](ScriptObject*, void* record) {
        ScriptAtom::setNumber(static_cast<NativeCallInfo*>(record)->result, 7,
                              call(record)->player->services());
      })));
  ScriptObject* plain = object();
  set(plain, "toString", value(object()));  // an object without native code
  // This function never sets its result; it is here only to be printed as a function.
  ScriptObject* function = native([](ScriptObject*, void*) {});
  const int32_t before = stackSize();
  EXPECT_EQ(text(value(withText)), "seven");
  EXPECT_EQ(calls->atomToNumber(value(withText)), 7);
  // The object stored as "toString" cannot be run, so the text falls back to the general form for
  // the object's type.
  EXPECT_EQ(text(value(plain)), "[type Object]");
  EXPECT_EQ(text(value(function)), "[type Function]");
  // No valueOf: the undefined result converts again.
  EXPECT_EQ(calls->atomToNumber(value(plain)), 0);
  // The missing valueOf yields undefined, and undefined is 0 under the older rules but NaN under
  // the version-7 rules.
  names->version7 = true;
  EXPECT_TRUE(std::isnan(calls->atomToNumber(value(plain))));
  // The flag goes back so that the conversions below run under the older rules again.
  names->version7 = false;
  EXPECT_TRUE(calls->atomToBoolean(value(plain)));
  EXPECT_EQ(stackSize(), before);

  // hint 0 asks a Date for its text and every other object for its value.
  HeldAtom primitive;
  EXPECT_TRUE(calls->toPrimitive(value(withText), primitive.atom, 0));
  EXPECT_EQ(calls->atomToNumber(primitive.atom), 7);
  // Only the kind changes: the same object with the same hint now answers with its toString,
  // "seven", instead of the 7 from valueOf.
  withText->setKind(kDateObjectKind);
  EXPECT_TRUE(calls->toPrimitive(value(withText), primitive.atom, 0));
  EXPECT_EQ(primitive.atom.m_data, name("seven").m_data);
  // A valueOf that returns an object leaves the conversion with false.
  ScriptObject* selfish = object();
  set(selfish, "valueOf", value(native([](ScriptObject*, void* record) {
        ScriptAtom::assign(call(record)->result, call(record)->thisValue);
      })));
  // Even this failed conversion must pop the object that valueOf returned, as the depth check
  // after it confirms.
  EXPECT_FALSE(calls->toPrimitive(value(selfish), primitive.atom, 1));
  EXPECT_EQ(stackSize(), before);
}

TEST_F(ScriptConversionsTest, PrimitivesWrapThroughTheGlobalConstructors) {
  HeldAtom wrapped;
  EXPECT_TRUE(calls->wrapPrimitive(number(2.5), wrapped.atom));
  ScriptObject* n = objectOfAtom(wrapped.atom);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->kind(), 1);
  EXPECT_EQ(n->primitiveValue().numberValue(), 2.5);
  // The new object's prototype is the constructor's.
  ScriptObject* numberClass = objectOfAtom(get(globals.global, "Number"));
  // Comparing with the prototype of the global "Number" shows that the wrapper was made by the
  // script-visible constructor.
  EXPECT_EQ(n->prototypeLink(), objectOfAtom(get(numberClass, "prototype")));

  const ScriptAtom s = string("abc");
  ScriptObject* wrappedString = calls->toObject(s);
  ASSERT_NE(wrappedString, nullptr);
  EXPECT_EQ(wrappedString->kind(), kStringObjectKind);
  // The wrapper holds the very same string word, not a copy of the text. That is why converting
  // the wrapper back to a wide string gives the original StringRep16 pointer.
  EXPECT_EQ(wrappedString->primitiveValue().m_data, s.m_data);
  EXPECT_EQ(text(value(wrappedString)), "abc");
  EXPECT_EQ(calls->atomToWideString(value(wrappedString)), static_cast<StringRep16*>(s.untaggedPointer()));

  ScriptAtom yes, undefined;
  ScriptAtom::initBoolean(yes, 1);
  EXPECT_EQ(calls->toObject(yes)->kind(), 3);
  // Undefined has no constructor to wrap it: wrapPrimitive reports false and toObject returns
  // null, so callers of toObject need a null check. An object needs no wrapping and is returned as
  // it is.
  EXPECT_FALSE(calls->wrapPrimitive(undefined, wrapped.atom));
  EXPECT_EQ(calls->toObject(undefined), nullptr);
  ScriptObject* o = object();
  EXPECT_EQ(calls->toObject(value(o)), o);
}

TEST_F(ScriptConversionsTest, WideStringsAndPlumoStrings) {
  ScriptAtom seven;
  ScriptAtom::initInt(seven, 7, *names);
  StringRep16* cached = calls->atomToWideString(seven);
  // The pointers are compared, not the texts: the string for 7 comes from the name table instead
  // of being built for this call.
  EXPECT_EQ(cached, names->table().indexName(*names, 7, false));
  // A code-page string does not serve a version-6 movie: a new one is made.
  names->version = 5;
  const ScriptAtom old = string("caf\xe9");
  names->version = 6;
  EXPECT_NE(calls->atomToWideString(old), static_cast<StringRep16*>(old.untaggedPointer()));
  ScriptAtom undefined;
  EXPECT_EQ(calls->atomToWideString(undefined), names->emptyString());
  player::PlumoString out;
  out.assignText("kept");
  // Undefined leaves the output string untouched, so whatever the caller had in it survives; a
  // number replaces it.
  calls->atomToPlumoString(undefined, out);
  EXPECT_STREQ(out.c_str(), "kept");
  calls->atomToPlumoString(number(-0.25), out);
  EXPECT_STREQ(out.c_str(), "-0.25");
}

TEST_F(ScriptConversionsTest, GeometryFromPlainObjects) {
  ScriptObject* r = object();
  set(r, "x", number(10.7));
  set(r, "y", string("-3"));
  set(r, "width", number(5));
  player::SRECT rect{};
  // All four members are required, and the rectangle is refused while "height" is missing.
  EXPECT_FALSE(calls->readRect(value(r), &rect));
  set(r, "height", number(2));
  ASSERT_TRUE(calls->readRect(value(r), &rect));
  // Members are converted like other values, so the text "-3" counts as a number, and fractions
  // are cut: 10.7 gives 10. The far edges are position plus size, 10 + 5 = 15 and -3 + 2 = -1.
  EXPECT_EQ(rect.xmin, 10);
  EXPECT_EQ(rect.xmax, 15);
  EXPECT_EQ(rect.ymin, -3);
  EXPECT_EQ(rect.ymax, -1);
  player::SPOINT point{};
  // A point needs only "x" and "y"; the extra members of the rectangle do no harm.
  ASSERT_TRUE(calls->readPoint(value(r), &point));
  EXPECT_EQ(point.x, 10);

  ScriptObject* m = object();
  // The names and the values are matched by position, so both arrays must keep the same order and
  // the loop's count of six.
  const char* parts[] = {"a", "b", "c", "d", "tx", "ty"};
  const double values[] = {2, 0, 0, 0.5, 1.55, -2};
  for (int i = 0; i < 6; ++i) set(m, parts[i], number(values[i]));
  player::MATRIX matrix{};
  ASSERT_TRUE(calls->readMatrix(value(m), &matrix));
  // The scale parts are 16.16 fixed point: 2 becomes 2 * 65536 = 0x20000 and 0.5 becomes 0x8000.
  // The offsets are in twentieths of a pixel: 1.55 * 20 = 31 and -2 * 20 = -40.
  EXPECT_EQ(matrix.a, 0x20000);
  EXPECT_EQ(matrix.d, 0x8000);
  EXPECT_EQ(matrix.tx, 31);
  EXPECT_EQ(matrix.ty, -40);
  ScriptAtom undefined;
  // A refused read still writes to the matrix: the 0x20000 from the read before is replaced, so a
  // caller cannot count on its old values after false.
  EXPECT_FALSE(calls->readMatrix(undefined, &matrix));
  EXPECT_EQ(matrix.a, 0x10000);  // the identity
}

}  // namespace
}  // namespace classic::test
