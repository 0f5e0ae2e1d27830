// The player's top level on a player core whose builtin and player blocks
// are prepared as a security domain's are: classes by id and the cache,
// names and vector names, the argument checks and their error ids, the
// security refusals, construction and calls by signature, the
// native-construction guard and the closure lookups.
#include "binding/core/PlayerToplevel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "gc/roots/GCRoot.h"
#include "library/player/playerAbc/display/Stage.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/geom/Matrix.h"
#include "library/player/playerAbc/geom/Point.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "library/player/playerAbc/geom/Transforms.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerClassClosure.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/PoolObject.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

namespace p = abc::player;

using test::PlayerToplevelTest;
using test::text;

// The class is looked up first through getClassById and then by number through classById, and the
// pointers are compared: a second resolution that made a new closure would fail here even if it
// had the same name and traits.
TEST_F(PlayerToplevelTest, ResolvesAClassByIdOnceAndTestsInstancesAgainstIt) {
  run([&] {
    ClassClosure* stage = top->getClassById(p::cls::Stage);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(top->getClassById(p::cls::Stage), stage);
    EXPECT_EQ(top->classById(int32_t(p::cls::Stage)), stage);
    EXPECT_EQ(text(stage->instanceVTable()->traits->name()), "Stage");
    EXPECT_EQ(top->instanceTraitsById(p::cls::Stage), stage->instanceVTable()->traits);
    // The two ids sit just outside the range: -1 is below the first id and kPlayerClassCount is
    // one past the last. classById takes a signed id and answers null for both, so a caller has to
    // test the result.
    EXPECT_EQ(top->classById(-1), nullptr);
    EXPECT_EQ(top->classById(int32_t(kPlayerClassCount)), nullptr);

    // The null atom is an instance of no class, so the test answers false and raises nothing. The
    // error object made next gives the true case, and a false one against an unrelated class.
    EXPECT_FALSE(top->isInstanceOfClassId(kNullObjectAtom, p::cls::Event));
    ScriptObject* error = top->constructWithSignature(top->getClassById(p::cls::IllegalOperationError));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(top->isInstanceOfClassId(error->asAtom(), p::cls::IllegalOperationError));
    EXPECT_FALSE(top->isInstanceOfClassId(error->asAtom(), p::cls::Event));
  });
}

TEST_F(PlayerToplevelTest, EachTopLevelKeepsItsOwnClassCache) {
  run([&] {
    // The second top level shares the core with the fixture's. Point is resolved through the first
    // one before the second is asked, so a cache kept on the core instead of on the top level
    // would show up as a non-null answer.
    auto* other = new (gc) PlayerToplevel(core, nullptr);
    EXPECT_NE(top->getClassById(p::cls::Point), nullptr);
    EXPECT_EQ(other->classById(int32_t(p::cls::Point)), nullptr) << "nothing defines the class for it";
  });
}

TEST_F(PlayerToplevelTest, ParsesQualifiedNamesInBothForms) {
  run([&] {
    const Multiname colon = top->parseQualifiedName(str("plumo.geom::Point"));
    const Multiname dot = top->parseQualifiedName(str("plumo.geom.Point"));
    // Namespaces and names are compared by pointer, not by text, so both spellings must lead to
    // the same interned Namespace and String. The text checks after this only pin down which ones
    // they are.
    EXPECT_EQ(colon.namespaceOrNull(), dot.namespaceOrNull());
    EXPECT_EQ(colon.name(), dot.name());
    EXPECT_EQ(text(colon.namespaceOrNull()->uri()), "plumo.geom");
    EXPECT_EQ(text(colon.name()), "Point");
    const Multiname bare = top->parseQualifiedName(str("Point"));
    // With neither "::" nor a dot there is nothing to split off, so the whole text is the name and
    // the namespace is the core's default public one, not null.
    EXPECT_EQ(bare.namespaceOrNull(), core->defaultPublicNamespace());
    EXPECT_EQ(text(bare.name()), "Point");
    // The last "::" splits, also when dots come after it.
    const Multiname mixed = top->parseQualifiedName(str("a.b::c.d"));
    EXPECT_EQ(text(mixed.namespaceOrNull()->uri()), "a.b");
    EXPECT_EQ(text(mixed.name()), "c.d");
  });
}

