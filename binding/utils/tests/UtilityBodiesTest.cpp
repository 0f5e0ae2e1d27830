// The compiled members of Proxy and the class-description functions on a
// player core: the IllegalOperationError (id and full text) of each of
// Proxy's own operations, the class-name table of getQualifiedClassName
// and getQualifiedSuperclassName, and describeType's alias attribute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/player/playerAbc/events/EventDispatcher.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/PackageFunctions.h"
#include "library/player/playerAbc/system/Proxy.h"
#include "binding/core/tests/BlockMemberCalls.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "binding/events/tests/EventFixture.h"
#include "vm/abc/PoolObject.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/traits/VTable.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Calls the library's compiled code on a player core and compares what comes back, or the text of
// what is thrown, with expected strings. Proxy's members are called by method id on an instance
// from construct; the package functions are looked up by full name in the domain and called
// through callFunction. Arguments and results travel as atoms, and textOf turns a result into a
// string for comparison. The calls are made inside inCore or run, and error turns a throw into
// text, empty when nothing was thrown.
class UtilityBodiesTest : public test::PlayerCoreTest {
 protected:
  // The first element of argv is the receiver, here the class itself, and is not part of the
  // count, so 0 means no arguments.
  Atom construct(uint32_t classId) {
    ClassClosure* type = top->getClassById(classId);
    Atom argv[1] = {type->asAtom()};
    return type->construct(0, argv);
  }
  // The null receiver goes in front of the arguments, and the count leaves it out: one argument
  // makes a vector of two and a count of 1. The name must resolve to a function object, because
  // the result is cast without a check.
  Atom callFunction(const char* name, std::vector<Atom> args) {
    const Atom function = top->getDefinitionByName(domainEnv, str(name));
    args.insert(args.begin(), kNullObjectAtom);
    return static_cast<ScriptObject*>(atomPtr(function))->call(int32_t(args.size() - 1), args.data());
  }
  std::string textOf(Atom value) { return test::text(atomToString(core, value)); }
};

TEST_F(UtilityBodiesTest, EachOfProxysOwnOperationsThrowsItsIllegalOperationError) {
  // The last column is how many arguments the call passes. For callProperty that is the name and
  // two rest arguments.
  const struct {
    uint32_t method;
    int id;
    const char* operation;
    int arguments;
  } cases[] = {
      {p::mn::Proxy_plumo_proxy_getProperty, 2088, "getProperty", 1},
      {p::mn::Proxy_plumo_proxy_setProperty, 2089, "setProperty", 2},
      {p::mn::Proxy_plumo_proxy_callProperty, 2090, "callProperty", 3},
      {p::mn::Proxy_plumo_proxy_hasProperty, 2091, "hasProperty", 1},
      {p::mn::Proxy_plumo_proxy_deleteProperty, 2092, "deleteProperty", 1},
      {p::mn::Proxy_plumo_proxy_getDescendants, 2093, "getDescendants", 1},
      {p::mn::Proxy_plumo_proxy_nextNameIndex, 2105, "nextNameIndex", 1},
      {p::mn::Proxy_plumo_proxy_nextName, 2106, "nextName", 1},
      {p::mn::Proxy_plumo_proxy_nextValue, 2107, "nextValue", 1},
  };
  inCore([&] {
    Atom proxy = kNullObjectAtom;
    // The assertion stops the test if construction throws, since every case below needs this
    // instance. It also shows that the errors come from the operations and not from the
    // constructor.
    ASSERT_EQ(error([&] { proxy = construct(p::cls::Proxy); }), "") << "Proxy itself constructs";
    for (const auto& c : cases) {
      // Integer zeros fill the argument list, because the operations are expected to throw
      // whatever they are given. The id appears twice in the text: the first row expects
      // "IllegalOperationError 2088: Error #2088: The Proxy class does not implement getProperty."
      // and then the closing sentence.
      const std::vector<Atom> args(size_t(c.arguments), core->intToAtom(0));
      EXPECT_EQ(error([&] { test::callBlockMember(core, top, proxy, c.method, args); }),
                "IllegalOperationError " + std::to_string(c.id) + ": Error #" + std::to_string(c.id) +
                    ": The Proxy class does not implement " + c.operation +
                    ". It must be overridden by a subclass.");
    }
  });
}

