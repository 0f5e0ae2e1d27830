// The compiled methods of XML, XMLList and QName: the class initializers
// (XML's settings functions on the class, the prototype functions of all
// three, hidden), the settings methods, the prototype functions that coerce
// `this` and call the AS3 method of the same name by number, the compiled
// AS3 methods (`length`, `namespace` with its `arguments`, `valueOf`) and
// QName's text form. The node tree and nearly all the work are native
// (vm/e4x).
// Invariant: a prototype function reaches its AS3 method by block number,
// never by name, except `namespace`, which applies the bound AS3 method to
// its own `arguments` so the method sees exactly the caller's values.
#include "library/builtin/bodies/BuiltinBodies.h"

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/convention/AotEntryAdapter.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora::abc::builtin {

namespace {

using C = AotTypeCode;
using K = AotValueKind;

// The prototype function of the class that forwards to the AS3 method of the
// same name, with its own values unchanged and the result of kind Kind.
#define E4X_FORWARD0(Cls, Kind, R, name)                                                               \
  R Methods::Cls##_closure_##name(MethodEnv* env, Atom self) {                                         \
    AOT_METHOD_FRAME(env);                                                                             \
    return callBlockMethod<K::k##Kind>(env, method::Cls##_AS3_##name, coercedTo(env, cls::Cls, self)); \
  }
// The one-argument form pastes Cls into the function, method and class names, so E4X_FORWARD1(XML,
// Object, ScriptObject*, child) defines Methods::XML_closure_child, which calls
// method::XML_AS3_child. Kind and R must describe the same result, since Kind picks the template
// value and R the C++ return type. Only `this` is coerced here; the argument goes on as the Atom
// it came in as.
#define E4X_FORWARD1(Cls, Kind, R, name)                                                                  \
  R Methods::Cls##_closure_##name(MethodEnv* env, Atom self, Atom a) {                                    \
    AOT_METHOD_FRAME(env);                                                                                \
    return callBlockMethod<K::k##Kind>(env, method::Cls##_AS3_##name, coercedTo(env, cls::Cls, self), a); \
  }
// Same shape for two arguments, which keep their order. For insertChildAfter, insertChildBefore
// and replace the two have different roles, so a swap here would compile and give wrong trees.
#define E4X_FORWARD2(Cls, Kind, R, name)                                                                     \
  R Methods::Cls##_closure_##name(MethodEnv* env, Atom self, Atom a, Atom b) {                               \
    AOT_METHOD_FRAME(env);                                                                                   \
    return callBlockMethod<K::k##Kind>(env, method::Cls##_AS3_##name, coercedTo(env, cls::Cls, self), a, b); \
  }

// The prototype functions that XML and XMLList share in shape.
#define E4X_SHARED_FORWARDS(Cls)                                   \
  E4X_FORWARD1(Cls, Object, ScriptObject*, addNamespace)           \
  E4X_FORWARD1(Cls, Object, ScriptObject*, appendChild)            \
  E4X_FORWARD1(Cls, Object, ScriptObject*, attribute)              \
  E4X_FORWARD0(Cls, Object, ScriptObject*, attributes)             \
  E4X_FORWARD1(Cls, Object, ScriptObject*, child)                  \
  E4X_FORWARD0(Cls, Int, int32_t, childIndex)                      \
  E4X_FORWARD0(Cls, Object, ScriptObject*, children)               \
  E4X_FORWARD0(Cls, Object, ScriptObject*, comments)               \
  E4X_FORWARD1(Cls, Boolean, AotBool, contains)                    \
  E4X_FORWARD0(Cls, Object, ScriptObject*, copy)                   \
  E4X_FORWARD1(Cls, Object, ScriptObject*, descendants)            \
  E4X_FORWARD1(Cls, Object, ScriptObject*, elements)               \
  E4X_FORWARD0(Cls, Boolean, AotBool, hasComplexContent)           \
  E4X_FORWARD0(Cls, Boolean, AotBool, hasSimpleContent)            \
  E4X_FORWARD0(Cls, Array, ArrayObject*, inScopeNamespaces)        \
  E4X_FORWARD2(Cls, Atom, Atom, insertChildAfter)                  \
  E4X_FORWARD2(Cls, Atom, Atom, insertChildBefore)                 \
  E4X_FORWARD0(Cls, Atom, Atom, localName)                         \
  E4X_FORWARD0(Cls, Atom, Atom, name)                              \
  E4X_FORWARD0(Cls, Array, ArrayObject*, namespaceDeclarations)    \
  E4X_FORWARD0(Cls, String, String*, nodeKind)                     \
  E4X_FORWARD0(Cls, Object, ScriptObject*, normalize)              \
  E4X_FORWARD0(Cls, Atom, Atom, parent)                            \
  E4X_FORWARD1(Cls, Object, ScriptObject*, processingInstructions) \
  E4X_FORWARD1(Cls, Object, ScriptObject*, prependChild)           \
  E4X_FORWARD1(Cls, Object, ScriptObject*, removeNamespace)        \
  E4X_FORWARD2(Cls, Object, ScriptObject*, replace)                \
  E4X_FORWARD1(Cls, Object, ScriptObject*, setChildren)            \
  E4X_FORWARD1(Cls, Void, void, setLocalName)                      \
  E4X_FORWARD1(Cls, Void, void, setName)                           \
  E4X_FORWARD1(Cls, Void, void, setNamespace)                      \
  E4X_FORWARD0(Cls, Object, ScriptObject*, text)                   \
  E4X_FORWARD0(Cls, String, String*, toXMLString)