TEST_F(PlayerToplevelTest, LooksDefinitionsAndVectorTypesUpByName) {
  run([&] {
    ClassClosure* point = top->getClassById(p::cls::Point);
    EXPECT_EQ(top->getDefinitionByName(domainEnv, str("plumo.geom.Point")), point->asAtom());
    EXPECT_EQ(top->getDefinitionByName(domainEnv, str("plumo.geom::Point")), point->asAtom());
    EXPECT_EQ(top->findClassByName(domainEnv, str("plumo.geom.Point")), point);

    Atom element = point->asAtom();
    // The expected vector class is made directly, by applying the generic Vector class to one type
    // argument. The lookups by name must then give the same atom, which holds only if applying
    // Vector to Point again yields the class object already made. applyType takes the arguments by
    // address, hence the local element.
    const Atom expected = top->applyType(top->builtinClassAt(kVectorClassId)->asAtom(), 1, &element);
    EXPECT_EQ(top->getDefinitionByName(domainEnv, str("Vector.<plumo.geom::Point>")), expected);
    // The element name inside the brackets is parsed in either form, and the outer name may be
    // written bare or with its __AS3__.vec namespace.
    EXPECT_EQ(top->getDefinitionByName(domainEnv, str("__AS3__.vec::Vector.<plumo.geom.Point>")), expected);
    EXPECT_TRUE(top->hasDefinition(domainEnv, str("plumo.geom.Point")));
    // hasDefinition answers false for a name that getDefinitionByName, in the table below, turns
    // into ReferenceError 1065.
    EXPECT_FALSE(top->hasDefinition(domainEnv, str("plumo.geom.Nowhere")));
  });
  inCore([&] {
    struct Case {
      const char* name;
      DomainEnv* domain;
      // The text is the error's class and id, then its message. The message is the id followed by
      // three argument places separated by bars, so "1065:Vector::<>||" has one argument and two
      // empty places. That argument also shows how "Vector.<>" was read: it split at its dot into
      // the namespace "Vector" and the name "<>", with no element type looked up.
      std::string error;
    };
    const Case cases[] = {
        // Nine characters of "Vector.<" and ">" are a plain name.
        {"Vector.<>", domainEnv, "ReferenceError 1065: 1065:Vector::<>||"},
        {"plumo.geom.Nowhere", domainEnv, "ReferenceError 1065: 1065:plumo.geom::Nowhere||"},
        {"plumo.geom.Point", nullptr, "ReferenceError 2131: 2131:plumo.geom::Point||"},
        {nullptr, domainEnv, "ArgumentError 1507: 1507:name||"},
    };
    for (const Case& c : cases) {
      // A null name is handed on as a null String, which raises ArgumentError 1507. The valid name
      // with a null domain raises 2131 instead of 1065, so a missing domain and a missing
      // definition stay distinguishable.
      EXPECT_EQ(error([&] { top->getDefinitionByName(c.domain, c.name ? str(c.name) : nullptr); }), c.error)
          << (c.name ? c.name : "null");
    }
    // Only class and id are compared: "ReferenceError" is 14 characters, the space one and the id
    // four, which makes 19. The message is left open.
    EXPECT_EQ(error([&] { top->findClassByName(domainEnv, str("plumo.utils.getTimer")); }).substr(0, 19),
              "ReferenceError 1014");
    // No frame with a code context has been pushed here, so there is no running movie to name and
    // the call raises. The last test of this file pushes such a frame and gets its movie back.
    EXPECT_EQ(error([&] { top->currentScriptPlayer(); }), "SecurityError 2000: 2000:||");
  });
}

