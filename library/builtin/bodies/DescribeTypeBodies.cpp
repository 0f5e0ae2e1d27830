// The XML form of a type description: describeType and its four helpers
// turn the record tree of the native describeTypeJSON (one walk of the type
// records) into XML made of copies of script 5's template elements.
// Invariant: the templates are only copied, never changed; attributes are
// set in the order of the description and children appended in record
// order, so the same record always gives the same text.
#include "library/builtin/bodies/BuiltinBodies.h"

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::builtin {

namespace {

using K = AotValueKind;

// A fresh copy of the template in the global slot of script 5.
ScriptObject* copyOf(MethodEnv* env, ScriptObject* global, uint32_t templateSlot) {
  const Atom t = global->getSlotAtom(templateSlot - 1);
  if (!atomIsObject(t) || atomIsNull(t)) aotThrowNullReceiver(env);
  return callBlockMethod<K::kObject>(env, method::XML_AS3_copy, static_cast<ScriptObject*>(atomPtr(t)));
}

// The attribute of the name (an "@name" multiname) set on the element.
void setAttribute(MethodEnv* env, ScriptObject* element, uint32_t attribute, Atom value) {
  aotSetPropertyAtomOnAtom(env, attribute, element->asAtom(), value);
}

// The attributes copied from the record's properties, in the order given.
struct CopiedAttribute {
  uint32_t attribute;
  uint32_t property;
};
void copyAttributes(MethodEnv* env, ScriptObject* element, Atom record,
                    std::initializer_list<CopiedAttribute> attributes) {
  for (const CopiedAttribute& a : attributes)
    setAttribute(env, element, a.attribute, getProperty(env, a.property, record));
}

// The element appended as the last child of parent.
void append(MethodEnv* env, ScriptObject* parent, ScriptObject* child) {
  callBlockMethod<K::kObject>(env, method::XML_AS3_appendChild, parent, child->asAtom());
}

// The elements of an array value in index order (none for null or undefined).
template <class F>
void forEachElement(MethodEnv* env, Atom array, F&& f) {
  if (atomIsNullOrUndefined(array)) return;
  const uint32_t n = atomToUint32(getProperty(env, mn::Array_get_length, array));
  auto* object = static_cast<ScriptObject*>(atomPtr(array));
  for (uint32_t i = 0; i < n; ++i) f(i, object->getUintProperty(i));
}

// A value coerced to Array (null for null and undefined, TypeError 1034 for
// anything else that is no Array).
Atom objectOrNull(Atom value) { return atomIsUndefined(value) ? kNullObjectAtom : value; }

// One element per name of the array: the template with its type attribute.
void describeNames(MethodEnv* env, ScriptObject* global, ScriptObject* x, Atom names, uint32_t templateSlot) {
  forEachElement(env, names, [&](uint32_t, Atom name) {
    String* text = stringOrNull(env, name);
    ScriptObject* e = copyOf(env, global, templateSlot);
    setAttribute(env, e, mn::_type, text ? text->asAtom() : kNullObjectAtom);
    append(env, x, e);
  });
}

}  // namespace

ScriptObject* Methods::describeType(MethodEnv* env, ScriptObject* self, Atom value, uint32_t flags) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom type = callBlockMethod<K::kAtom>(env, method::describeTypeJSON, self, value, flags);
  ScriptObject* x = copyOf(env, self, slot::script5_typeXml);
  setAttribute(env, x, mn::_name, getProperty(env, mn::name, type));
  const Atom bases = getProperty(env, mn::bases, getProperty(env, mn::traits, type));
  if (atomToBoolean(getProperty(env, mn::Array_get_length, bases)))
    setAttribute(env, x, mn::_base, static_cast<ScriptObject*>(atomPtr(bases))->getUintProperty(0));
  copyAttributes(
      env, x, type,
      {{mn::_isDynamic, mn::isDynamic}, {mn::_isFinal, mn::isFinal}, {mn::_isStatic, mn::isStatic}});
  describeTraits(blockMethodEnv(env, method::describeTraits), self, x,
                 objectOrNull(getProperty(env, mn::traits, type)));

  const uint32_t instanceFlags = flags | atomToUint32(self->getSlotAtom(slot::script5_USE_ITRAITS - 1));
  const Atom instance = callBlockMethod<K::kAtom>(env, method::describeTypeJSON, self, value, instanceFlags);
  if (!atomIsNull(instance)) {
    ScriptObject* factory = copyOf(env, self, slot::script5_factoryXml);
    setAttribute(env, factory, mn::_type, getProperty(env, mn::name, instance));
    describeTraits(blockMethodEnv(env, method::describeTraits), self, factory,
                   objectOrNull(getProperty(env, mn::traits, instance)));
    append(env, x, factory);
  }
  return x;
}

