// The declared members of the event classes of plumo.events against what
// native code and the event classes' contracts rely on: the letters of
// every construct-with-signature call agree with the declared constructor
// (arguments in parameter order, the defaults that fill the rest), the
// members native code reaches by name resolve in their namespaces, the
// slots lie in their fixed order with their types, the constants hold
// their values once the class initializers ran, the natives of each class
// and the activation of dispatchHttpStatusEvent.
#include "library/player/tests/PlayerBlockFixture.h"

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

// Checks the declared shape of the event classes against tables of expected rows. Rows name a
// class by its number in the pool or by its local name, and the helpers lead from there to its
// Traits, then to the constructor's signature or to a binding in the class's own table. Signatures
// and bindings are read straight from the parsed declarations, while slot types, constant values
// and the activation object need the class to be made first through classNamed or lookUp. The
// pool, the console text and the core come from the fixture, and a failed ASSERT ends the whole
// test, so later rows are then not reached.
class EventDeclarationsTest : public PlayerBlockTest {
 protected:
  // The instance side (or, with isStatic, the class side) of class number n.
  Traits* traitsOf(uint32_t number, bool isStatic = false) {
    // The pool lists the class side, and the instance side hangs off it as itraits. Nothing is
    // made or resolved here, so a caller that needs slot types has to make the class before it
    // uses the result.
    Traits* c = pool->classes[number];
    return isStatic ? c : c->itraits;
  }
  // A declared type's name as the letters see it ("*" for any).
  static std::string typeName(Traits* t) { return t ? text(t->name()) : "*"; }
  // The binding a type declares itself for a local name, with its namespace.
  struct Own {
    // The two fields are filled together: an Own that was not found keeps kBindNone and a null
    // namespace, so callers may test either one to learn that the name is missing.
    Binding binding = kBindNone;
    Namespace* ns = nullptr;
  };
  // A class that implements an interface binds its methods under the
  // interface's namespace too; wanting a public name means the empty URI.
  Own ownBinding(Traits* t, const std::string& local, std::optional<NamespaceKind> kind = std::nullopt) {
    // This walks the type's own table entry by entry instead of using a multiname lookup, because
    // a lookup needs the namespace beforehand and the callers want to learn it.
    TraitsBindings* tb = t->getTraitsBindings();
    // Index 0 is both the start value and the end mark of nextIndex, so the loop stops as soon as
    // no further entry is found.
    for (uint32_t i = tb->bindings.nextIndex(0); i; i = tb->bindings.nextIndex(i)) {
      const MultinameHashtable::Entry& e = tb->bindings.entryAt(i);
      // Entries without a name are passed over before text() is applied to the name.
      if (!e.name || text(e.name) != local) continue;
      // Without a kind the first entry with the local name wins, whatever its namespace. With
      // kPublicNamespace the kind alone is not enough: an interface's namespace is public too but
      // has a URI, so a method bound under both is returned only for the entry whose URI is empty.
      if (kind && (e.ns->kind() != *kind || (*kind == kPublicNamespace && text(e.ns->uri()) != ""))) continue;
      return {e.value, e.ns};
    }
    // Gives kBindNone with a null namespace; callers have to check for that before they use ns.
    return {};
  }
  // Resolves the signature of the instance initializer, whose parameter types are looked up
  // against top. If that throws, the expectation records the error text and the result stays null,
  // so each caller asserts on null before it reads counts or types.
  MethodSignatureRecord* constructorOf(uint32_t number) {
    MethodSignatureRecord* ms = nullptr;
    EXPECT_EQ(thrown([&] { ms = traitsOf(number)->init->getMethodSignature(top); }), "");
    return ms;
  }
};

// Whether an argument converted by the letter fits a parameter of the
// type: S and s strings, b Boolean, n Number, i int or uint, o an object
// (a class type, Object or any), a any value.
bool letterFits(char letter, const std::string& type) {
  // Any other type name counts as an object type, including "*", which typeName gives for a
  // parameter without a declared type.
  const bool primitive =
      type == "String" || type == "Boolean" || type == "Number" || type == "int" || type == "uint";
  switch (letter) {
    // Both string letters ask for the same declared type here; whatever else sets them apart does
    // not matter to this check.
    case 'S':
    case 's':
      return type == "String";
    case 'b':
      return type == "Boolean";
    case 'n':
      return type == "Number";
    // One letter serves both integer types, so a signed or an unsigned parameter passes, but a
    // Number parameter does not: it needs the letter n.
    case 'i':
      return type == "int" || type == "uint";
    case 'o':
      // An untyped parameter passes as well as a class type. That is why the UncaughtErrorEvent
      // rows can use o in one and a in the other for the same fourth parameter.
      return !primitive;
    case 'a':
      return true;
    // An unknown letter fits nothing, so a typing slip in a table row fails the test instead of
    // passing unnoticed.
    default:
      return false;
  }
}