TEST_F(PlayerToplevelTest, ArgumentChecksRaiseTheirErrorIds) {
  inCore([&] {
    static constexpr EnumName kAlign[] = {{"left", 1}, {"right", 2}};
    Atom pair[2] = {kUndefinedAtom, core->doubleToAtom(1.5)};
    // Slot 0 is the receiver, and the argument count leaves it out: construct(2, values) makes the
    // array [1.5, -2]. Two arguments are needed for that, since a single number given to Array
    // would be taken as a length.
    Atom values[3] = {kUndefinedAtom, core->doubleToAtom(1.5), core->intToAtom(-2)};
    ClassClosure* arrayClass = top->builtinClassAt(kArrayClassId);
    const Atom array = arrayClass->construct(2, values);
    (void)pair;
    struct Case {
      const char* what;
      std::function<void()> check;
      std::string error;
    };
    // An empty expected text means that the check must return without raising. Checks that return
    // a value are tested inside their own lambda, as "right" giving 2, its value in kAlign. Names
    // match by exact case, so "Right" and "Normal" raise 2008, while a null name raises 2007
    // before any comparison can fail.
    const Case cases[] = {
        {"null argument", [&] { top->checkNullArgument(kNullObjectAtom, "target"); },
         "TypeError 2007: 2007:target||"},
        {"present argument", [&] { top->checkNullArgument(array, "target"); }, ""},
        {"enum name", [&] { EXPECT_EQ(top->checkEnumString(kAlign, "align", str("right")), 2); }, ""},
        {"enum other", [&] { top->checkEnumString(kAlign, "align", str("Right")); },
         "ArgumentError 2008: 2008:align||"},
        {"enum null", [&] { top->checkEnumString(kAlign, "align", nullptr); },
         "TypeError 2007: 2007:align||"},
        {"enum number", [&] { EXPECT_EQ(text(top->enumNameForNumber(kAlign, "align", 1)), "left"); }, ""},
        {"enum unknown number", [&] { top->enumNameForNumber(kAlign, "align", 3); },
         "ArgumentError 2008: 2008:align||"},
        {"argument count", [&] { top->checkArgumentCount(1, 2); }, "ArgumentError 2001: 2001:1|2|"},
        {"enough arguments", [&] { top->checkArgumentCount(2, 2); }, ""},
        {"negative", [&] { top->checkNonNegative(-1.5, "width"); }, "RangeError 2027: 2027:width|-1.5|"},
        {"zero", [&] { top->checkNonNegative(0, "width"); }, ""},
        {"blend opaque", [&] { EXPECT_EQ(top->blendModeIndex(str("opaque")), 0); }, ""},
        {"blend normal", [&] { EXPECT_EQ(top->blendModeIndex(str("normal")), 1); }, ""},
        {"blend shader", [&] { EXPECT_EQ(top->blendModeIndex(str("shader")), 15); }, ""},
        {"blend case", [&] { top->blendModeIndex(str("Normal")); }, "ArgumentError 2008: 2008:blendMode||"},
        {"floats of a non-array",
         [&] {
           // The buffer needs no initial value: the call is expected to raise, and nothing here
           // reads it afterwards.
           float out[2];
           top->readFloatArray(kNullObjectAtom, out);
         },
         "ArgumentError 2005: 2005:0|Array|"},
        {"point of an array", [&] { top->toPoint(array); }, "ArgumentError 2005: 2005:0|Point|"},
        {"display object of a number", [&] { top->toDisplayObject(core->intToAtom(3)); },
         "ArgumentError 2005: 2005:0|DisplayObject|"},
        {"filter of null", [&] { top->toBitmapFilter(kNullObjectAtom); },
         "ArgumentError 2005: 2005:0|Filter|"},
    };
    for (const Case& c : cases) EXPECT_EQ(error(c.check), c.error) << c.what;

    // The buffer is larger than the two-element array and filled with 9, so the zeros expected in
    // the last two places prove that readFloatArray writes them. A version that stopped at the
    // array's end would leave 9 there.
    float out[4] = {9, 9, 9, 9};
    EXPECT_EQ(error([&] { top->readFloatArray(array, out); }), "");
    EXPECT_EQ(out[0], 1.5f);
    EXPECT_EQ(out[1], -2.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 0.0f);
  });
}

