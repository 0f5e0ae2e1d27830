// The initializer of the builtin block's main script (script 5): the global
// constants, the sixteen core classes in their order of creation, Object's
// prototype functions once Function exists, the type-description templates
// and flags. The other five script initializers only create their classes
// (the generated [InitScript] bodies).
// Invariant: the constants hold their final values from the first step on,
// except PLUMO10_FLAGS (0 until the last step) and the XML templates (null
// until they are made); an error raised half-way leaves what was stored.
#include "library/builtin/bodies/BuiltinBodies.h"

#include <cmath>
#include <limits>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotMechanical.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::builtin {

namespace {

using C = AotTypeCode;

// The flags of describeTypeJSON, in slot order.
struct Flag {
  uint32_t slotId;
  uint32_t name;
  uint32_t value;
};
constexpr Flag kFlags[] = {
    {slot::script5_HIDE_NSURI_METHODS, mn::script5_HIDE_NSURI_METHODS, 0x0001},
    {slot::script5_INCLUDE_BASES, mn::script5_INCLUDE_BASES, 0x0002},
    {slot::script5_INCLUDE_INTERFACES, mn::script5_INCLUDE_INTERFACES, 0x0004},
    {slot::script5_INCLUDE_VARIABLES, mn::script5_INCLUDE_VARIABLES, 0x0008},
    {slot::script5_INCLUDE_ACCESSORS, mn::script5_INCLUDE_ACCESSORS, 0x0010},
    {slot::script5_INCLUDE_METHODS, mn::script5_INCLUDE_METHODS, 0x0020},
    {slot::script5_INCLUDE_METADATA, mn::script5_INCLUDE_METADATA, 0x0040},
    {slot::script5_INCLUDE_CONSTRUCTOR, mn::script5_INCLUDE_CONSTRUCTOR, 0x0080},
    {slot::script5_INCLUDE_TRAITS, mn::script5_INCLUDE_TRAITS, 0x0100},
    {slot::script5_USE_ITRAITS, mn::script5_USE_ITRAITS, 0x0200},
    {slot::script5_HIDE_OBJECT, mn::script5_HIDE_OBJECT, 0x0400},
};
// The flags PLUMO10_FLAGS combines: every one but USE_ITRAITS.
constexpr uint32_t kPlumo10Names[] = {mn::script5_INCLUDE_BASES,       mn::script5_INCLUDE_INTERFACES,
                                      mn::script5_INCLUDE_VARIABLES,   mn::script5_INCLUDE_ACCESSORS,
                                      mn::script5_INCLUDE_METHODS,     mn::script5_INCLUDE_METADATA,
                                      mn::script5_INCLUDE_CONSTRUCTOR, mn::script5_INCLUDE_TRAITS,
                                      mn::script5_HIDE_NSURI_METHODS,  mn::script5_HIDE_OBJECT};

// The templates describeType copies, in the order they are made.
struct Template {
  uint32_t slotId;
  uint32_t name;
  const char* text;
};
constexpr Template kTemplates[] = {
    {slot::script5_extendsXml, mn::script5_extendsXml, "<extendsClass/>"},
    {slot::script5_implementsXml, mn::script5_implementsXml, "<implementsInterface/>"},
    {slot::script5_constructorXml, mn::script5_constructorXml, "<constructor/>"},
    {slot::script5_constantXml, mn::script5_constantXml, "<constant/>"},
    {slot::script5_variableXml, mn::script5_variableXml, "<variable/>"},
    {slot::script5_accessorXml, mn::script5_accessorXml, "<accessor/>"},
    {slot::script5_methodXml, mn::script5_methodXml, "<method/>"},
    {slot::script5_parameterXml, mn::script5_parameterXml, "<parameter/>"},
    {slot::script5_metadataXml, mn::script5_metadataXml, "<metadata/>"},
    {slot::script5_argXml, mn::script5_argXml, "<arg/>"},
    {slot::script5_typeXml, mn::script5_typeXml, "<type/>"},
    {slot::script5_factoryXml, mn::script5_factoryXml, "<factory/>"},
};

// The core classes in their order of creation: MethodClosure right after
// Function, with Object and Function on the scope stack.
constexpr AotScriptClassInit kScript5Classes[] = {
    {cls::Object, slot::script5_Object},
    {cls::Class, slot::script5_Class},
    {cls::Function, slot::script5_Function},
    {cls::MethodClosure, slot::script5_MethodClosure},
    {cls::Namespace, slot::script5_Namespace},
    {cls::Boolean, slot::script5_Boolean},
    {cls::Number, slot::script5_Number},
    {cls::int_, slot::script5_int},
    {cls::uint, slot::script5_uint},
    {cls::String, slot::script5_String},
    {cls::Array, slot::script5_Array},
    {cls::Vector, slot::script5_Vector},
    {cls::Vector_object, slot::script5_Vector_object},
    {cls::Vector_int, slot::script5_Vector_int},
    {cls::Vector_uint, slot::script5_Vector_uint},
    {cls::Vector_double, slot::script5_Vector_double},
};

// A constant of the global object through the constant-initialization path,
// its receiver found strictly by name.
void initGlobalConstant(MethodEnv* env, std::span<const Atom> scopes, uint32_t name, Atom value) {
  const Atom receiver = findStrict(env, name, scopes);
  aotInitPropertyAtom(env, name, static_cast<ScriptObject*>(atomPtr(receiver)), value);
}

}  // namespace