// The class numbers and construct-with-signature letters of the natives
// that build events, with the number of parameters each constructor has.
TEST_F(EventDeclarationsTest, ConstructorsTakeTheLettersNativeCodeBuildsThemWith) {
  // A class may have several rows, one for each letter string it is built with. FocusEvent appears
  // with seven letters and with six; the shorter one leaves the last parameter to its default.
  const struct {
    uint32_t number;
    const char* name;
    const char* letters;
    // The full parameter count of the constructor, not the number of letters. IMEEvent has one
    // letter and five parameters, so four of them are left to defaults.
    int32_t params;
  } rows[] = {
      {29, "Event", "Sbb", 3},
      {259, "MouseEvent", "Sbbnnobbbbibbi", 14},
      {277, "TouchEvent", "Sbbibnnnnnobbbbb", 16},
      {278, "GestureEvent", "SbbSnnbbbbb", 11},
      {382, "PressAndTapGestureEvent", "SbbSnnnnbbbbb", 13},
      {383, "TransformGestureEvent", "SbbSnnnnnnnbbbbb", 16},
      {268, "KeyboardEvent", "Sbbiiibbbbb", 11},
      {264, "FocusEvent", "SbbobiS", 7},
      {264, "FocusEvent", "Sbbobi", 7},
      {260, "TextEvent", "SbbS", 4},
      {381, "IMEEvent", "S", 5},
      {269, "ContextMenuEvent", "Sbboo", 5},
      {276, "TimerEvent", "Sbb", 3},
      {272, "ProgressEvent", "Sbbnn", 5},
      {284, "OutputProgressEvent", "Sbbnn", 5},
      {266, "HTTPStatusEvent", "Sbbi", 4},
      {379, "DataEvent", "Sbbs", 4},
      {275, "SyncEvent", "Sbbo", 4},
      {270, "NetStatusEvent", "Sbbo", 4},
      {274, "StatusEvent", "Sbbss", 5},
      {286, "SampleDataEvent", "Sbbno", 5},
      {285, "ShaderEvent", "Sbbooo", 6},
      {289, "ServerSocketConnectEvent", "Sbbo", 4},
      {288, "DatagramSocketDataEvent", "SbbSiSio", 8},
      {290, "DNSResolverEvent", "SbbSo", 5},
      {257, "AccelerometerEvent", "Sbbnnnn", 7},
      {258, "GeolocationEvent", "Sbbnnnnnnnn", 11},
      {273, "StageOrientationEvent", "SbbSS", 5},
      {400, "UncaughtErrorEvent", "Sbbo", 4},
      {400, "UncaughtErrorEvent", "Sbba", 4},
      {254, "FileListEvent", "Sbbo", 4},
      {279, "InvokeEvent", "SbbooS", 6},
      {279, "InvokeEvent", "Sbboo", 6},
      {283, "SQLUpdateEvent", "Sbbsn", 5},
      {282, "SQLEvent", "Sbb", 3},
      {403, "SQLErrorEvent", "sbba", 4},
  };
  for (const auto& r : rows) {
    const std::string what = std::string(r.name) + " \"" + r.letters + "\"";
    // The numbers are positions in the pool, so the name is checked first. If the classes were
    // numbered differently, this stops with the class number instead of comparing the letters with
    // some other class's constructor.
    ASSERT_EQ(qualifiedName(r.number), std::string("plumo.events.") + r.name) << "class " << r.number;
    MethodSignatureRecord* ms = constructorOf(r.number);
    ASSERT_NE(ms, nullptr) << what;
    const auto count = int32_t(std::string(r.letters).size());
    EXPECT_EQ(ms->paramCount, r.params) << what;
    // Together with the next check this bounds the letters from both sides. For IMEEvent, one
    // letter must cover all required parameters and may not exceed the five declared.
    EXPECT_GE(count, ms->requiredCount()) << what << ": every required parameter is passed";
    // This one is fatal because the loop below asks for the type of parameter i + 1; a string with
    // more letters than parameters would otherwise read past the last type.
    ASSERT_LE(count, ms->paramCount) << what;
    // Letters count from 0 and parameters from 1, so letter i belongs to parameter i + 1. In
    // "Sbbi" for HTTPStatusEvent the i has index 3 and is held against parameter 4, which must be
    // int or uint.
    for (int32_t i = 0; i < count; ++i)
      EXPECT_TRUE(letterFits(r.letters[i], typeName(ms->paramTraits(i + 1))))
          << what << ": argument " << i + 1 << " for a parameter of type "
          << typeName(ms->paramTraits(i + 1));
  }
}