TEST_F(PlayerToplevelTest, ConvertsRefusalCodesToSecurityErrors) {
  inCore([&] {
    struct Case {
      int32_t code;
      const char* url;
      std::string error;
    };
    const Case cases[] = {
        {1, "http://a/", ""},
        {0, "http://a/", ""},
        {2, "http://a/", "SecurityError 2193: 2193:load|file:///c|http://a/"},
        {5, "http://a/", "SecurityError 2148: 2148:file:///c|http://a/|"},
        {7, "http://a/", "SecurityError 2147: 2147:http://a/||"},
        {9, "HTTPS://a.b:8443/x", "SecurityError 2156: 2156:8443|https|file:///c"},
        {9, "Ftp://a:2121/", "SecurityError 2156: 2156:2121|ftp|file:///c"},
        {9, "httpx://a/", "SecurityError 2156: 2156:80|<unknown>|file:///c"},
        {10, "http://a/", "SecurityError 2169: 2169:load|http://a/|file:///c"},
        {11, "http://a/", "SecurityError 2176: 2176:||"},
        {12, "http://a/", ""},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(error([&] { top->throwSecurityRefusal(c.code, str("load"), str("file:///c"), str(c.url)); }),
                c.error)
          << c.code << " " << c.url;
    }
  });
}

TEST_F(PlayerToplevelTest, ConvertsSignatureLettersToAtoms) {
  run([&] {
    String* type = str("change");
    auto* object = top->getClassById(p::cls::Point);
    // Each argument lines up with one letter of "nniubSsSsooa" below: n a number, i and u signed
    // and unsigned integers, b a truth value, S a String, s UTF-8 text, o an object and a an atom
    // taken as it is. Adding an argument means adding its letter and enlarging the output array.
    const SignatureArgument arguments[] = {1.5,
                                           2.0,
                                           int32_t(-7),
                                           uint32_t(0x80000000u),
                                           int32_t(2),
                                           type,
                                           (const char*)nullptr,
                                           (String*)nullptr,
                                           "h\xc3\xa9",
                                           object,
                                           (ScriptObject*)nullptr,
                                           AtomArgument{kTrueAtom}};
    Atom out[12] = {};
    ASSERT_TRUE(convertSignatureArguments(top, "nniubSsSsooa", arguments, out));
    EXPECT_TRUE(atomIsDouble(out[0]));
    EXPECT_EQ(atomToNumber(out[0]), 1.5);
    EXPECT_TRUE(atomIsInteger(out[1])) << "an exact integer becomes an integer atom";
    EXPECT_EQ(atomToInt32(out[1]), 2);
    EXPECT_EQ(atomToInt32(out[2]), -7);
    // The value has its top bit set, so the letter u matters: read as a signed integer, the same
    // 32 bits would give -2147483648.
    EXPECT_EQ(atomToNumber(out[3]), 2147483648.0);
    EXPECT_EQ(out[4], kTrueAtom) << "a non-zero truth value is true";
    EXPECT_EQ(out[5], type->asAtom());
    EXPECT_EQ(out[6], kNullStringAtom) << "a null text is the typed null of strings";
    EXPECT_EQ(out[7], kNullStringAtom);
    EXPECT_EQ(text(atomToString(core, out[8])), "h\xc3\xa9");
    EXPECT_EQ(out[9], object->asAtom());
    // A null object and a null text convert to different atoms, so the letter decides the kind of
    // null even though both pointers are null.
    EXPECT_EQ(out[10], kNullObjectAtom);
    EXPECT_EQ(out[11], kTrueAtom);

    Atom partial[2] = {};
    // The span starts at the sixth argument, the String, so "S" converts and "x" then fails. A
    // false result therefore does not mean an untouched output, and callers must not use the
    // atoms.
    EXPECT_FALSE(convertSignatureArguments(top, "Sx", {arguments + 5, 2}, partial));
    EXPECT_EQ(partial[0], type->asAtom()) << "the atoms before the unknown letter stay written";
    // The letters can also be derived from the C++ argument types. The constructWithSignature
    // calls that give no signature of their own rely on this.
    EXPECT_EQ((kSignatureOf<String*, bool, double, AtomArgument>), "Sbna");
  });
}

