// The top level's type queries: the traits of an atom, `in`, `instanceof`,
// type application, the variable-length number reader, the throwers' class
// and arguments, and the E4X name helpers on strings.
#include "vm/core/tests/ToplevelFixture.h"

#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/NamespaceSet.h"

namespace velmora::test {
namespace {

// An int atom reports the Number traits, not those of the int type prepare also registers, and an
// object reports the traits of its own instance type.
TEST_F(ToplevelTest, TraitsOfAtomByTagAndNullErrors) {
  prepare();
  BuiltinTraits& bt = core->builtinTraits();
  ScriptObject* o = instanceOf(objectClass);
  const struct {
    Atom value;
    Traits* traits;
  } cases[] = {{str("s"), bt.traits[kBuiltinString]},
               {makeIntAtom(3), bt.traits[kBuiltinNumber]},
               {core->doubleToAtom(0.5), bt.traits[kBuiltinNumber]},
               {kTrueAtom, bt.traits[kBuiltinBoolean]},
               {core->publicNamespace()->asAtom(), bt.traits[kBuiltinNamespace]},
               {o->asAtom(), objectT}};
  for (const auto& c : cases) EXPECT_EQ(top->traitsOfAtom(c.value), c.traits) << c.value;
  // The raw values 0 to 3 all count as null, whatever their low bits, and raise 1009; undefined
  // has its own id, 1010. If nothing were raised, raisedBy would return id 0 and the checks would
  // fail.
  for (Atom null : {Atom(0), Atom(1), Atom(2), Atom(3)}) {
    const Raised e = raisedBy([&] { top->traitsOfAtom(null); });
    EXPECT_EQ(e.errorClass, ErrorClass::kTypeError);
    EXPECT_EQ(e.id, 1009);
  }
  EXPECT_EQ(raisedBy([&] { top->traitsOfAtom(kUndefinedAtom); }).id, 1010);
}

TEST_F(ToplevelTest, InOperatorTable) {
  // Names and the instance record must be written before prepare, which finishes the block. The
  // u30 of 1 announces the single slot written after it.
  const uint32_t c = block.qname(publicNs, "C"), v = block.qname(publicNs, "v");
  const uint32_t record = block.instance(c, 0, 0, {});
  block.u30(1);
  block.slot(v, 0, 0);
  prepare();
  // makeClass needs the Class traits and Object's class object, so it can only follow prepare.
  ClassClosure* cls = makeClass(declared(c, record, objectT));
  ScriptObject* sealed = instanceOf(cls);
  ScriptObject* plain = instanceOf(objectClass);
  // The property is stored under the string "0" but looked up with the int atom 0, so the row
  // passes only if inOperator converts the name.
  plain->setAtomProperty(str("0"), kTrueAtom);
  top->coreClass(kStringCoreClass)->prototypePtr()->setAtomProperty(str("onProto"), kTrueAtom);
  const struct {
    Atom name, object, expected;
  } cases[] = {
      {str("v"), sealed->asAtom(), kTrueAtom},  // declared by the traits
      {str("w"), sealed->asAtom(), kFalseAtom},
      {makeIntAtom(0), plain->asAtom(), kTrueAtom},  // own property, name converted
      {str("1"), plain->asAtom(), kFalseAtom},
      {str("onProto"), str("abc"), kTrueAtom},  // a primitive's class prototype
      {str("other"), str("abc"), kFalseAtom},
  };
  for (const auto& k : cases) EXPECT_EQ(top->inOperator(k.name, k.object), k.expected) << k.name;
  EXPECT_EQ(raisedBy([&] { top->inOperator(str("x"), kNullObjectAtom); }).id, 1009);
  EXPECT_EQ(raisedBy([&] { top->inOperator(str("x"), kUndefinedAtom); }).id, 1010);
}

TEST_F(ToplevelTest, InstanceOfTable) {
  prepare();
  // C has Object as its base type and its prototype delegates to Object's, so an instance matches
  // both classes. Number also derives from Object but is not on that path.
  ClassClosure* cls = makeClass(type("C", kBuiltinOther, objectT, sizeof(ScriptObject)));
  ClassClosure* number = top->coreClass(kNumberCoreClass);
  // This instanceOf is the fixture's helper that makes and holds an instance; top->instanceOf
  // below is the operator under test.
  const Atom o = instanceOf(cls)->asAtom();
  const struct {
    Atom value;
    ClassClosure* type;
    Atom expected;
  } cases[] = {
      {o, cls, kTrueAtom},
      {o, objectClass, kTrueAtom},
      {o, number, kFalseAtom},
      {makeIntAtom(1), number, kTrueAtom},
      {str("s"), number, kFalseAtom},
      {kNullObjectAtom, cls, kFalseAtom},
  };
  for (const auto& k : cases) EXPECT_EQ(top->instanceOf(k.value, k.type->asAtom()), k.expected) << k.value;
  // On the left side null simply gives false, as in the last row, while undefined raises.
  EXPECT_EQ(raisedBy([&] { top->instanceOf(kUndefinedAtom, cls->asAtom()); }).id, 1010);
  // The left operand is valid here, so 1040 comes from the right one: an int, an instance that is
  // no class, and null are all refused.
  for (Atom notAType : {makeIntAtom(3), o, kNullObjectAtom}) {
    EXPECT_EQ(raisedBy([&] { top->instanceOf(o, notAType); }).id, 1040);
  }
}

TEST_F(ToplevelTest, TypeApplicationOfANonObjectIs1127) {
  prepare();
  Atom argv[1] = {kNullObjectAtom};
  EXPECT_EQ(raisedBy([&] { top->applyType(makeIntAtom(3), 1, argv); }).id, 1127);
}

TEST_F(ToplevelTest, ReadU30EdgeBytes) {
  prepare();
  // Each byte gives seven bits, lowest first, and its high bit says that another follows: 0x80
  // 0x01 is 0 + (1 << 7) = 128. Four 0xFF bytes and 0x03 give 268435455 + (3 << 28) = 1073741823,
  // the largest 30-bit value. Four 0x80 bytes and 0x04 give 1 << 30, the first value out of range.
  const struct {
    std::vector<uint8_t> bytes;
    uint32_t value;  // 0 with error: VerifyError 1107
    bool error;
  } cases[] = {
      {{0x00}, 0, false},
      {{0x7F}, 127, false},
      {{0x80, 0x01}, 128, false},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x03}, 1073741823, false},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x04}, 0, true},
      {{0x80, 0x80, 0x80, 0x80, 0x04}, 0, true},
  };
  for (const auto& k : cases) {
    const uint8_t* cursor = k.bytes.data();
    if (k.error) {
      const Raised e = raisedBy([&] { top->readU30(cursor); });
      EXPECT_EQ(e.errorClass, ErrorClass::kVerifyError);
      EXPECT_EQ(e.id, 1107);
      continue;
    }
    EXPECT_EQ(top->readU30(cursor), k.value);
    // readU30 moves the caller's cursor, and must leave it just past the last byte it used.
    EXPECT_EQ(cursor, k.bytes.data() + k.bytes.size());
  }
}