// What a constructor gives the parameters native code or a script leaves
// out, and the constructors without defaults.
TEST_F(EventDeclarationsTest, ConstructorDefaultsFillTheOmittedParameters) {
  const struct {
    uint32_t number;
    int32_t param;  // 1-based
    // The default written as text. The word null stands for a null value and an empty text for an
    // empty string, so the two stay apart: parameter 4 of class 278 defaults to null, parameter 4
    // of class 274 to an empty string.
    const char* value;
  } rows[] = {
      {29, 2, "false"},
      {29, 3, "false"},
      {259, 2, "true"},
      {259, 3, "false"},
      {259, 4, "NaN"},
      {259, 5, "NaN"},
      {259, 6, "null"},
      {259, 11, "0"},
      {259, 14, "0"},
      {377, 2, "false"},
      {377, 4, "NaN"},
      {378, 2, "false"},
      {378, 3, "true"},
      {277, 2, "true"},
      {277, 6, "NaN"},
      {277, 10, "NaN"},
      {278, 2, "true"},
      {278, 4, "null"},
      {278, 5, "0"},
      {383, 7, "1"},
      {383, 8, "1"},
      {383, 9, "0"},
      {382, 7, "0"},
      {268, 2, "true"},
      {268, 4, "0"},
      {264, 2, "true"},
      {264, 6, "0"},
      {264, 7, "none"},
      {269, 2, "false"},
      {381, 4, ""},
      {381, 5, "null"},
      {260, 4, ""},
      {379, 4, ""},
      {380, 4, ""},
      {380, 5, "0"},
      {402, 5, "null"},
      {400, 1, "uncaughtError"},
      {400, 2, "true"},
      {400, 3, "true"},
      {400, 4, "null"},
      {266, 4, "0"},
      {274, 4, ""},
      {274, 5, ""},
      {270, 4, "null"},
      {281, 2, "true"},
      {281, 4, ""},
      {281, 5, ""},
      {280, 2, "false"},
      {272, 4, "0"},
      {272, 5, "0"},
      {284, 4, "0"},
      {286, 4, "0"},
      {257, 4, "0"},
      {258, 11, "0"},
      {273, 4, "null"},
      {256, 4, "false"},
      {288, 4, ""},
      {288, 5, "0"},
      {288, 6, ""},
      {290, 4, ""},
      {283, 4, "null"},
      {283, 5, "0"},
      {279, 6, "standard"},
      {254, 4, "null"},
      {263, 4, "null"},
  };
  for (const auto& r : rows) {
    MethodSignatureRecord* ms = constructorOf(r.number);
    ASSERT_NE(ms, nullptr);
    const std::string what = qualifiedName(r.number) + " parameter " + std::to_string(r.param);
    // Only optional parameters have a default to ask for, so this must hold before defaultValue is
    // called. Class 29 has one required parameter, so its parameter 2 passes as 2 > 1; class 400
    // requires none, so even its parameter 1 has a default.
    ASSERT_GT(r.param, ms->requiredCount()) << what << " is optional";
    ASSERT_LE(r.param, ms->paramCount) << what;
    const Atom v = ms->defaultValue(r.param);
    // The declared type, not the form of the expected text, picks the comparison. Parameter 11 of
    // class 259 is an integer and is compared as the text "0", while parameter 7 of class 383 is a
    // Number and is compared as the value 1.
    if (typeName(ms->paramTraits(r.param)) == "Number") {
      // A Number default stored as undefined reaches the parameter as NaN.
      const double expected = std::string(r.value) == "NaN" ? NAN : std::stod(r.value);
      // Converting first lets a default stored as an integer, a double or undefined be compared in
      // the same way.
      const double actual = atomToNumber(v);
      // NaN is unequal to itself, so an expected NaN is tested with isnan; every other number has
      // to match exactly.
      EXPECT_TRUE(std::isnan(expected) ? std::isnan(actual) : actual == expected) << what << ": " << actual;
    } else {
      EXPECT_EQ(textOf(v), r.value) << what;
    }
  }
  // Covers what the rows above cannot, since they only take optional parameters. Class 261
  // requires all eight of its parameters and class 262 its single one, while class 400 can be
  // built with no argument at all.
  const struct {
    uint32_t number;
    int32_t required, params;
  } counts[] = {{261, 8, 8}, {262, 1, 1}, {400, 0, 4}, {29, 1, 3}, {259, 1, 14}};
  for (const auto& c : counts) {
    MethodSignatureRecord* ms = constructorOf(c.number);
    ASSERT_NE(ms, nullptr);
    EXPECT_EQ(ms->requiredCount(), c.required) << qualifiedName(c.number);
    EXPECT_EQ(ms->paramCount, c.params) << qualifiedName(c.number);
  }
}

// Names native code looks up on the events it builds and on the
// dispatchers, each in the namespace it looks in; the public ones also by
// a plain public name (an API mark does not hide them).
TEST_F(EventDeclarationsTest, NamesNativeCodeReachesResolveInTheirNamespaces) {
  const struct {
    uint32_t number;
    const char* local;
    // Chooses the side to search: true looks on the class object's traits, where the constants and
    // trimHeaderValue are declared, false on the instance traits.
    bool isStatic;
    NamespaceKind kind;
    // The exact binding kind counts: a getter without a setter is kBindGet, so adding a setter to
    // clickCount, for instance, would fail its row.
    BindingKind binding;
  } rows[] = {
      {252, "dispatchHttpStatusEvent", false, kPrivateNamespace, kBindMethod},
      {252, "dispatchEventFunction", false, kPrivateNamespace, kBindMethod},
      {252, "ctor", false, kPrivateNamespace, kBindMethod},
      {252, "listeners", false, kPrivateNamespace, kBindGet},
      {252, "trimHeaderValue", true, kPrivateNamespace, kBindMethod},
      {252, "dispatchEvent", false, kPublicNamespace, kBindMethod},
      {252, "addEventListener", false, kPublicNamespace, kBindMethod},
      {252, "hasEventListener", false, kPublicNamespace, kBindMethod},
      {29, "ctor", false, kPrivateNamespace, kBindMethod},
      {29, "formatToString", false, kPublicNamespace, kBindMethod},
      {29, "type", false, kPublicNamespace, kBindGet},
      {29, "target", false, kPublicNamespace, kBindGet},
      {250, "savedThis", false, kPrivateNamespace, kBindGet},
      {260, "copyNativeData", false, kPrivateNamespace, kBindMethod},
      {259, "isRelatedObjectInaccessible", false, kPublicNamespace, kBindGetSet},
      {259, "getStageX", false, kPrivateNamespace, kBindMethod},
      {259, "localX", false, kPublicNamespace, kBindGetSet},
      {259, "clickCount", false, kPublicNamespace, kBindGet},
      {277, "isRelatedObjectInaccessible", false, kPublicNamespace, kBindGetSet},
      {278, "getStageY", false, kPrivateNamespace, kBindMethod},
      {382, "getTapStageX", false, kPrivateNamespace, kBindMethod},
      {264, "isRelatedObjectInaccessible", false, kPublicNamespace, kBindGetSet},
      {269, "isMouseTargetInaccessible", false, kPublicNamespace, kBindGetSet},
      {381, "m_imeClient", false, kPrivateNamespace, kBindVar},
      {381, "imeClient", false, kPublicNamespace, kBindGetSet},
      {266, "HTTP_RESPONSE_STATUS", true, kPublicNamespace, kBindConst},
      {266, "responseHeaders", false, kPublicNamespace, kBindGetSet},
      {254, "DIRECTORY_LISTING", true, kPublicNamespace, kBindConst},
      {283, "UPDATE", true, kPublicNamespace, kBindConst},
      {283, "INSERT", true, kPublicNamespace, kBindConst},
      {283, "DELETE", true, kPublicNamespace, kBindConst},
      {263, "_rootDirectory", false, kPackageInternalNamespace, kBindVar},
      {263, "_volume", false, kPackageInternalNamespace, kBindVar},
      {262, "exceptionValue", false, kPublicNamespace, kBindVar},
      {378, "clipboard", false, kPublicNamespace, kBindVar},
      {402, "error", false, kPublicNamespace, kBindVar},
  };
  for (const auto& r : rows) {
    const std::string what = qualifiedName(r.number) + (r.isStatic ? "$" : "/") + r.local;
    Traits* t = traitsOf(r.number, r.isStatic);
    // The kind is part of the search, so a member that has the right name but has moved from
    // private to public comes back as not found.
    const Own own = ownBinding(t, r.local, r.kind);
    // A null namespace is the mark for not found. The check has to be fatal because the
    // package-internal case below reads the namespace's URI.
    ASSERT_NE(own.ns, nullptr) << what << " is declared by the class itself in its namespace";
    EXPECT_EQ(bindingKind(own.binding), r.binding) << what;
    // Finding the entry by walking the table does not prove that a lookup reaches it. The same
    // name is therefore looked up as a plain public multiname and has to give the identical
    // binding.
    if (r.kind == kPublicNamespace) {
      const Multiname n = name("", r.local);
      EXPECT_EQ(t->getTraitsBindings()->findBinding(n), own.binding) << what;
    }
    // The kind alone does not tell which package a package-internal namespace belongs to, so the
    // URI is compared too.
    if (r.kind == kPackageInternalNamespace) {
      EXPECT_EQ(text(own.ns->uri()), "plumo.events") << what;
    }
  }
}