TEST_F(PlayerToplevelTest, ConstructsAndCallsBySignature) {
  run([&] {
    ClassClosure* errorClass = top->getClassById(p::cls::IllegalOperationError);
    auto* made = static_cast<errors::ErrorObject*>(top->constructWithSignature(errorClass, "refused", 2037));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(text(atomToString(core, made->message())), "refused");
    EXPECT_EQ(made->errorID(), 2037);
    // Here the signature is given explicitly, and it overrides what the C++ type would suggest:
    // the integer 2 passes through b, becomes true, and arrives as the error id 1.
    auto* written = static_cast<errors::ErrorObject*>(
        top->constructWithSignature<"Sb">(errorClass, str("typed"), int32_t(2)));
    EXPECT_EQ(text(atomToString(core, written->message())), "typed");
    EXPECT_EQ(written->errorID(), 1);
    EXPECT_NE(top->constructWithSignature(errorClass), nullptr) << "the empty signature";

    // An unknown letter returns before anything is constructed, so even a
    // missing class raises nothing.
    const SignatureArgument arguments[] = {str("a"), int32_t(1)};
    EXPECT_EQ(top->constructWithSignatureList(nullptr, "Sx", arguments), nullptr);
    EXPECT_EQ(top->constructWithSignatureList(errorClass, "Sx", arguments), nullptr);

    // The class's statics are called on the class object.
    const Atom errorClassAtom = top->errorClass()->asAtom();
    // The result is the message template itself, with its places unfilled. It is the source of the
    // "id:first|second|third" texts expected throughout these tests.
    EXPECT_EQ(text(atomToString(core, top->callMethodWithSignature(errorClassAtom, "getErrorMessage", 1007))),
              "1007:%1|%2|%3");
    EXPECT_EQ(top->callMethodWithSignature(made->asAtom(), "message"), kNullObjectAtom)
        << "a variable is not called";
    EXPECT_EQ(top->callMethodWithSignature(made->asAtom(), "nowhere"), kNullObjectAtom);
    EXPECT_EQ(atomToInt32(top->getPublicProperty(str("four")->asAtom(), "length")), 4)
        << "a primitive's class";
    const SignatureArgument unknown[] = {int32_t(1)};
    EXPECT_EQ(top->callMethodWithSignatureList(errorClassAtom, "getErrorMessage", "x", unknown),
              kNullObjectAtom);

    // Rectangles are made by "iiii" and read back as integers.
    ScriptObject* rectangle = top->newRectangle(1, 2, 30, 40);
    ASSERT_NE(rectangle, nullptr);
    EXPECT_TRUE(top->isInstanceOfClassId(rectangle->asAtom(), p::cls::Rectangle));
    // Fractions are written over two of the integer fields, one positive and one negative, to show
    // how toRectangle rounds: 1.75 becomes 1 and -40.5 becomes -40. That is truncation toward
    // zero; rounding down would give -41.
    top->setPublicProperty(rectangle->asAtom(), "x", core->doubleToAtom(1.75));
    top->setPublicProperty(rectangle->asAtom(), "height", core->doubleToAtom(-40.5));
    const IntegerRect r = top->toRectangle(rectangle->asAtom());
    const player::MATRIX matrix{0x10000, 0, 0, 0x10000, 200, -40, player::kFixedForm};
    ScriptObject* value = top->newMatrix(matrix);
    EXPECT_TRUE(value && top->isInstanceOfClassId(value->asAtom(), p::cls::Matrix));
    player::ColorTransform identity;
    player::colorTransformSetIdentity(&identity);
    value = top->newColorTransform(identity);
    EXPECT_TRUE(value && top->isInstanceOfClassId(value->asAtom(), p::cls::ColorTransform));
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.height, -40);
  });
  inCore([&] {
    // The argument converts here, so the missing class is reached and raises 1007, unlike the call
    // with an unknown letter above, which returned null first. Fourteen characters cover
    // "TypeError", a space and the id.
    EXPECT_EQ(error([&] { top->constructWithSignature(nullptr, 1.0); }).substr(0, 14), "TypeError 1007");
    EXPECT_EQ(error([&] { top->callMethodWithSignature(kNullObjectAtom, "toString"); }).substr(0, 14),
              "TypeError 1009");
  });
}