TEST_F(UtilityBodiesTest, TheClassNameFunctionsAnswerTheBuiltinNames) {
  run([&] {
    const Atom bytes = construct(p::cls::ByteArray);
    // In superName, "(null)" marks a null answer, which keeps it apart from the text "null" that
    // is the class name of the null value. The numbers differ by value: 5 is an int, 5.5 a Number.
    // A class object answers for the class it stands for.
    const struct {
      Atom value;
      const char* name;
      const char* superName;
    } cases[] = {
        {bytes, "plumo.utils::ByteArray", "Object"},
        {core->intToAtom(5), "int", "Object"},
        {core->doubleToAtom(5.5), "Number", "Object"},
        {str("s")->asAtom(), "String", "Object"},
        {kNullObjectAtom, "null", "(null)"},
        {kUndefinedAtom, "void", "(null)"},
        {top->getClassById(p::cls::EventDispatcher)->asAtom(), "plumo.events::EventDispatcher", "Object"},
        {top->objectClass()->asAtom(), "Object", "(null)"},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(textOf(callFunction("plumo.utils.getQualifiedClassName", {c.value})), c.name);
      const Atom super = callFunction("plumo.utils.getQualifiedSuperclassName", {c.value});
      // Null is tested before the conversion to text, so a null answer cannot pass for a string.
      EXPECT_EQ(atomIsNull(super) ? "(null)" : textOf(super), c.superName) << c.name;
    }
  });
}

TEST_F(UtilityBodiesTest, DescribeTypeAddsTheRegisteredAliasOnly) {
  run([&] {
    const Atom bytes = construct(p::cls::ByteArray);
    // A plain object stays without an alias to the end, which shows that the registration reaches
    // only its own class.
    const Atom plain = top->constructWithSignature(top->objectClass())->asAtom();
    // Describes the value, requires that nothing was thrown and that an object came back, and
    // reads its alias attribute as text. An absent attribute reads as the empty string.
    auto aliasOf = [&](Atom value) {
      Atom description = kNullObjectAtom;
      EXPECT_EQ(error([&] { description = callFunction("plumo.utils.describeType", {value}); }), "")
          << textOf(value);
      EXPECT_TRUE(atomIsObject(description) && !atomIsNull(description));
      Multiname alias;
      // The name id is an index into the player library's pool, so that pool has to parse it.
      core->playerPool()->parseMultiname(p::mn::_alias, alias);
      const Atom list = top->getPropertyByBinding(description, &alias,
                                                  static_cast<ScriptObject*>(atomPtr(description))->vtable);
      return textOf(list);
    };
    // This must run before the registration below, or the case without an alias would not be
    // tested.
    EXPECT_EQ(aliasOf(bytes), "") << "no alias registered: no attribute";
    // Registered as a movie's code registers it (the alias table is its domain's).
    test::RunningCode code(core, reinterpret_cast<player::ScriptPlayer*>(&movieWords[0]),
                           reinterpret_cast<player::SecurityContext*>(&domainWords[0]), domainEnv);
    callFunction("plumo.net.registerClassAlias",
                 {str("geo.Bytes")->asAtom(), top->getClassById(p::cls::ByteArray)->asAtom()});
    // The byte array was made and described before the registration, so the alias is looked up at
    // each description and not fixed when the object is made.
    EXPECT_EQ(aliasOf(bytes), "geo.Bytes");
    EXPECT_EQ(aliasOf(top->getClassById(p::cls::ByteArray)->asAtom()), "geo.Bytes") << "the class itself";
    EXPECT_EQ(aliasOf(plain), "");
    // Null and undefined must be described without an error too, which aliasOf checks.
    EXPECT_EQ(aliasOf(kNullObjectAtom), "");
    EXPECT_EQ(aliasOf(kUndefinedAtom), "");
  });
}

}  // namespace
}  // namespace velmora