TEST_F(ToplevelTest, ThrowersNameTheirClassAndArguments) {
  prepare();
  // The table's lambda passes the address of this name, so it has to outlive the loop that runs
  // the throwers.
  const Multiname m = publicName("x");
  const struct {
    std::function<void()> thrower;
    ErrorClass errorClass;
    std::string arg1, arg2;
  } cases[] = {
      {[&] { top->throwRangeError2(1, own("a"), own("b")); }, ErrorClass::kRangeError, "a", "b"},
      {[&] { top->throwTypeErrorForName(2, "value"); }, ErrorClass::kTypeError, "value", ""},
      {[&] { top->throwReferenceErrorId(3); }, ErrorClass::kReferenceError, "", ""},
      {[&] { top->throwReferenceError(4, &m, objectT); }, ErrorClass::kReferenceError, "x", "Object"},
      {[&] { top->throwArgumentError(5, "t\xC3\xA9xt"); }, ErrorClass::kArgumentError, "t\xC3\xA9xt", ""},
      {[&] { top->throwPlainErrorString(6, own("p")); }, ErrorClass::kError, "p", ""},
  };
  // The ids in the table run from 1 in row order, so a new row must take the next number.
  int32_t id = 0;
  for (const auto& k : cases) {
    const Raised e = raisedBy(k.thrower);
    EXPECT_EQ(e.id, ++id);
    EXPECT_EQ(e.errorClass, k.errorClass) << id;
    EXPECT_EQ(e.arg1, k.arg1) << id;
    EXPECT_EQ(e.arg2, k.arg2) << id;
  }
}