// The prototype functions of XML and XMLList in the order of their numbers;
// the two classes store the same names in the same order.
#define E4X_PROTOTYPE_ROWS(Cls)                                                                             \
  {method::Cls##_closure_hasOwnProperty, mn::hasOwnProperty},                                               \
      {method::Cls##_closure_propertyIsEnumerable, mn::propertyIsEnumerable},                               \
      {method::Cls##_closure_toString, mn::toString},                                                       \
      {method::Cls##_closure_addNamespace, mn::addNamespace},                                               \
      {method::Cls##_closure_appendChild, mn::appendChild},                                                 \
      {method::Cls##_closure_attribute, mn::attribute}, {method::Cls##_closure_attributes, mn::attributes}, \
      {method::Cls##_closure_child, mn::child}, {method::Cls##_closure_childIndex, mn::childIndex},         \
      {method::Cls##_closure_children, mn::children}, {method::Cls##_closure_comments, mn::comments},       \
      {method::Cls##_closure_contains, mn::contains}, {method::Cls##_closure_copy, mn::copy},               \
      {method::Cls##_closure_descendants, mn::descendants}, {method::Cls##_closure_elements, mn::elements}, \
      {method::Cls##_closure_hasComplexContent, mn::hasComplexContent},                                     \
      {method::Cls##_closure_hasSimpleContent, mn::hasSimpleContent},                                       \
      {method::Cls##_closure_inScopeNamespaces, mn::inScopeNamespaces},                                     \
      {method::Cls##_closure_insertChildAfter, mn::insertChildAfter},                                       \
      {method::Cls##_closure_insertChildBefore, mn::insertChildBefore},                                     \
      {method::Cls##_closure_length, mn::length}, {method::Cls##_closure_localName, mn::localName},         \
      {method::Cls##_closure_name, mn::name}, {method::Cls##_closure_namespace, mn::namespace_},            \
      {method::Cls##_closure_namespaceDeclarations, mn::namespaceDeclarations},                             \
      {method::Cls##_closure_nodeKind, mn::nodeKind}, {method::Cls##_closure_normalize, mn::normalize},     \
      {method::Cls##_closure_parent, mn::parent},                                                           \
      {method::Cls##_closure_processingInstructions, mn::processingInstructions},                           \
      {method::Cls##_closure_prependChild, mn::prependChild},                                               \
      {method::Cls##_closure_removeNamespace, mn::removeNamespace},                                         \
      {method::Cls##_closure_replace, mn::replace}, {method::Cls##_closure_setChildren, mn::setChildren},   \
      {method::Cls##_closure_setLocalName, mn::setLocalName}, {method::Cls##_closure_setName, mn::setName}, \
      {method::Cls##_closure_setNamespace, mn::setNamespace}, {method::Cls##_closure_text, mn::text}, {     \
    method::Cls##_closure_toXMLString, mn::toXMLString                                                      \
  }

// Steps shared by the XML and XMLList initializers after the constant:
// Object.prototype.valueOf stored as the prototype's valueOf (the same
// function object), then the prototype functions, then all of them hidden.
void putValueOfOfObject(MethodEnv* env, std::span<const Atom> scopes) {
  // Object is looked up through the scope chain and its prototype read as a property, because the
  // function has to be the one already stored there and not a new closure.
  const Atom objectPrototype =
      getProperty(env, mn::prototype, atomFromObject(objectByName(env, mn::Object, scopes)));
  const Atom valueOf = getProperty(env, mn::valueOf, objectPrototype);
  // valueOf has no row in E4X_PROTOTYPE_ROWS, so this store is what puts it on the prototype.
  // QName's initializer does not take this step.
  aotSetPropertyAtomOnAtom(env, mn::valueOf, prototypeByName(env, scopes), valueOf);
}

// hasOwnProperty and propertyIsEnumerable of the prototype functions: on the
// class's own prototype the late-bound AS3 method (Object's answers), on an
// instance the class's AS3 method by number.
AotBool ownOrAs3(MethodEnv* env, Atom self, Atom p, uint32_t classId, uint32_t as3Name, uint32_t as3Method) {
  // The prototype test comes before the coercion, so the class's own prototype object never
  // reaches coercedTo.
  if (isOwnPrototype(env, self)) {
    // The signature names the type of the receiver first and then one type for each argument, in
    // the same order as the values handed to aotValues.
    constexpr AotTypeSignature kSig = kSignature<C::kAny, C::kAny>;
    // The late-bound call returns an untyped Atom, which is turned into a truth value and then
    // into the 1 or 0 of an AotBool.
    return atomToBoolean(aotCallPropertyAtomOnAtom(env, as3Name, self, kSig, aotValues<kSig>(self, p).data()))
               ? 1
               : 0;
  }
  return callBlockMethod<K::kBoolean>(env, as3Method, coercedTo(env, classId, self), p);
}

// AS3 namespace of XML and XMLList: _namespace with null and 0 when the
// caller passed nothing, else with the prefix and 1.
Atom namespaceOf(MethodEnv* env, uint32_t privateMethod, ScriptObject* self, Atom prefix, ArrayObject* args) {
  // The number of arguments decides, not the value of prefix, so an explicit undefined still
  // counts as given. `namespace()` passes null and 0, `namespace(undefined)` passes undefined and
  // 1, and `namespace("a")` passes "a" and 1.
  const bool given = args->getLength() != 0;
  return callBlockMethod<K::kAtom>(env, privateMethod, self, given ? prefix : kNullObjectAtom,
                                   int32_t(given ? 1 : 0));
}

// The five settings in their order, with the names of the class's statics.
constexpr uint32_t kSettingNames[] = {
    mn::XML_static_get_ignoreComments, mn::XML_static_get_ignoreProcessingInstructions,
    mn::XML_static_get_ignoreWhitespace, mn::XML_static_get_prettyPrinting, mn::XML_static_get_prettyIndent};
// The first four names are the Boolean settings, and index 4, equal to this count, is
// prettyIndent. Loops with `<` therefore visit the switches alone and loops with `<=` take in the
// indent too. A new switch has to go before prettyIndent, with this count, the table in
// settingsObject and the defaults changed to match.
constexpr size_t kSwitchCount = 4;

// A new plain object {ignoreComments: b0, ..., prettyPrinting: b3,
// prettyIndent: indent}.
Atom settingsObject(MethodEnv* env, const bool (&switches)[kSwitchCount], int32_t indent) {
  static constexpr uint8_t kPairs[] = {0x59, 0x59, 0x59, 0x59, 0x57, 0x00};
  // Five name and value pairs make 2 * (4 + 1) = 10 words. Pair i has its name at 2 * i and its
  // value at 2 * i + 1, so prettyIndent at i = 4 fills words 8 and 9.
  AotWord values[2 * (kSwitchCount + 1)];
  for (size_t i = 0; i <= kSwitchCount; ++i) {
    values[2 * i] =
        AotNativeValue<String*>::toWord(atomToString(env->core(), blockNameText(env, kSettingNames[i])));
    // The switches go in as the integers 0 or 1. The last round, where i equals kSwitchCount, must
    // not index switches, which has only four elements, and takes the indent instead.
    values[2 * i + 1] = argumentSlotFromInt(i < kSwitchCount ? int32_t(switches[i]) : indent);
  }
  return aotNewObjectLongSig(env, kPairs, values);
}

// The class XML among the global definitions, where the settings live.
Atom xmlClass(MethodEnv* env) { return atomFromObject(definitionByName(env, mn::XML)); }

// Assigns the settings on the class object itself, through ordinary property sets: true for the
// four switches, then 2 for prettyIndent at index 4. Used when setSettings gets null or undefined.
void restoreDefaultSettings(MethodEnv* env, Atom cls) {
  for (size_t i = 0; i < kSwitchCount; ++i) aotSetPropertyAtomOnAtom(env, kSettingNames[i], cls, kTrueAtom);
  aotSetPropertyAtomOnAtom(env, kSettingNames[kSwitchCount], cls, makeIntAtom(2));
}

}  // namespace

// ---- XML ----

Atom Methods::XML_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The class constant is filled in before any prototype work. This is the length of the class
  // object, separate from the `length` method that instances answer.
  initConstant(env, self, slot::XML_static_length, mn::XML_static_length, makeIntAtom(1));
  // The scope chain holds just the class object. The closures are created over it, and the shared
  // helpers use it to find the prototype they fill.
  const Atom scopes[] = {self->asAtom()};
  // The three settings functions are stored on the class and not on its prototype, so they are
  // called as `XML.settings()` and are not found on an XML value.
  aotSetPropertyObjectOnAtom(env, mn::settings, self->asAtom(),
                             closureOver(env, scopes, method::XML_closure_settings));
  aotSetPropertyObjectOnAtom(env, mn::setSettings, self->asAtom(),
                             closureOver(env, scopes, method::XML_closure_setSettings));
  aotSetPropertyObjectOnAtom(env, mn::defaultSettings, self->asAtom(),
                             closureOver(env, scopes, method::XML_closure_defaultSettings));
  putValueOfOfObject(env, scopes);
  putPrototypeFunctions(env, scopes, {E4X_PROTOTYPE_ROWS(XML)});
  // The call takes no list of names, so it has to follow both stores above for valueOf and the
  // other functions to be hidden.
  hidePrototypeFunctions(env, scopes);
  return kAtomUndefined;
}

// The class's public settings functions act on the class XML of their scope
// chain, whatever their `this`.
Atom Methods::XML_closure_settings(MethodEnv* env, Atom) {
  AOT_METHOD_FRAME(env);
  return callBlockMethod<K::kAtom>(env, method::XML_static_AS3_settings, objectByName(env, mn::XML));
}

// An undefined argument becomes null before the call, so both `XML.setSettings()` and
// `XML.setSettings(undefined)` end in the branch that restores the defaults.
void Methods::XML_closure_setSettings(MethodEnv* env, Atom, Atom o) {
  AOT_METHOD_FRAME(env);
  callBlockMethod<K::kVoid>(env, method::XML_static_AS3_setSettings, objectByName(env, mn::XML),
                            atomIsUndefined(o) ? kNullObjectAtom : o);
}

// Gives back an object with the default values and changes no setting. The caller has to pass that
// object to setSettings for it to take effect.
Atom Methods::XML_closure_defaultSettings(MethodEnv* env, Atom) {
  AOT_METHOD_FRAME(env);
  return callBlockMethod<K::kAtom>(env, method::XML_static_AS3_defaultSettings, objectByName(env, mn::XML));
}

// Builds a new object from the present values of the class's settings. It is a snapshot: changing
// a property of it has no effect on XML until the object is passed to setSettings.
Atom Methods::XML_static_AS3_settings(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  bool switches[kSwitchCount];
  for (size_t i = 0; i < kSwitchCount; ++i)
    switches[i] = atomToBoolean(getProperty(env, kSettingNames[i], xmlClass(env)));
  // The indent is converted to int32 and handed over apart from the switches, because
  // settingsObject takes it as its own parameter and stores it last.
  return settingsObject(env, switches,
                        atomToInt32(getProperty(env, kSettingNames[kSwitchCount], xmlClass(env))));
}

// Each name present whose value has the setting's type is read again and
// assigned; a null settings object restores the defaults.
void Methods::XML_static_AS3_setSettings(MethodEnv* env, ScriptObject* self, Atom o) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Null and undefined have to be dealt with before the loop, which uses `o` as the right side of
  // the `in` operator and reads properties from it.
  if (atomIsNullOrUndefined(o)) {
    restoreDefaultSettings(env, xmlClass(env));
    return;
  }
  Toplevel* top = env->toplevel();
  // The indent is tested against Number, not int, so a fractional value is not skipped by the type
  // test.
  Traits* const booleanType = aotInstanceTraitsCell(env, cls::Boolean);
  Traits* const numberType = aotInstanceTraitsCell(env, cls::Number);
  // Settings are handled one at a time, and one that is missing or of the wrong type keeps its
  // present value without an error. With {ignoreComments: "no", prettyIndent: 4}, ignoreComments
  // is skipped because a String is not a Boolean, the three absent switches are skipped, and only
  // prettyIndent changes, to 4.
  for (size_t i = 0; i <= kSwitchCount; ++i) {
    const Atom name = blockNameText(env, kSettingNames[i]);
    // The `in` operator also finds inherited names, so a settings object may take some of its
    // values from its prototype chain.
    if (!atomToBoolean(top->inOperator(name, o))) continue;
    if (!atomIsType(getProperty(env, kSettingNames[i], o), i < kSwitchCount ? booleanType : numberType))
      continue;
    // The value is fetched once for the type test and once more here, so a getter on `o` runs
    // twice for a setting that is accepted.
    aotSetPropertyAtomOnAtom(env, kSettingNames[i], xmlClass(env), getProperty(env, kSettingNames[i], o));
  }
}

Atom Methods::XML_static_AS3_defaultSettings(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // These four values and the 2 below must stay equal to what restoreDefaultSettings assigns, or
  // `setSettings(defaultSettings())` and `setSettings(null)` would leave XML in different states.
  static constexpr bool kDefaults[kSwitchCount] = {true, true, true, true};
  return settingsObject(env, kDefaults, 2);
}

AotBool Methods::XML_closure_hasOwnProperty(MethodEnv* env, Atom self, Atom p) {
  AOT_METHOD_FRAME(env);
  // The Object name serves the prototype and the XML method number serves instances.
  // `XML.prototype.hasOwnProperty("child")` is thus answered by Object's method, while the same
  // call on an XML value goes to XML's own.
  return ownOrAs3(env, self, p, cls::XML, mn::Object_AS3_hasOwnProperty, method::XML_AS3_hasOwnProperty);
}

AotBool Methods::XML_closure_propertyIsEnumerable(MethodEnv* env, Atom self, Atom p) {
  AOT_METHOD_FRAME(env);
  return ownOrAs3(env, self, p, cls::XML, mn::Object_AS3_propertyIsEnumerable,
                  method::XML_AS3_propertyIsEnumerable);
}

String* Methods::XML_closure_toString(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  // The prototype is answered here with the empty string, before `this` would be coerced to XML.
  if (isOwnPrototype(env, self)) return env->core()->emptyString();
  return callBlockMethod<K::kString>(env, method::XML_AS3_toString, coercedTo(env, cls::XML, self));
}

// AS3 length in place: 1 for any XML value.
int32_t Methods::XML_closure_length(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  // The coercion is done for its checks alone, as the result is a constant. A null result must
  // still raise the null receiver error, which calling the AS3 method on null would have raised.
  if (!coercedTo(env, cls::XML, self)) aotThrowNullReceiver(env);
  return 1;
}

// The declared prefix parameter is left unnamed and unused, because `args` already holds it when
// the caller gave one. Forwarding it as an ordinary argument would turn `namespace()` into a call
// with one argument, and namespaceOf would then pass 1 in place of 0.
Atom Methods::XML_closure_namespace(MethodEnv* env, Atom self, Atom, ArrayObject* args) {
  AOT_METHOD_FRAME(env);
  const Atom x = atomFromObject(coercedTo(env, cls::XML, self));
  return applyBound(env, mn::XML_AS3_namespace, x, args);
}

// Defines the functions that only forward. hasOwnProperty, propertyIsEnumerable, toString, length
// and namespace are written out above because they do more than that. A name added to the shared
// list also needs a row in E4X_PROTOTYPE_ROWS, or its function is defined but not stored on the
// prototype.
E4X_SHARED_FORWARDS(XML)

int32_t Methods::XML_AS3_length(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // In E4X a single XML value counts as a list of one item, so callers can use `length()` without
  // knowing whether they hold an XML or an XMLList. XML_closure_length repeats this constant and
  // has to agree with it.
  return 1;
}

Atom Methods::XML_AS3_namespace(MethodEnv* env, ScriptObject* self, Atom prefix, ArrayObject* args) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The prefix parameter is passed along, but namespaceOf uses it only when `args` is not empty.
  return namespaceOf(env, method::XML__namespace, self, prefix, args);
}

ScriptObject* Methods::XML_AS3_valueOf(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The value of an XML object is the object itself, so `valueOf` gives no primitive and keeps
  // identity.
  return self;
}

// ---- XMLList ----

Atom Methods::XMLList_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  initConstant(env, self, slot::XMLList_static_length, mn::XMLList_static_length, makeIntAtom(1));
  const Atom scopes[] = {self->asAtom()};
  // Same order as in XML's initializer: valueOf, then the table of functions, then hiding. The
  // settings functions have no counterpart here, as the settings belong to the class XML alone.
  putValueOfOfObject(env, scopes);
  putPrototypeFunctions(env, scopes, {E4X_PROTOTYPE_ROWS(XMLList)});
  hidePrototypeFunctions(env, scopes);
  return kAtomUndefined;
}

AotBool Methods::XMLList_closure_hasOwnProperty(MethodEnv* env, Atom self, Atom p) {
  AOT_METHOD_FRAME(env);
  // Works as for XML, with the same Object name for the prototype but the class and method number
  // of XMLList for instances.
  return ownOrAs3(env, self, p, cls::XMLList, mn::Object_AS3_hasOwnProperty,
                  method::XMLList_AS3_hasOwnProperty);
}

AotBool Methods::XMLList_closure_propertyIsEnumerable(MethodEnv* env, Atom self, Atom p) {
  AOT_METHOD_FRAME(env);
  return ownOrAs3(env, self, p, cls::XMLList, mn::Object_AS3_propertyIsEnumerable,
                  method::XMLList_AS3_propertyIsEnumerable);
}

String* Methods::XMLList_closure_toString(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  // As with XML, the prototype is recognised before the coercion to the list class.
  if (isOwnPrototype(env, self)) return env->core()->emptyString();
  return callBlockMethod<K::kString>(env, method::XMLList_AS3_toString, coercedTo(env, cls::XMLList, self));
}

Atom Methods::XMLList_closure_namespace(MethodEnv* env, Atom self, Atom, ArrayObject* args) {
  AOT_METHOD_FRAME(env);
  const Atom l = atomFromObject(coercedTo(env, cls::XMLList, self));
  // The caller's `arguments` array is applied whole, so its length, zero or more, arrives
  // unchanged at XMLList_AS3_namespace, where it decides between the two forms.
  return applyBound(env, mn::XMLList_AS3_namespace, l, args);
}

// The length of a list varies, so this forwards to the AS3 method, where XML answers with the
// constant 1. That is why length is kept out of the shared list.
E4X_FORWARD0(XMLList, Int, int32_t, length)
E4X_SHARED_FORWARDS(XMLList)

ScriptObject* Methods::XMLList_AS3_valueOf(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return self;
}

Atom Methods::XMLList_AS3_namespace(MethodEnv* env, ScriptObject* self, Atom prefix, ArrayObject* args) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Shares the argument handling with XML but ends in XMLList's own private method, so the two
  // method numbers must not be exchanged.
  return namespaceOf(env, method::XMLList__namespace, self, prefix, args);
}

// ---- QName ----

Atom Methods::QName_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The constant is 2 here, where XML and XMLList have 1.
  initConstant(env, self, slot::QName_static_length, mn::QName_static_length, makeIntAtom(2));
  const Atom scopes[] = {self->asAtom()};
  // toString is the only function given to the QName prototype here.
  putPrototypeFunctions(env, scopes, {{method::QName_closure_toString, mn::toString}});
  hidePrototypeFunctions(env, scopes);
  return kAtomUndefined;
}

// The prototype's own toString gives ""; anything but a QName raises
// TypeError 1004 through Error.throwError.
String* Methods::QName_closure_toString(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  if (isOwnPrototype(env, self)) return env->core()->emptyString();
  // Called only for its check, and its result is dropped. It stands after the prototype test, so
  // that the prototype gets its empty string and not the error, and before the coercion, so that a
  // wrong `this` is reported by this check first.
  ownClassValue(env, self, cls::QName, str::qnameToStringName);
  return callBlockMethod<K::kString>(env, method::QName_AS3_toString, coercedTo(env, cls::QName, self));
}

// "uri::localName"; the local name alone for the empty URI, "*::" before it
// for the any-namespace name. A last character in the private-use area
// (an API marker) is not shown.
String* Methods::QName_AS3_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  const Atom receiver = self->asAtom();
  const Atom uri = getProperty(env, mn::QName_get_uri, receiver);
  // The local name is read only on the path that needs it. Each of the four returns below calls
  // this exactly once.
  const auto localName = [&] { return getProperty(env, mn::QName_get_localName, receiver); };
  // A null URI is not strictly equal to the empty string, so the any-namespace name passes this
  // test and is caught by the next one.
  if (atomStrictEquals(core, uri, core->emptyString()->asAtom()) == kTrueAtom)
    return atomToString(core, localName());
  // This has to come before the URI is converted to a string, since converting null would give the
  // text "null" and a result such as "null::a".
  if (atomIsNull(uri))
    return atomToString(core,
                        atomAdd(core, blockString(env, str::anyNamespacePrefix)->asAtom(), localName()));
  Atom base = atomToString(core, uri)->asAtom();
  // The empty URI has already returned, so the length is at least 1 and length - 1 is a valid
  // index of the last character.
  const double length = atomToNumber(getProperty(env, mn::String_get_length, uri));
  {
    constexpr AotTypeSignature kSig = kSignature<C::kAny, C::kNumber>;
    const uint32_t last = atomToUint32(
        aotCallPropertyAtomOnAtom(env, mn::charCodeAt, uri, kSig, aotValues<kSig>(uri, length - 1).data()));
    // Both ends of the range count as private use. Surrogates lie just below it, at 0xD800 to
    // 0xDFFF, so a URI that ends in a surrogate pair is left whole. For "ns" followed by U+E000
    // the length is 3, the last code is 0xE000, and substr(0, 2) gives "ns", so local name "x"
    // prints as "ns::x".
    if (last >= 0xE000 && last <= 0xF8FF) {
      constexpr AotTypeSignature kSubstr = kSignature<C::kAny, C::kInt, C::kNumber>;
      base = atomToString(core,
                          aotCallPropertyAtomOnAtom(env, mn::substr, uri, kSubstr,
                                                    aotValues<kSubstr>(uri, int32_t(0), length - 1).data()))
                 ->asAtom();
    }
  }
  // The test is repeated on the shortened text. A URI made of a marker alone has length 1, becomes
  // substr(0, 0), which is empty, and must print as the local name without a leading separator.
  if (atomStrictEquals(core, base, core->emptyString()->asAtom()) == kTrueAtom)
    return atomToString(core, localName());
  // The separator is joined to the URI first and the local name added last, so the local name is
  // read after the URI part is complete.
  const Atom qualified = atomAdd(core, base, blockString(env, str::qualifierSeparator)->asAtom());
  return atomToString(core, atomAdd(core, qualified, localName()));
}

ScriptObject* Methods::QName_AS3_valueOf(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Returns the QName object itself; the text form is produced by toString alone.
  return self;
}

}  // namespace velmora::abc::builtin