Atom Methods::script5_init(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();

  // The AS3 namespace is the namespace of every AS3 method's name.
  Namespace* as3 = blockName(env, mn::Object_AS3_hasOwnProperty).namespaceOrNull();
  storeSlot(self, slot::script5_AS3, as3 ? as3->asAtom() : kNullObjectAtom);
  storeSlot(self, slot::script5_NaN, core->doubleToAtom(nan));
  storeSlot(self, slot::script5_Infinity, core->doubleToAtom(infinity));
  storeSlot(self, slot::script5_undefined, kUndefinedAtom);
  for (const Flag& f : kFlags) storeSlot(self, f.slotId, core->uintToAtom(f.value));

  aotMechanicalInitScript(env, self, kScript5Classes, uint32_t(std::size(kScript5Classes)));

  const Atom scopes[] = {self->asAtom()};
  ScriptObject* objectClass = objectByName(env, mn::Object, scopes);
  const Atom result =
      Methods::Object_static_init(blockMethodEnv(env, method::Object_static_init), objectClass);

  initGlobalConstant(env, scopes, mn::script5_NaN, core->doubleToAtom(nan));
  initGlobalConstant(env, scopes, mn::script5_Infinity, core->doubleToAtom(infinity));
  initGlobalConstant(env, scopes, mn::script5_undefined, kUndefinedAtom);

  constexpr AotTypeSignature kXmlSig = kSignature<C::kAny, C::kString>;
  for (const Template& t : kTemplates) {
    findStrict(env, t.name, scopes);
    ScriptObject* xmlClass = definitionByName(env, mn::XML);
    const Atom made = aotConstruct(
        env, xmlClass, kXmlSig, aotValues<kXmlSig>(kUndefinedAtom, core->newConstantCString(t.text)).data());
    auto* xml = static_cast<ScriptObject*>(aotCoerceToBlockClass(env, cls::XML, made));
    storeSlot(self, t.slotId, xml ? xml->asAtom() : kNullObjectAtom);
  }

  for (const Flag& f : kFlags) initGlobalConstant(env, scopes, f.name, core->uintToAtom(f.value));
  uint32_t combined = 0;
  for (uint32_t name : kPlumo10Names)
    combined |= atomToUint32(getProperty(env, name, findStrict(env, name, scopes)));
  initGlobalConstant(env, scopes, mn::script5_PLUMO10_FLAGS, core->uintToAtom(combined));
  return result;
}

}  // namespace velmora::abc::builtin