// A public property's name is UTF-8 text (an engine's column name, a
// movie's instance name): the member made is the one whose UTF-16 units
// the same text has, and is read back by the same bytes.
TEST_F(PlayerToplevelTest, PublicPropertyNamesAreUtf8) {
  // The names need one, two, three and four bytes for a character in UTF-8. The last is a single
  // character of four bytes but two UTF-16 units, so a conversion that assumed one unit per
  // character would fail on it.
  const struct {
    const char* utf8;
    std::u16string_view units;
  } names[] = {{"plain", u"plain"}, {"é", u"é"}, {"größe", u"größe"}, {"名前", u"名前"}, {"𝄞", u"𝄞"}};
  run([&] {
    for (const auto& name : names) {
      // A new object for each name makes the property set next the only one that enumeration can
      // find. nextNameIndex(0) begins the enumeration, and a result of 0 ends it.
      ScriptObject* object = top->constructWithSignature(top->objectClass());
      top->setPublicProperty(object->asAtom(), name.utf8, makeIntAtom(7));
      const int32_t index = object->nextNameIndex(0);
      ASSERT_GT(index, 0) << name.utf8;
      // The name is compared as an atom with the interned UTF-16 string, so the property must be
      // stored under that very string. Reading it back by the same bytes would not show this, as a
      // wrong conversion used both ways would agree with itself.
      EXPECT_EQ(object->nextName(index), core->internUtf16(name.units)->asAtom()) << name.utf8;
      EXPECT_EQ(object->nextNameIndex(index), 0) << name.utf8;
      EXPECT_EQ(top->getPublicProperty(object->asAtom(), name.utf8), makeIntAtom(7)) << name.utf8;
    }
  });
}

// A class object that only native code may instantiate; when asked, its
// construction runs a nested construction of itself the way script's new
// does.
class GuardedClass final : public PlayerClassClosure {
 public:
  explicit GuardedClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  // The check comes before the count, so a refused construction throws without raising made.
  // argv[0] is the receiver and argv[1] the first argument, which asks for the nested
  // construction.
  Atom construct(int32_t argc, Atom* argv) override {
    PlayerAvmCore::of(core())->checkNativeConstruction(toplevel(), instanceVTable()->traits);
    ++made;
    if (argc > 0 && atomToBoolean(argv[1])) {
      Atom nested[2] = {kNullObjectAtom, kFalseAtom};
      // The qualified call goes to the base class and skips this override's check and count. The
      // call after it goes through the override, and so meets the guard a second time within one
      // native construction; its false argument keeps it from nesting further.
      ClassClosure::construct(0, nested);
      construct(1, nested);
    }
    return ClassClosure::construct(0, argv);
  }
  int32_t made = 0;
};

TEST_F(PlayerToplevelTest, NativeConstructionAdmitsOneGuardedConstructor) {
  inCore([&] {
    GuardedClass* guarded = nullptr;
    EXPECT_EQ(error([&] {
                ClassClosure* point = top->getClassById(p::cls::Point);
                // The guarded class is built on Point's vtable, so its instance traits are
                // Point's. This is why the refusals below name plumo.geom::Point.
                guarded = ScriptObject::createSized<GuardedClass>(point->vtable, point->vtable);
                EXPECT_NE(core->constructNative(top, guarded), nullptr);
                EXPECT_EQ(guarded->made, 1);
                // The permission covers one construction and is used up by it. Were it still set
                // here, the plain construction below would be admitted.
                EXPECT_FALSE(core->nativeConstructionAllowed());
              }),
              "");
    EXPECT_EQ(error([&] { top->constructWithSignature(guarded); }),
              "ArgumentError 2012: 2012:plumo.geom::Point||");
    EXPECT_EQ(error([&] { core->constructNative<"b">(top, guarded, true); }),
              "ArgumentError 2012: 2012:plumo.geom::Point||")
        << "the nested construction is guarded again";
    // The count went to 1 with the first native construction, stayed there when the plain one was
    // refused, and reached 2 with the outer part of the last. The nested attempt was refused
    // before it could count.
    EXPECT_EQ(guarded->made, 2);
    EXPECT_FALSE(core->nativeConstructionAllowed()) << "cleared when the construction threw";
  });
}