// The slots of the event classes in trait order, with their types; native
// code reads IMEEvent's m_imeClient and the bounds by position, and the
// touch event's y size comes before its x size.
TEST_F(EventDeclarationsTest, SlotsLieInTheirFixedOrderWithTheirTypes) {
  // The order of each inner list is part of the expectation: swapping two slots of the same type,
  // such as m_sizeY and m_sizeX, fails even though names and types still match.
  const struct {
    uint32_t number;
    std::vector<std::pair<const char*, const char*>> slots;  // name, type
  } rows[] = {
      {259,
       {{"m_relatedObject", "InteractiveObject"},
        {"m_ctrlKey", "Boolean"},
        {"m_altKey", "Boolean"},
        {"m_shiftKey", "Boolean"},
        {"m_buttonDown", "Boolean"},
        {"m_delta", "int"},
        {"m_isRelatedObjectInaccessible", "Boolean"},
        {"m_commandKey", "Boolean"},
        {"m_controlKey", "Boolean"},
        {"m_clickCount", "int"}}},
      {377, {{"m_screenX", "Number"}, {"m_screenY", "Number"}}},
      {378, {{"clipboard", "Clipboard"}, {"allowedActions", "NativeDragOptions"}, {"dropAction", "String"}}},
      {277,
       {{"m_touchPointID", "int"},
        {"m_isPrimaryTouchPoint", "Boolean"},
        {"m_sizeY", "Number"},
        {"m_sizeX", "Number"},
        {"m_pressure", "Number"},
        {"m_relatedObject", "InteractiveObject"},
        {"m_isRelatedObjectInaccessible", "Boolean"},
        {"m_ctrlKey", "Boolean"},
        {"m_altKey", "Boolean"},
        {"m_shiftKey", "Boolean"},
        {"m_commandKey", "Boolean"},
        {"m_controlKey", "Boolean"}}},
      {278,
       {{"m_phase", "String"},
        {"m_ctrlKey", "Boolean"},
        {"m_altKey", "Boolean"},
        {"m_shiftKey", "Boolean"},
        {"m_commandKey", "Boolean"},
        {"m_controlKey", "Boolean"}}},
      {383,
       {{"m_scaleX", "Number"},
        {"m_scaleY", "Number"},
        {"m_rotation", "Number"},
        {"m_offsetX", "Number"},
        {"m_offsetY", "Number"}}},
      {268, {{"m_keyLocation", "uint"}, {"m_keyCode", "uint"}, {"m_controlKey", "Boolean"}}},
      {264,
       {{"m_relatedObject", "InteractiveObject"},
        {"m_shiftKey", "Boolean"},
        {"m_keyCode", "uint"},
        {"m_isRelatedObjectInaccessible", "Boolean"},
        {"m_direction", "String"}}},
      {269,
       {{"m_mouseTarget", "InteractiveObject"},
        {"m_contextMenuOwner", "InteractiveObject"},
        {"m_isMouseTargetInaccessible", "Boolean"}}},
      {260, {{"m_text", "String"}}},
      {380, {{"m_errorID", "int"}}},
      {402, {{"error", "Error"}}},
      {400, {{"_error", "*"}}},
      {266, {{"m_status", "int"}, {"m_responseHeaders", "Array"}, {"m_responseUrl", "String"}}},
      {256, {{"m_activating", "Boolean"}}},
      {376, {{"m_fullScreen", "Boolean"}}},
      {257,
       {{"accelerationX", "Number"},
        {"accelerationY", "Number"},
        {"accelerationZ", "Number"},
        {"timestamp", "Number"}}},
      {258,
       {{"latitude", "Number"},
        {"longitude", "Number"},
        {"altitude", "Number"},
        {"horizontalAccuracy", "Number"},
        {"verticalAccuracy", "Number"},
        {"speed", "Number"},
        {"heading", "Number"},
        {"timestamp", "int"}}},
      {273,
       {{"m_beforeOrientation", "String"},
        {"m_afterOrientation", "String"},
        {"m_beforeBounds", "Rectangle"},
        {"m_afterBounds", "Rectangle"}}},
      {274, {{"m_code", "String"}, {"m_level", "String"}}},
      {270, {{"m_info", "Object"}}},
      {275, {{"m_changeList", "Array"}}},
      {271, {{"header", "ByteArray"}, {"data", "ByteArray"}}},
      {280, {{"m_beforeBounds", "Rectangle"}, {"m_afterBounds", "Rectangle"}}},
      {281, {{"m_beforeDisplayState", "String"}, {"m_afterDisplayState", "String"}}},
      {272, {{"m_bytesLoaded", "Number"}, {"m_bytesTotal", "Number"}}},
      {284, {{"m_bytesPending", "Number"}, {"m_bytesTotal", "Number"}}},
      {286, {{"m_position", "Number"}, {"m_data", "ByteArray"}}},
      {285, {{"m_bitmapData", "BitmapData"}, {"m_byteArray", "ByteArray"}, {"m_vector", "Vector.<Number>"}}},
      {288,
       {{"_srcAddress", "String"},
        {"_srcPort", "int"},
        {"_dstAddress", "String"},
        {"_dstPort", "int"},
        {"_data", "ByteArray"}}},
      {289, {{"_socket", "Socket"}}},
      {290, {{"_host", "String"}, {"_resourceRecords", "Array"}}},
      {283, {{"_kind", "String"}, {"_rowID", "Number"}, {"_table", "String"}}},
      {403, {{"_error", "SQLError"}}},
      {279, {{"m_dir", "File"}, {"m_argv", "Array"}, {"m_reason", "String"}}},
      {261,
       {{"m_arguments", "Array"},
        {"m_sandboxType", "String"},
        {"m_securityDomain", "String"},
        {"m_isHTTPS", "Boolean"},
        {"m_isUserEvent", "Boolean"}}},
      {262, {{"exceptionValue", "*"}, {"m_stackTraceToCopy", "Array"}, {"m_stackTrace", "Array"}}},
      {254, {{"files", "Array"}}},
      {263, {{"_rootDirectory", "File"}, {"_volume", "StorageVolume"}}},
  };
  for (const auto& r : rows) {
    // Making the class resolves its instance traits and their slot table.
    const std::string local = text(traitsOf(r.number)->name());
    // This has to come before slotType is used below. When the class cannot be made, the console
    // text is printed to show why.
    ASSERT_NE(classNamed("plumo.events", local.c_str()), nullptr) << local << "\n" << console.out;
    Traits* t = traitsOf(r.number);
    TraitsBindings* tb = t->getTraitsBindings();
    // Makes sure the slot table is there before slot types are read from it; without it the
    // comparisons below would have nothing valid to read.
    ASSERT_TRUE(tb->ownsTables()) << local;
    uint32_t previous = 0;
    for (size_t k = 0; k < r.slots.size(); ++k) {
      const std::string what = qualifiedName(r.number) + "/" + r.slots[k].first;
      const Own own = ownBinding(t, r.slots[k].first);
      // A missing slot has kBindNone and ends the test here, so bindingId below is only taken from
      // a real variable binding.
      ASSERT_EQ(bindingKind(own.binding), kBindVar) << what;
      const uint32_t slot = bindingId(own.binding);
      // The first slot's number is not fixed; only the steps between slots are. For class 377, if
      // m_screenX has slot n, m_screenY must have n + 1. A slot inserted between two listed ones
      // breaks the step.
      if (k) {
        EXPECT_EQ(slot, previous + 1) << what << " follows the slot before it";
      }
      previous = slot;
      // A slot without a declared type has a null type and reads as "*", as expected for
      // exceptionValue of class 262.
      EXPECT_EQ(typeName(tb->slotType(slot)), r.slots[k].second) << what;
    }
    // No other slot of the class's own.
    uint32_t own = 0;
    // The loop above would not notice a slot added before the first or after the last listed one,
    // so the variable bindings are counted as well. With the two slots of class 377 in the table,
    // a third variable makes the count 3 and fails. Constants have their own kind and are not
    // counted.
    for (uint32_t i = tb->bindings.nextIndex(0); i; i = tb->bindings.nextIndex(i))
      own += bindingKind(tb->bindings.entryAt(i).value) == kBindVar ? 1 : 0;
    EXPECT_EQ(own, r.slots.size()) << qualifiedName(r.number);
  }
}

