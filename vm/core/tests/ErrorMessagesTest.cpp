// The error message table as data, the message of an id with and without a
// debugger, placeholder filling and the message-argument formatters. The
// debugger is a marker object handed out by the core's debugger-creation
// operation: the message code only asks whether one exists.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "vm/core/errors/ErrorFormat.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/tests/DebuggerCore.h"
#include "vm/core/tests/TraitsFixture.h"

namespace velmora::test {
namespace {

std::string utf8Of(const String* s) {
  std::string out;
  for (char16_t u : unitsOf(s)) {
    if (u < 0x80) {
      out += char(u);
    } else if (u < 0x800) {
      out += char(0xC0 | u >> 6), out += char(0x80 | (u & 0x3F));
    } else {
      out += char(0xE0 | u >> 12), out += char(0x80 | (u >> 6 & 0x3F)), out += char(0x80 | (u & 0x3F));
    }
  }
  return out;
}

class ErrorMessagesTest : public TraitsTestBase {
 protected:
  void SetUp() override {
    TraitsTestBase::SetUp();
    delete core;
    core = new DebuggerCore(gc);
  }
  void attachDebugger() {
    core->initBuiltinPool(1);
    ASSERT_NE(core->debugger(), nullptr);
  }
  std::string message(int32_t id, const char* a1 = nullptr, const char* a2 = nullptr,
                      const char* a3 = nullptr) {
    auto arg = [&](const char* text) { return text ? core->newStringFromUtf8Z(text) : nullptr; };
    return utf8Of(formatErrorMessageWithArgs(core, id, arg(a1), arg(a2), arg(a3)));
  }
};

TEST_F(ErrorMessagesTest, IndexIsSortedWithTheGaps) {
  EXPECT_EQ(kVmErrorCount, 133u);
  EXPECT_EQ(kVmErrorIndex[0].id, 1000);
  EXPECT_EQ(kVmErrorIndex[kVmErrorCount - 1].id, 1510);
  EXPECT_EQ(kVmErrorIndex[kVmErrorCount].id, 0);
  for (uint32_t i = 0; i < kVmErrorCount; ++i) {
    SCOPED_TRACE(kVmErrorIndex[i].id);
    if (i) {
      EXPECT_LT(kVmErrorIndex[i - 1].id, kVmErrorIndex[i].id);
    }
    EXPECT_LT(kVmErrorIndex[i].textIndex, kVmErrorCount);
    EXPECT_EQ(findErrorIndex(kVmErrorIndex[i].id, kVmErrorIndex, kVmErrorCount), int32_t(i));
  }
  for (int32_t absent :
       {1036, 1048, 1055, 1062, 1099, 1105, 1106, 1129, 1499, 999, 1511, 0, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(absent);
    EXPECT_EQ(findErrorIndex(absent, kVmErrorIndex, kVmErrorCount), -1);
    EXPECT_EQ(findErrorText(core, absent, kVmErrorIndex, kVmErrorTexts, kVmErrorCount), nullptr);
  }
}

TEST_F(ErrorMessagesTest, TextsAreByteExact) {
  const struct {
    int32_t id;
    const char* text;
  } cases[] = {
      {1000, "The system is out of memory."},
      {1002,
       "Number.toPrecision has a range of 1 to 21. Number.toFixed and Number.toExponential have a range of 0 "
       "to 20. "
       "Specified value is not within expected range."},
      {1015, "Method %1 cannot set default xml namespace"},
      {1042, "Not an ABC file.  major_version=%1 minor_version=%2."},
      {1083, "The prefix \"%1\" for element \"%2\" is not bound."},
      {1085, "The element type \"%1\" must be terminated by the matching end-tag \"</%2>\"."},
      {1128, "Incorrect number of type parameters for %1. Expected %2, got %3."},
      {1500, "Error occurred opening file %1."},
      {1510, "When the callback argument is a method of a class, the optional this argument must be null."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    String* text = findErrorText(core, c.id, kVmErrorIndex, kVmErrorTexts, kVmErrorCount);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(utf8Of(text), c.text);
  }
}

// Each case in both modes: the bare message without a debugger, the filled
// template with one.
TEST_F(ErrorMessagesTest, MessagesWithAndWithoutDebugger) {
  const struct {
    int32_t id;
    const char *a1, *a2, *a3;
    const char* withDebugger;
  } cases[] = {
      {1009, nullptr, nullptr, nullptr,
       "Error #1009: Cannot access a property or method of a null object reference."},
      {1034, "3", "Foo", nullptr, "Error #1034: Type Coercion failed: cannot convert 3 to Foo."},
      {1034, nullptr, "T", nullptr, "Error #1034: Type Coercion failed: cannot convert  to T."},
      {1063, "f", "2", "3", "Error #1063: Argument count mismatch on f. Expected 2, got 3."},
      {1006, nullptr, nullptr, nullptr, "Error #1006:  is not a function."},
      {1037, "m", "o", "unused", "Error #1037: Cannot assign to a method m on o."},
      {1083, "p", "e", nullptr, "Error #1083: The prefix \"p\" for element \"e\" is not bound."},
      {1117, "\xC3\xA9\xE2\x82\xAC", nullptr, nullptr,
       "Error #1117: Invalid XML name: \xC3\xA9\xE2\x82\xAC."},
      {1036, "x", nullptr, nullptr, "Error #1036"},
      {1999, "x", nullptr, nullptr, "Error #1999"},
      {INT_MIN, nullptr, nullptr, nullptr, "Error #-2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.withDebugger);
    EXPECT_EQ(message(c.id, c.a1, c.a2, c.a3), "Error #" + std::to_string(c.id));
  }
  attachDebugger();
  for (const auto& c : cases) EXPECT_EQ(message(c.id, c.a1, c.a2, c.a3), c.withDebugger);
}

TEST_F(ErrorMessagesTest, TemplateKeepsItsPlaceholders) {
  EXPECT_EQ(utf8Of(core->formatErrorMessage(1034)), "Error #1034");
  attachDebugger();
  EXPECT_EQ(utf8Of(core->formatErrorMessage(1034)),
            "Error #1034: Type Coercion failed: cannot convert %1 to %2.");
}

TEST_F(ErrorMessagesTest, FormatAtomOfEachKind) {
  Namespace* ns = core->newNamespace(core->internLatin1("http://a"));
  const struct {
    Atom atom;
    const char* text;
  } cases[] = {
      {kNullObjectAtom, "null"},
      {kNullStringAtom, "null"},
      {kNullNamespaceAtom, "null"},
      {kUndefinedAtom, "undefined"},
      {kTrueAtom, "true"},
      {kFalseAtom, "false"},
      {makeIntAtom(-42), "-42"},
      {core->doubleToAtom(1.5), "1.5"},
      {core->doubleToAtom(1e21), "1e+21"},
      {core->newStringFromUtf8Z("abc")->asAtom(), "\"abc\""},
      {core->emptyString()->asAtom(), "\"\""},
      {ns->asAtom(), "http://a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(utf8Of(core->formatAtom(c.atom)), c.text);
  }
}

TEST_F(ErrorMessagesTest, TraitsMultinameAndMethodNames) {
  finish();
  Traits* classTraits = type("Class", kBuiltinClass);
  core->builtinTraits().traits[kBuiltinClass] = classTraits;
  Traits* foo = type("Foo", kBuiltinOther);
  foo->setNamespace(core->internNamespace(core->newNamespace(core->internLatin1("a.b"))));
  Traits* fooClass = hold(Traits::create(pool, classTraits, 16, 16, nullptr, kTraitsClass));
  fooClass->itraits = foo;
  Traits* unnamed = hold(Traits::create(pool, nullptr, 16, 16, nullptr, kTraitsInstance));
  Traits* bar = type("Bar", kBuiltinOther);  // public, empty URI
  foo->resolveWithBases(toplevel);

  const struct {
    Traits* traits;
    const char* text;
  } cases[] = {
      {nullptr, "*"}, {foo, "a.b.Foo"}, {fooClass, "class a.b.Foo"}, {bar, "Bar"}, {unnamed, "(null)"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8Of(core->formatTraitsName(c.traits)), c.text);

  // An object reads as its debug name, not as its string conversion.
  ScriptObject* object =
      hold(ScriptObject::createPlain(hold(VTable::create(gc, foo, nullptr, nullptr)), nullptr));
  const std::string objectText = utf8Of(core->formatAtom(object->asAtom()));
  EXPECT_EQ(objectText, utf8Of(object->formatDebugName(core)));
  EXPECT_EQ(objectText.rfind("a.b::Foo@", 0), 0u) << objectText;

  EXPECT_EQ(formatMultinameName(core, nullptr)->length(), 0);
  const Multiname name(foo->ns(), core->internLatin1("x"));
  EXPECT_EQ(utf8Of(formatMultinameName(core, &name)), utf8Of(name.format(core)));
  EXPECT_EQ(utf8Of(formatMethodName(core, nullptr)), "?()");
}

}  // namespace
}  // namespace velmora::test