void Methods::describeTraits(MethodEnv* env, ScriptObject* self, ScriptObject* x, Atom traits) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  describeNames(env, self, x, getProperty(env, mn::bases, traits), slot::script5_extendsXml);
  describeNames(env, self, x, getProperty(env, mn::interfaces, traits), slot::script5_implementsXml);

  const Atom constructor = getProperty(env, mn::constructor, traits);
  if (!atomIsNull(constructor)) {
    ScriptObject* e = copyOf(env, self, slot::script5_constructorXml);
    describeParams(blockMethodEnv(env, method::describeParams), self, e, constructor);
    append(env, x, e);
  }
  MethodEnv* finishEnv = blockMethodEnv(env, method::finish);
  const Atom readonly = blockString(env, str::readonlyAccess)->asAtom();
  forEachElement(env, getProperty(env, mn::variables, traits), [&](uint32_t, Atom v) {
    const bool constant = atomEquals(env->core(), getProperty(env, mn::access, v), readonly) == kTrueAtom;
    ScriptObject* e = copyOf(env, self, constant ? slot::script5_constantXml : slot::script5_variableXml);
    copyAttributes(env, e, v, {{mn::_name, mn::name}, {mn::_type, mn::type}});
    finish(finishEnv, self, e, v);
    append(env, x, e);
  });
  forEachElement(env, getProperty(env, mn::accessors, traits), [&](uint32_t, Atom a) {
    ScriptObject* e = copyOf(env, self, slot::script5_accessorXml);
    copyAttributes(env, e, a,
                   {{mn::_name, mn::name},
                    {mn::_access, mn::access},
                    {mn::_type, mn::type},
                    {mn::_declaredBy, mn::declaredBy}});
    finish(finishEnv, self, e, a);
    append(env, x, e);
  });
  forEachElement(env, getProperty(env, mn::methods, traits), [&](uint32_t, Atom m) {
    ScriptObject* e = copyOf(env, self, slot::script5_methodXml);
    copyAttributes(
        env, e, m,
        {{mn::_name, mn::name}, {mn::_declaredBy, mn::declaredBy}, {mn::_returnType, mn::returnType}});
    describeParams(blockMethodEnv(env, method::describeParams), self, e, getProperty(env, mn::parameters, m));
    finish(finishEnv, self, e, m);
    append(env, x, e);
  });
  describeMetadata(blockMethodEnv(env, method::describeMetadata), self, x,
                   arrayOf(env, getProperty(env, mn::metadata, traits)));
}

void Methods::finish(MethodEnv* env, ScriptObject* self, ScriptObject* e, Atom i) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom uri = getProperty(env, mn::uri, i);
  if (!atomIsNull(uri)) setAttribute(env, e, mn::_uri, uri);
  const Atom metadata = getProperty(env, mn::metadata, i);
  if (!atomIsNull(metadata))
    describeMetadata(blockMethodEnv(env, method::describeMetadata), self, e, arrayOf(env, metadata));
}

void Methods::describeMetadata(MethodEnv* env, ScriptObject* self, ScriptObject* x, ArrayObject* metadata) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  forEachElement(env, metadata ? metadata->asAtom() : kNullObjectAtom, [&](uint32_t, Atom md) {
    ScriptObject* e = copyOf(env, self, slot::script5_metadataXml);
    setAttribute(env, e, mn::_name, getProperty(env, mn::name, md));
    forEachElement(env, getProperty(env, mn::value, md), [&](uint32_t, Atom pair) {
      ScriptObject* arg = copyOf(env, self, slot::script5_argXml);
      copyAttributes(env, arg, pair, {{mn::_key, mn::key}, {mn::_value, mn::value}});
      append(env, e, arg);
    });
    append(env, x, e);
  });
}

void Methods::describeParams(MethodEnv* env, ScriptObject* self, ScriptObject* x, Atom parameters) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  forEachElement(env, parameters, [&](uint32_t i, Atom p) {
    ScriptObject* e = copyOf(env, self, slot::script5_parameterXml);
    setAttribute(env, e, mn::_index, makeIntAtom(int32_t(i + 1)));
    copyAttributes(env, e, p, {{mn::_type, mn::type}, {mn::_optional, mn::optional}});
    append(env, x, e);
  });
}

}  // namespace velmora::abc::builtin