// The constants of every event class after its script ran: the class
// initializers store the values their classes fix.
TEST_F(EventDeclarationsTest, ConstantsHoldTheirValuesOnceTheClassIsMade) {
  const struct {
    const char* cls;
    // Pairs of constant name and expected value as text; numbers are written in their string form,
    // as for EventPhase.
    std::vector<std::pair<const char*, const char*>> constants;
  } rows[] = {
      {"Event",
       {{"ACTIVATE", "activate"},
        {"ADDED", "added"},
        {"ADDED_TO_STAGE", "addedToStage"},
        {"CANCEL", "cancel"},
        {"CHANGE", "change"},
        {"CLEAR", "clear"},
        {"CLOSE", "close"},
        {"COMPLETE", "complete"},
        {"CONNECT", "connect"},
        {"COPY", "copy"},
        {"CUT", "cut"},
        {"DEACTIVATE", "deactivate"},
        {"ENTER_FRAME", "enterFrame"},
        {"FRAME_CONSTRUCTED", "frameConstructed"},
        {"EXIT_FRAME", "exitFrame"},
        {"ID3", "id3"},
        {"INIT", "init"},
        {"MOUSE_LEAVE", "mouseLeave"},
        {"OPEN", "open"},
        {"PASTE", "paste"},
        {"REMOVED", "removed"},
        {"REMOVED_FROM_STAGE", "removedFromStage"},
        {"RENDER", "render"},
        {"RESIZE", "resize"},
        {"SCROLL", "scroll"},
        {"SELECT", "select"},
        {"SELECT_ALL", "selectAll"},
        {"SOUND_COMPLETE", "soundComplete"},
        {"TAB_CHILDREN_CHANGE", "tabChildrenChange"},
        {"TAB_ENABLED_CHANGE", "tabEnabledChange"},
        {"TAB_INDEX_CHANGE", "tabIndexChange"},
        {"UNLOAD", "unload"},
        {"FULLSCREEN", "fullScreen"},
        {"CLOSING", "closing"},
        {"EXITING", "exiting"},
        {"DISPLAYING", "displaying"},
        {"NETWORK_CHANGE", "networkChange"},
        {"USER_IDLE", "userIdle"},
        {"USER_PRESENT", "userPresent"},
        {"STANDARD_OUTPUT_CLOSE", "standardOutputClose"},
        {"STANDARD_ERROR_CLOSE", "standardErrorClose"},
        {"STANDARD_INPUT_CLOSE", "standardInputClose"},
        {"HTML_BOUNDS_CHANGE", "htmlBoundsChange"},
        {"HTML_RENDER", "htmlRender"},
        {"HTML_DOM_INITIALIZE", "htmlDOMInitialize"},
        {"LOCATION_CHANGE", "locationChange"}}},
      {"EventPhase", {{"CAPTURING_PHASE", "1"}, {"AT_TARGET", "2"}, {"BUBBLING_PHASE", "3"}}},
      {"TextEvent", {{"LINK", "link"}, {"TEXT_INPUT", "textInput"}}},
      {"DataEvent", {{"DATA", "data"}, {"UPLOAD_COMPLETE_DATA", "uploadCompleteData"}}},
      {"ErrorEvent", {{"ERROR", "error"}}},
      {"IOErrorEvent",
       {{"IO_ERROR", "ioError"},
        {"NETWORK_ERROR", "networkError"},
        {"DISK_ERROR", "diskError"},
        {"VERIFY_ERROR", "verifyError"},
        {"STANDARD_INPUT_IO_ERROR", "standardInputIoError"},
        {"STANDARD_OUTPUT_IO_ERROR", "standardOutputIoError"},
        {"STANDARD_ERROR_IO_ERROR", "standardErrorIoError"}}},
      {"SecurityErrorEvent", {{"SECURITY_ERROR", "securityError"}}},
      {"AsyncErrorEvent", {{"ASYNC_ERROR", "asyncError"}}},
      {"UncaughtErrorEvent", {{"UNCAUGHT_ERROR", "uncaughtError"}}},
      {"HTTPStatusEvent", {{"HTTP_STATUS", "httpStatus"}, {"HTTP_RESPONSE_STATUS", "httpResponseStatus"}}},
      {"MouseEvent",
       {{"CLICK", "click"},
        {"DOUBLE_CLICK", "doubleClick"},
        {"MOUSE_DOWN", "mouseDown"},
        {"MOUSE_MOVE", "mouseMove"},
        {"MOUSE_OUT", "mouseOut"},
        {"MOUSE_OVER", "mouseOver"},
        {"MOUSE_UP", "mouseUp"},
        {"MOUSE_WHEEL", "mouseWheel"},
        {"ROLL_OUT", "rollOut"},
        {"ROLL_OVER", "rollOver"},
        {"MIDDLE_CLICK", "middleClick"},
        {"MIDDLE_MOUSE_DOWN", "middleMouseDown"},
        {"MIDDLE_MOUSE_UP", "middleMouseUp"},
        {"RIGHT_CLICK", "rightClick"},
        {"RIGHT_MOUSE_DOWN", "rightMouseDown"},
        {"RIGHT_MOUSE_UP", "rightMouseUp"},
        {"CONTEXT_MENU", "contextMenu"}}},
      {"ScreenMouseEvent",
       {{"CLICK", "click"},
        {"MOUSE_DOWN", "mouseDown"},
        {"MOUSE_UP", "mouseUp"},
        {"RIGHT_CLICK", "rightClick"},
        {"RIGHT_MOUSE_DOWN", "rightMouseDown"},
        {"RIGHT_MOUSE_UP", "rightMouseUp"}}},
      {"NativeDragEvent",
       {{"NATIVE_DRAG_ENTER", "nativeDragEnter"},
        {"NATIVE_DRAG_OVER", "nativeDragOver"},
        {"NATIVE_DRAG_DROP", "nativeDragDrop"},
        {"NATIVE_DRAG_EXIT", "nativeDragExit"},
        {"NATIVE_DRAG_START", "nativeDragStart"},
        {"NATIVE_DRAG_UPDATE", "nativeDragUpdate"},
        {"NATIVE_DRAG_COMPLETE", "nativeDragComplete"}}},
      {"TouchEvent",
       {{"TOUCH_BEGIN", "touchBegin"},
        {"TOUCH_END", "touchEnd"},
        {"TOUCH_MOVE", "touchMove"},
        {"TOUCH_OVER", "touchOver"},
        {"TOUCH_OUT", "touchOut"},
        {"TOUCH_ROLL_OVER", "touchRollOver"},
        {"TOUCH_ROLL_OUT", "touchRollOut"},
        {"TOUCH_TAP", "touchTap"}}},
      {"GestureEvent", {{"GESTURE_TWO_FINGER_TAP", "gestureTwoFingerTap"}}},
      {"TransformGestureEvent",
       {{"GESTURE_ZOOM", "gestureZoom"},
        {"GESTURE_PAN", "gesturePan"},
        {"GESTURE_ROTATE", "gestureRotate"},
        {"GESTURE_SWIPE", "gestureSwipe"}}},
      {"PressAndTapGestureEvent", {{"GESTURE_PRESS_AND_TAP", "gesturePressAndTap"}}},
      {"KeyboardEvent", {{"KEY_DOWN", "keyDown"}, {"KEY_UP", "keyUp"}}},
      {"FocusEvent",
       {{"FOCUS_IN", "focusIn"},
        {"FOCUS_OUT", "focusOut"},
        {"KEY_FOCUS_CHANGE", "keyFocusChange"},
        {"MOUSE_FOCUS_CHANGE", "mouseFocusChange"}}},
      {"ContextMenuEvent", {{"MENU_ITEM_SELECT", "menuItemSelect"}, {"MENU_SELECT", "menuSelect"}}},
      {"IMEEvent", {{"IME_COMPOSITION", "imeComposition"}, {"IME_START_COMPOSITION", "imeStartComposition"}}},
      {"GesturePhase", {{"BEGIN", "begin"}, {"UPDATE", "update"}, {"END", "end"}, {"ALL", "all"}}},
      {"ActivityEvent", {{"ACTIVITY", "activity"}}},
      {"FullScreenEvent", {{"FULL_SCREEN", "fullScreen"}}},
      {"AccelerometerEvent", {{"UPDATE", "update"}}},
      {"GeolocationEvent", {{"UPDATE", "update"}}},
      {"StageOrientationEvent",
       {{"ORIENTATION_CHANGING", "orientationChanging"}, {"ORIENTATION_CHANGE", "orientationChange"}}},
      {"StatusEvent", {{"STATUS", "status"}}},
      {"NetStatusEvent", {{"NET_STATUS", "netStatus"}}},
      {"TimerEvent", {{"TIMER", "timer"}, {"TIMER_COMPLETE", "timerComplete"}}},
      {"SyncEvent", {{"SYNC", "sync"}}},
      {"NativeWindowBoundsEvent",
       {{"MOVING", "moving"}, {"MOVE", "move"}, {"RESIZING", "resizing"}, {"RESIZE", "resize"}}},
      {"NativeWindowDisplayStateEvent",
       {{"DISPLAY_STATE_CHANGING", "displayStateChanging"}, {"DISPLAY_STATE_CHANGE", "displayStateChange"}}},
      {"ProgressEvent",
       {{"PROGRESS", "progress"},
        {"SOCKET_DATA", "socketData"},
        {"STANDARD_OUTPUT_DATA", "standardOutputData"},
        {"STANDARD_ERROR_DATA", "standardErrorData"},
        {"STANDARD_INPUT_PROGRESS", "standardInputProgress"}}},
      {"OutputProgressEvent", {{"OUTPUT_PROGRESS", "outputProgress"}}},
      {"SampleDataEvent", {{"SAMPLE_DATA", "sampleData"}}},
      {"ShaderEvent", {{"COMPLETE", "complete"}}},
      {"DatagramSocketDataEvent", {{"DATA", "data"}}},
      {"ServerSocketConnectEvent", {{"CONNECT", "connect"}}},
      {"DNSResolverEvent", {{"LOOKUP", "lookup"}}},
      {"SQLEvent",
       {{"ANALYZE", "analyze"},
        {"ATTACH", "attach"},
        {"BEGIN", "begin"},
        {"CANCEL", "cancel"},
        {"COMPACT", "compact"},
        {"CLOSE", "close"},
        {"COMMIT", "commit"},
        {"DEANALYZE", "deanalyze"},
        {"DETACH", "detach"},
        {"OPEN", "open"},
        {"REENCRYPT", "reencrypt"},
        {"ROLLBACK", "rollback"},
        {"RESULT", "result"},
        {"RELEASE_SAVEPOINT", "releaseSavepoint"},
        {"ROLLBACK_TO_SAVEPOINT", "rollbackToSavepoint"},
        {"SCHEMA", "schema"},
        {"SET_SAVEPOINT", "setSavepoint"}}},
      {"SQLUpdateEvent", {{"UPDATE", "update"}, {"INSERT", "insert"}, {"DELETE", "delete"}}},
      {"SQLErrorEvent", {{"ERROR", "error"}}},
      {"InvokeEvent", {{"INVOKE", "invoke"}}},
      {"BrowserInvokeEvent", {{"BROWSER_INVOKE", "browserInvoke"}}},
      {"HTMLUncaughtScriptExceptionEvent", {{"UNCAUGHT_SCRIPT_EXCEPTION", "uncaughtScriptException"}}},
      {"FileListEvent", {{"DIRECTORY_LISTING", "directoryListing"}, {"SELECT_MULTIPLE", "selectMultiple"}}},
      {"StorageVolumeChangeEvent",
       {{"STORAGE_VOLUME_MOUNT", "storageVolumeMount"}, {"STORAGE_VOLUME_UNMOUNT", "storageVolumeUnmount"}}},
  };
  for (const auto& r : rows) {
    // Asking for the class object is what makes the class, so the initializer has stored the
    // constants by the time they are read below. Reading the traits alone would show the
    // declarations but not the values.
    ClassClosure* c = classNamed("plumo.events", r.cls);
    ASSERT_NE(c, nullptr) << r.cls << "\n" << console.out;
    for (const auto& [constant, value] : r.constants)
      EXPECT_EQ(textOf(get(c->asAtom(), constant)), value) << r.cls << "." << constant;
    // Every constant of the class is in the table.
    uint32_t constants = 0;
    // Constants belong to the class object, so the table counted here is that of the closure's own
    // traits, not of the instances. A constant added to a class without a row entry raises the
    // count and fails.
    TraitsBindings* tb = c->traits()->getTraitsBindings();
    for (uint32_t i = tb->bindings.nextIndex(0); i; i = tb->bindings.nextIndex(i))
      constants += bindingKind(tb->bindings.entryAt(i).value) == kBindConst ? 1 : 0;
    EXPECT_EQ(constants, r.constants.size()) << r.cls;
  }
  // The phases are uints; the exception event's constant is untyped.
  ClassClosure* phase = classNamed("plumo.events", "EventPhase");
  // The loop compared text, and there the uint 3 and the string "3" look the same. Comparing with
  // the uint atom also fixes the kind of the value. Both classes used from here on are rows of the
  // table above, where a null result would already have ended the test.
  EXPECT_EQ(get(phase->asAtom(), "BUBBLING_PHASE"), core->uintToAtom(3));
  ClassClosure* html = classNamed("plumo.events", "HTMLUncaughtScriptExceptionEvent");
  TraitsBindings* tb = html->traits()->getTraitsBindings();
  // As with the instance slots, the table must exist before slotType is asked for a type.
  ASSERT_TRUE(tb->ownsTables());
  const Own own = ownBinding(html->traits(), "UNCAUGHT_SCRIPT_EXCEPTION");
  // A constant occupies a slot like a variable does, so the id in its binding leads to its type;
  // null means that no type was declared.
  EXPECT_EQ(tb->slotType(bindingId(own.binding)), nullptr);
}