// Coercion and the Object class are the top level's own (none without a
// top level), and the default error raising goes through it, falling back
// to the text while the error class cannot be resolved.
TEST_F(ToplevelTest, TheTopLevelServesCoercionObjectClassAndErrors) {
  prepare();
  // Without the catcher no Raised is thrown; the error takes the machine's own path and reaches
  // the handler of runProtected as an Exception.
  core->errorCatcher = nullptr;
  // Coercing undefined to Object yields null, whereas without a top level the value comes back
  // unchanged.
  EXPECT_EQ(Toplevel::coerceIn(top, kUndefinedAtom, objectT), kNullObjectAtom);
  EXPECT_EQ(Toplevel::coerceIn(nullptr, kUndefinedAtom, objectT), kUndefinedAtom);
  EXPECT_EQ(Toplevel::objectClassOf(top), objectClass);
  EXPECT_EQ(Toplevel::objectClassOf(nullptr), nullptr);
  std::string thrown;
  runProtected(
      core, [&] { top->traitsOfAtom(kNullObjectAtom); },
      [&](Exception* e) { thrown = Utf8StringCopy(static_cast<String*>(atomPtr(e->value()))).c_str(); });
  EXPECT_EQ(thrown, "TypeError: Error #1009");
}

TEST_F(ToplevelTest, XmlNamesOfStrings) {
  // The method record has to be in the block before prepare finishes it; prepare(1) then makes
  // room for one method in the AbcEnv.
  const uint32_t methodRecordAt = methodRecord();
  prepare(1);
  Multiname out;
  top->toXmlName(str("@id"), out);
  EXPECT_TRUE(out.isAttribute());
  EXPECT_EQ(out.name(), core->internLatin1("id"));
  EXPECT_EQ(out.namespaceOrNull(), core->callerPublicNamespace());
  // The same output name is reused, so this also shows that the attribute flag left by "@id" is
  // cleared.
  top->toXmlName(str("*"), out);
  EXPECT_TRUE(out.isAnyName());
  EXPECT_FALSE(out.isAttribute());
  EXPECT_EQ(raisedBy([&] { top->toXmlName(kNullObjectAtom, out); }).id, 1010);

  // An unqualified name gains the default namespace once, however often
  // it is coerced.
  Namespace* other = core->internNamespace(core->newNamespace(core->internLatin1("urn:x")));
  Multiname source(other, core->internLatin1("@a"));
  // With its flags cleared the name counts as unqualified, which is what lets coercion add the
  // default namespace.
  source.setFlags(0);
  Multiname once, twice;
  top->coerceE4XMultiname(&source, once);
  // Coercing the result again must keep two namespaces, urn:x and the default one at index 1,
  // rather than grow to three.
  top->coerceE4XMultiname(&once, twice);
  ASSERT_TRUE(once.isNamespaceSet());
  EXPECT_EQ(once.namespaceCount(), 2u);
  EXPECT_EQ(twice.namespaceCount(), 2u);
  EXPECT_TRUE(once.isAttribute());
  EXPECT_EQ(once.name(), core->internLatin1("a"));
  EXPECT_EQ(once.namespaceAt(1), top->defaultXmlNamespace());

  // Running code whose scope sets no default namespace has none: 1082.
  MethodEnv* env = MethodEnv::create(gc, addMethod(methodRecordAt), nullptr);
  MethodFrameRecord record{nullptr, reinterpret_cast<uintptr_t>(env)};
  // The core now points at a local record, so the pointer must be reset before the test returns.
  // raisedBy catches the Raised, which lets the reset below run.
  core->currentMethodFrame = &record;
  // The same source was coerced above without an error; the current method frame makes the
  // difference.
  const Raised none = raisedBy([&] { top->coerceE4XMultiname(&source, once); });
  core->currentMethodFrame = nullptr;
  EXPECT_EQ(none.id, 1082);
}

}  // namespace
}  // namespace velmora::test