TEST_F(PlayerToplevelTest, FindsMethodAndGetterClosuresByName) {
  run([&] {
    ScriptObject* error = top->constructWithSignature(top->getClassById(p::cls::IOError), "closed", 2038);
    ASSERT_NE(error, nullptr);
    MethodClosure* trace = methodClosureIfMethod(error, "getStackTrace");
    ASSERT_NE(trace, nullptr);
    // Both lookups must return the same closure, so native code can compare method closures by
    // pointer while one is held. The closure is also bound: its saved receiver is the object it
    // was looked up on.
    EXPECT_EQ(methodClosureByName(error, "getStackTrace"), trace) << "one closure while it lives";
    EXPECT_EQ(trace->savedReceiver(), error->asAtom());
    EXPECT_EQ(methodClosureIfMethod(error, "message"), nullptr) << "a variable";
    EXPECT_EQ(methodClosureIfMethod(error, "selectRange"), nullptr) << "not defined";
    EXPECT_EQ(methodClosureIfMethod(error, "errorID"), nullptr) << "an accessor";
    EXPECT_NE(getterClosureByName(error, "errorID"), nullptr);
    EXPECT_EQ(getterClosureByName(error, "getStackTrace"), nullptr) << "a plain method";
    EXPECT_EQ(getterClosureByName(error, "message"), nullptr);
  });
}

TEST_F(PlayerToplevelTest, AnswersForTheRunningMoviesCode) {
  run([&] {
    // The pointer serves only as an identity to hand in and compare. No ScriptPlayer lives at that
    // address, so nothing called in this test may read through it.
    auto* movie = reinterpret_cast<player::ScriptPlayer*>(&movieStandIn);
    auto* context = new (gc) PlayerCodeContext(movie, nullptr, domainEnv);
    // The record links to the frame that was current, and its second word holds the context's
    // address with the kCodeContext flag merged in. The flag is what marks the word as a code
    // context, so the address must leave that bit clear.
    MethodFrameRecord record{core->currentMethodFrame,
                             reinterpret_cast<uintptr_t>(context) | MethodFrameRecord::kCodeContext};
    core->currentMethodFrame = &record;
    EXPECT_EQ(top->currentScriptPlayer(), movie);
    EXPECT_EQ(top->currentDomainEnv(), domainEnv);
    EXPECT_FALSE(top->isLocalTrusted()) << "no security context";
    EXPECT_FALSE(top->isTrustedCaller()) << "no security context";
    EXPECT_EQ(top->findClassByNameInCurrentDomain(str("plumo.geom.Point")), top->getClassById(p::cls::Point));
    // The record lives on this stack frame, so the core must be pointed back at the previous one
    // before the function returns. It also sets up the next check: the same name that was just
    // found gives the null atom, with no error, once no context is current.
    core->currentMethodFrame = record.next;
    EXPECT_EQ(top->getDefinitionByNameInCurrentDomain(str("plumo.geom.Point")), kNullObjectAtom)
        << "no code runs";

    top->addMovie(movie);
    top->addMovie(nullptr);
    top->addMovie(reinterpret_cast<player::ScriptPlayer*>(&movieStandIn + 1));
    top->removeMovie(nullptr);
    // The size is asserted, not merely expected, because the next line indexes the list. The two
    // movies left are distinct addresses, so the order can be told from the first entry.
    ASSERT_EQ(top->movies().size(), 2u);
    EXPECT_EQ(top->movies()[0], movie) << "removal keeps the order of the rest";
  });
}

}  // namespace
}  // namespace velmora