// How many native members each event class declares (its native part's
// accessors, the record's getters, the private conversions); every other
// class of plumo.events is compiled throughout.
TEST_F(EventDeclarationsTest, EachClassDeclaresItsNativeMembers) {
  // Classes of the package that are not listed are expected to have none. The counts add up to 59,
  // the total checked at the end, so a change to one of them has to be made there too.
  const std::map<std::string, uint32_t> expected = {
      {"Event", 11},         {"EventDispatcher", 7}, {"WeakMethodClosure", 1}, {"TextEvent", 1},
      {"MouseEvent", 7},     {"TouchEvent", 7},      {"GestureEvent", 7},      {"PressAndTapGestureEvent", 6},
      {"KeyboardEvent", 11}, {"TimerEvent", 1},
  };
  std::vector<std::string> natives;
  for (const auto& native : p::kNativeMethodNames) natives.emplace_back(native.cppName);
  uint32_t total = 0;
  for (uint32_t n = 0; n < p::kClassCount; ++n) {
    // Passes over a class unless its namespace URI begins with the package name, so a class in a
    // longer URI with the same beginning is counted too.
    if (text(traitsOf(n)->ns()->uri()).rfind("plumo.events", 0) != 0) continue;
    const std::string cls = text(traitsOf(n)->name());
    uint32_t count = 0;
    // The underscore ends the class name in the prefix. Without it, Event would also count the
    // natives of EventDispatcher; with it, "Event_" matches neither those nor the ones of
    // MouseEvent, whose names begin differently.
    for (const std::string& native : natives) count += native.rfind(cls + "_", 0) == 0 ? 1 : 0;
    const auto it = expected.find(cls);
    // A class absent from the map must have a count of 0, so a native that turns up in a class not
    // listed fails here under that class's name.
    EXPECT_EQ(count, it == expected.end() ? 0u : it->second) << cls;
    total += count;
  }
  // The loop only visits classes that exist, so a listed class that was renamed or moved to
  // another package would never be compared. The total catches that: without the 11 natives of
  // KeyboardEvent, it would be 48.
  EXPECT_EQ(total, 59u);
}

