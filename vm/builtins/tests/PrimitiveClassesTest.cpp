// The Boolean, int, uint and Namespace class objects: the table of calls
// and constructions with their conversions and atom forms, and Namespace's
// own call rule and its error for a prefix without a URI.
#include <gtest/gtest.h>

#include <cmath>

#include "vm/builtins/PrimitiveClasses.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/tests/ClassObjectFixture.h"

namespace velmora::test {
namespace {

// Runs the conversions of four primitive class objects through both call and construct and
// compares the resulting atoms. SetUp closes the block first, because the class traits are created
// in the finished pool, and then builds one instance of each class without registering it on the
// top level. The conversion table expects the same result from both entry points; Namespace has a
// separate test because there the two differ when the argument is already a Namespace. Arguments
// start at argv[1], after a null receiver that argc does not count.
class PrimitiveClassesTest : public ClassObjectTest {
 protected:
  void SetUp() override {
    ClassObjectTest::SetUp();
    finish();
    booleanClass = make<BooleanClass>();
    intClass = make<IntClass>();
    uintClass = make<UIntClass>();
    namespaceClass = make<NamespaceClass>();
  }
  // Creates class traits sized for C, links them to a vtable and constructs C from it. The object
  // is both held and given an extra reference count, which nothing here takes back.
  template <class C>
  C* make() {
    Traits* ctraits = hold(Traits::create(pool, nullptr, sizeof(C), sizeof(C), nullptr, kTraitsClass));
    C* made = hold(new (gc) C(linked(ctraits, nullptr)));
    gc::rcIncrement(made);
    return made;
  }
  Atom str(const char* s) { return core->internLatin1(s)->asAtom(); }
  // A value that is not a string yields a marker text, so a prefix of the wrong kind fails the
  // comparison instead of being read as a String.
  std::string textOf(Atom a) {
    return atomIsString(a) ? Utf8StringCopy(static_cast<String*>(atomPtr(a))).c_str() : "<not a string>";
  }

  BooleanClass* booleanClass = nullptr;
  IntClass* intClass = nullptr;
  UIntClass* uintClass = nullptr;
  NamespaceClass* namespaceClass = nullptr;
};

TEST_F(PrimitiveClassesTest, CallAndConstructConvertAlike) {
  enum Kind { kBool, kInt, kDouble };
  ScriptObject* plain = hold(ScriptObject::createPlain(linked(type("O", kBuiltinObject), nullptr), nullptr));
  // Integer atoms end just below 2 to the power of 28 in this table: 268435455 is expected as an
  // integer atom and 268435456 as a double.
  const double two31 = 2147483648.0, two28 = 268435456.0;
  // The kind fixes the atom form as well as the number. As int, 2147483648 wraps to -2147483648,
  // which is too large for an integer atom and comes back as a double; -3.7 is cut towards zero to
  // -3. As uint, -1 becomes 4294967295, also a double. The text "false" is true because it is not
  // empty, while NaN and -0.0 are false. Rows with argc 0 carry a filler argument.
  const struct {
    ClassClosure* cls;
    int32_t argc;
    Atom arg;
    Kind kind;
    double value;
  } cases[] = {
      {booleanClass, 0, 0, kBool, 0},
      {booleanClass, 1, str(""), kBool, 0},
      {booleanClass, 1, str("false"), kBool, 1},
      {booleanClass, 1, core->doubleToAtom(NAN), kBool, 0},
      {booleanClass, 1, core->doubleToAtom(-0.0), kBool, 0},
      {booleanClass, 1, core->doubleToAtom(INFINITY), kBool, 1},
      {booleanClass, 1, makeIntAtom(-1), kBool, 1},
      {booleanClass, 1, plain->asAtom(), kBool, 1},
      {booleanClass, 1, kNullObjectAtom, kBool, 0},
      {intClass, 0, 0, kInt, 0},
      {intClass, 1, str("12"), kInt, 12},
      {intClass, 1, core->doubleToAtom(two31), kDouble, -two31},
      {intClass, 1, core->doubleToAtom(two28), kDouble, two28},
      {intClass, 1, core->doubleToAtom(-3.7), kInt, -3},
      {uintClass, 0, 0, kInt, 0},
      {uintClass, 1, makeIntAtom(-1), kDouble, 4294967295.0},
      {uintClass, 1, core->doubleToAtom(two28 - 1), kInt, two28 - 1},
      {uintClass, 1, core->doubleToAtom(two28), kDouble, two28},
  };
  for (const auto& c : cases) {
    // The distance from the start of the array gives the row number, since the rows have no names.
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    for (bool construct : {false, true}) {
      Atom argv[2] = {kNullObjectAtom, c.arg};
      const Atom result = construct ? c.cls->construct(c.argc, argv) : c.cls->call(c.argc, argv);
      switch (c.kind) {
        case kBool:
          EXPECT_EQ(result, booleanAtom(c.value != 0));
          break;
        case kInt:
          EXPECT_EQ(result, makeIntAtom(int32_t(c.value)));
          break;
        case kDouble:
          // The form is asserted before the value is read, because reading a double out of another
          // kind of atom would be meaningless.
          ASSERT_TRUE(atomIsDouble(result));
          EXPECT_EQ(atomDoubleValue(result), c.value);
          break;
      }
    }
  }
}

TEST_F(PrimitiveClassesTest, NamespaceCallConstructAndIllegalPrefix) {
  Namespace* source = core->newNamespace(core->internLatin1("urn:a"));
  Atom one[2] = {kNullObjectAtom, source->asAtom()};
  // Calling with a Namespace hands back that same object, while constructing makes a new one with
  // an equal URI.
  EXPECT_EQ(namespaceClass->call(1, one), source->asAtom());
  const Atom copy = namespaceClass->construct(1, one);
  ASSERT_TRUE(atomIsNamespace(copy));
  EXPECT_NE(copy, source->asAtom());
  EXPECT_EQ(static_cast<Namespace*>(atomPtr(copy))->uri(), source->uri());

  // A null text stands for an argument that is not passed, and a null expected prefix means that
  // the prefix is not compared. An empty prefix with an empty URI is allowed, in contrast to the
  // failing pair at the end.
  const struct {
    int32_t argc;
    const char *first, *second;
    const char *prefix, *uri;
  } cases[] = {
      {0, nullptr, nullptr, nullptr, ""},
      {1, "urn:b", nullptr, nullptr, "urn:b"},
      {2, "", "", "", ""},
      {2, "p", "u", "p", "u"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    Atom argv[3] = {kNullObjectAtom, c.first ? str(c.first) : 0, c.second ? str(c.second) : 0};
    for (bool construct : {false, true}) {
      const Atom made =
          construct ? namespaceClass->construct(c.argc, argv) : namespaceClass->call(c.argc, argv);
      ASSERT_TRUE(atomIsNamespace(made));
      auto* ns = static_cast<Namespace*>(atomPtr(made));
      EXPECT_EQ(Utf8StringCopy(ns->uri()).c_str(), std::string(c.uri));
      if (c.prefix) {
        EXPECT_EQ(textOf(ns->prefix()), c.prefix);
      }
    }
  }
  // A prefix that is not empty needs a URI. Here "p" with an empty URI raises error 1098, and the
  // error carries the prefix as its argument.
  Atom bad[3] = {kNullObjectAtom, str("p"), str("")};
  const RaisedError e = raised([&] { namespaceClass->construct(2, bad); });
  EXPECT_EQ(e.id, 1098);
  EXPECT_EQ(e.arg, "p");
}

}  // namespace
}  // namespace velmora::test