// dispatchHttpStatusEvent keeps its arguments, the event, the header lines
// and the closure that parses them in an activation, in this order.
TEST_F(EventDeclarationsTest, TheHttpStatusDispatchKeepsItsLocalsInAnActivation) {
  // The class has to be reached first, since the method environment and the activation traits are
  // used right after it. An empty result means that the lookup succeeded.
  ASSERT_EQ(lookUp("plumo.events", "EventDispatcher"), "") << console.out;
  MethodEnv* env = main->abcEnv()->methodAt(p::method::EventDispatcher_dispatchHttpStatusEvent);
  ASSERT_NE(env, nullptr);
  ScriptObject* activation = nullptr;
  // Makes the activation object on its own, without running the method. Its slots therefore still
  // hold their initial values, which the last two expectations rely on.
  ASSERT_EQ(thrown([&] { activation = env->newActivationObject(); }), "");
  ASSERT_NE(activation, nullptr);
  Traits* t = activation->traits();
  ASSERT_TRUE(t->getTraitsBindings()->ownsTables());
  // The first three slots are the method's arguments in parameter order, followed by its locals
  // and the nested function. As with the event classes, the order in this list is part of what is
  // checked.
  const std::pair<const char*, const char*> slots[] = {
      {"status", "uint"},       {"responseLocation", "String"},
      {"headers", "String"},    {"httpStatusEvent", "HTTPStatusEvent"},
      {"headerArray", "Array"}, {"parseResponseHeader", "Function"}};
  uint32_t previous = 0;
  for (size_t k = 0; k < std::size(slots); ++k) {
    const Own own = ownBinding(t, slots[k].first);
    // Fatal because the next line reads the namespace: ownBinding returns a binding and its
    // namespace together, so a variable binding here means that ns was filled from the entry.
    ASSERT_EQ(bindingKind(own.binding), kBindVar) << slots[k].first;
    EXPECT_EQ(own.ns->kind(), kPackageInternalNamespace) << slots[k].first;
    const uint32_t slot = bindingId(own.binding);
    if (k) {
      // Only the distance between neighbours is fixed, not the number of the first slot: if status
      // has slot n, parseResponseHeader must have n + 5.
      EXPECT_EQ(slot, previous + 1) << slots[k].first;
    }
    previous = slot;
    EXPECT_EQ(typeName(t->getTraitsBindings()->slotType(slot)), slots[k].second) << slots[k].first;
  }
  // In a fresh activation a slot starts with the default of its type: null for the class-typed
  // httpStatusEvent and the number 0, not undefined, for the uint status.
  EXPECT_TRUE(atomIsNull(activation->getSlotAtom(bindingId(ownBinding(t, "httpStatusEvent").binding))));
  EXPECT_EQ(activation->getSlotAtom(bindingId(ownBinding(t, "status").binding)), core->uintToAtom(0));
}

}  // namespace
}  // namespace velmora::test
