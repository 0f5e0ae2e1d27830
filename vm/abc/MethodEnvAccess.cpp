// Super access, late-bound access by name and by index, delete, the
// descendants operator and the steps of for-in loops: the property
// operations that compiled code cannot bind ahead of time. Each resolves
// what a run-time name or index means, then hands the access to the top
// level's binding routines or to the object's own virtual operations.
//
// Invariant: a super access looks only at the base traits of the class whose
// method is running (never at the receiver's own class), so an override in a
// subclass is never reached through `super`. Integer-valued names reach the
// indexed operations; every other name is an interned string or a QName's
// own multiname by the time a binding is looked up.
#include "vm/abc/MethodEnvAccess.h"

#include "vm/abc/MethodEnv.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/runtime/BindingAccess.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/MultinameHashtable.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

// TypeError 1009 for any null, 1010 for undefined.
void checkNotNullOrUndefined(Toplevel* top, Atom value) {
  if (value == kUndefinedAtom) top->throwTypeErrorId(kUndefinedHasNoProperties);
  if (atomIsNull(value)) top->throwTypeErrorId(kNullObjectReference);
}

// The vtable whose base holds the bindings that `super` sees.
VTable* superVTable(MethodEnv* env) { return env->scope()->vtable->base; }
Traits* traitsOf(const VTable* vtable) { return vtable ? vtable->traits : nullptr; }

// The binding of the name in the base traits; ReferenceError id when there
// is none.
Binding superBinding(MethodEnv* env, const Multiname* name, int32_t missingId) {
  Toplevel* top = env->toplevel();
  Traits* base = traitsOf(superVTable(env));
  const Binding b = top->lookupBinding(base, name);
  if (b == kBindNone) top->throwReferenceError(missingId, name, base);
  return b;
}

// The integer a double names when it converts to int32 and back unchanged
// (-0 counts as 0). The range test comes first: it rejects NaN and keeps
// the conversion defined.
bool doubleIsInt32(double value, int32_t& out) {
  if (!(value >= -2147483648.0 && value <= 2147483647.0)) return false;
  const auto i = static_cast<int32_t>(value);
  if (double(i) != value) return false;
  out = i;
  return true;
}

// An integer atom, or a double atom with an int32 value.
bool atomIsInt32Name(Atom name, int32_t& out) {
  if (atomIsInteger(name)) {
    out = atomIntValue(name);
    return true;
  }
  return atomIsDouble(name) && doubleIsInt32(atomDoubleValue(name), out);
}

// The multiname ReferenceError 1056 names for an index on a value that
// takes no indexed writes: the index's text in the caller's public namespace.
[[noreturn]] void throwIndexWriteSealed(MethodEnv* env, Atom object, String* text) {
  Toplevel* top = env->toplevel();
  const Multiname name(env->core()->publicNamespaceOf(env->method()->pool()), text);
  top->throwReferenceError(kCannotCreateProperty, &name, top->traitsOfAtom(object));
}

// Whether the value is an object of a class keyed by value (the traits'
// external-table flag), such as a dictionary.
bool atomIsDictionary(Atom value) {
  return atomIsObject(value) && (atomObject(value)->traits()->flags() & Traits::kExternalTable);
}

// Whether a dictionary receiver takes the name as the key itself: an object
// that is not a QName, on a site without a run-time namespace.
bool isDictionaryKey(Atom object, const Multiname& name, Atom nameAtom) {
  return atomIsObject(nameAtom) && !atomAsQName(nameAtom) && !name.isRuntimeNamespace() &&
         atomIsDictionary(object);
}

// The prototype a primitive's property is read from (after the null and
// undefined checks).
ScriptObject* prototypeOf(Toplevel* top, Atom value) {
  checkNotNullOrUndefined(top, value);
  return top->primitivePrototype(value);
}

}  // namespace

// ---- keys ----

bool doubleIsUint32(double value, uint32_t& out) {
  if (!(value >= 0.0 && value <= 4294967295.0)) return false;
  const auto u = static_cast<uint32_t>(value);
  if (double(u) != value) return false;
  out = u;
  return true;
}

void checkDeletableKey(MethodEnv* env, Atom key) {
  if (!atomIsBuiltinType(key, kBuiltinXMLList)) return;
  AvmCore* core = env->core();
  env->toplevel()->throwTypeError(kDeleteUnsupportedOperand,
                                  core->formatTraitsName(atomObject(key)->traits()));
}

void nameMultinameByKey(MethodEnv* env, Multiname& name, Atom key) {
  Atom uri;
  String* localName;
  bool attribute;
  ScriptObject* qname = atomAsQName(key);
  if (qname && qname->readQName(uri, localName, attribute)) {
    const bool wasAttribute = name.isAttribute();
    env->toplevel()->toXmlName(key, name);
    if (wasAttribute) name.setFlags(name.flags() | Multiname::kAttribute);
    return;
  }
  name.setName(env->core()->internAtomString(key));
  name.setFlags(name.flags() & ~Multiname::kRuntimeName);
}

// ---- super ----

Atom getSuperProperty(MethodEnv* env, Atom receiver, const Multiname* name) {
  superBinding(env, name, kPropertyNotFound);
  return env->toplevel()->getPropertyByBinding(receiver, name, superVTable(env));
}

void setSuperProperty(MethodEnv* env, Atom receiver, const Multiname* name, Atom value) {
  const Binding b = superBinding(env, name, kCannotCreateProperty);
  env->toplevel()->setPropertyByBinding(receiver, name, value, superVTable(env), b);
}

Atom MethodEnv::callSuper(const Multiname* name, int32_t argc, Atom* argv) {
  const Binding b = superBinding(this, name, kMethodNotFound);
  return toplevel()->callPropertyByBinding(argv[0], name, argc, argv, superVTable(this), b);
}

// ---- late-bound access by name ----

Atom MethodEnv::getPropertyByName(Atom object, Multiname* name, VTable* vtable, Atom nameAtom) {
  int32_t index;
  if (atomIsInt32Name(nameAtom, index)) return getPropertyByIndex(object, index);
  if (isDictionaryKey(object, *name, nameAtom)) {
    return atomObject(object)->getAtomProperty(nameAtom);
  }
  nameMultinameByKey(this, *name, nameAtom);
  return toplevel()->getPropertyByBinding(object, name, vtable);
}

void MethodEnv::setPropertyByName(Atom object, Multiname* name, Atom value, VTable* vtable, Atom nameAtom) {
  uint32_t unsignedIndex;
  if (atomIsDouble(nameAtom) && doubleIsUint32(atomDoubleValue(nameAtom), unsignedIndex)) {
    if (!atomIsObject(object)) throwIndexWriteSealed(this, object, core()->internUintString(unsignedIndex));
    atomObject(object)->setUintProperty(unsignedIndex, value);
    return;
  }
  int32_t index;
  if (atomIsInt32Name(nameAtom, index)) {
    setPropertyByIndex(object, index, value);
    return;
  }
  if (isDictionaryKey(object, *name, nameAtom)) {
    atomObject(object)->setAtomProperty(nameAtom, value);
    return;
  }
  nameMultinameByKey(this, *name, nameAtom);
  toplevel()->setProperty(object, name, value, vtable);
}

Atom MethodEnv::deletePropertyByName(Atom object, Multiname* name, Atom nameAtom) {
  if (atomIsObject(object) && atomIsObject(nameAtom)) {
    checkDeletableKey(this, nameAtom);
    if (isDictionaryKey(object, *name, nameAtom)) {
      return booleanAtom(atomObject(object)->deleteAtomProperty(nameAtom));
    }
  }
  nameMultinameByKey(this, *name, nameAtom);
  return deleteProperty(object, name);
}

// ---- late-bound access by index ----

Atom MethodEnv::getPropertyByIndex(Atom object, int32_t index) {
  if (atomIsObject(object)) {
    if (index >= 0) return atomObject(object)->getUintProperty(uint32_t(index));
    return atomObject(object)->getAtomProperty(core()->internIntString(index)->asAtom());
  }
  Toplevel* top = toplevel();
  ScriptObject* prototype = prototypeOf(top, object);
  if (!prototype) return kUndefinedAtom;
  return prototype->getAtomPropertyFromProtoChain(core()->internIntString(index)->asAtom(), prototype,
                                                  top->traitsOfAtom(object));
}

void MethodEnv::setPropertyByIndex(Atom object, int32_t index, Atom value) {
  if (!atomIsObject(object)) throwIndexWriteSealed(this, object, core()->internIntString(index));
  if (index >= 0) return atomObject(object)->setUintProperty(uint32_t(index), value);
  atomObject(object)->setAtomProperty(core()->internIntString(index)->asAtom(), value);
}

// ---- delete and descendants ----

Atom MethodEnv::deleteProperty(Atom object, const Multiname* name) {
  Toplevel* top = toplevel();
  if (!atomIsObject(object)) top->throwReferenceError(kCannotDeleteProperty, name, top->traitsOfAtom(object));
  ScriptObject* o = atomObject(object);
  const Binding b = top->lookupBinding(o->traits(), name);
  if (b == kBindNone) return booleanAtom(o->deleteMultinameProperty(name));
  const bool xml = o->builtinType() == kBuiltinXML || o->builtinType() == kBuiltinXMLList;
  if (bindingKind(b) == kBindMethod && xml && isPlainPublicName(*name)) {
    return booleanAtom(o->deleteMultinameProperty(name));
  }
  return kFalseAtom;
}

Atom MethodEnv::getDescendants(Atom value, const Multiname* name) {
  if (atomIsObject(value)) return atomObject(value)->getDescendants(name);
  Toplevel* top = toplevel();
  checkNotNullOrUndefined(top, value);
  top->throwTypeError(kDescendantsUnsupported, core()->formatTraitsName(top->traitsOfAtom(value)));
}

// ---- for-in ----

bool MethodEnv::hasNext(Atom* objectPtr, int32_t* indexPtr) {
  if (*indexPtr < 0) return false;
  Atom object = *objectPtr;
  int32_t index = *indexPtr;
  if (object > kUndefinedAtom) {
    Toplevel* top = toplevel();
    for (;;) {
      int32_t found = 0;
      ScriptObject* next = nullptr;
      if (atomIsNamespace(object)) {
        // A namespace shows "uri" (1) and "prefix" (2) of its own.
        found = index < 2 ? index + 1 : 0;
        next = top->primitivePrototype(object);
      } else if (ScriptObject* o =
                     atomIsObject(object) ? atomObject(object) : top->primitivePrototype(object)) {
        found = o->nextNameIndex(index);
        next = o->delegate;
      }
      if (found) {
        *objectPtr = object;
        *indexPtr = found;
        return true;
      }
      if (!next) break;
      object = next->asAtom();
      index = 0;
    }
  }
  *objectPtr = kNullObjectAtom;
  *indexPtr = 0;
  return false;
}

namespace {

// What an iteration step answers for a namespace, an object, or a primitive
// through its class prototype (fallback when the class has none).
template <class Namespaced, class Enumerated>
Atom iterationStep(MethodEnv* env, Atom object, int32_t index, Atom ended, Namespaced ofNamespace,
                   Enumerated ofObject) {
  if (index <= 0) return ended;
  Toplevel* top = env->toplevel();
  checkNotNullOrUndefined(top, object);
  if (atomIsNamespace(object)) return ofNamespace(static_cast<Namespace*>(atomPtr(object)));
  if (atomIsObject(object)) return ofObject(atomObject(object));
  ScriptObject* prototype = top->primitivePrototype(object);
  return prototype ? ofObject(prototype) : kUndefinedAtom;
}

}  // namespace

Atom iterNextName(MethodEnv* env, Atom object, int32_t index) {
  AvmCore* core = env->core();
  return iterationStep(
      env, object, index, kNullStringAtom,
      [&](Namespace*) {
        if (index == 1) return core->constant(kUriString)->asAtom();
        if (index == 2) return core->constant(kPrefixString)->asAtom();
        return kNullStringAtom;
      },
      [&](ScriptObject* o) { return o->nextName(index); });
}

Atom iterNextValue(MethodEnv* env, Atom object, int32_t index) {
  return iterationStep(
      env, object, index, kUndefinedAtom,
      [&](Namespace* ns) {
        if (index == 1) return ns->uri()->asAtom();
        if (index == 2) return ns->prefix();
        return kUndefinedAtom;
      },
      [&](ScriptObject* o) { return o->nextValue(index); });
}

// ---- visible bindings ----

void gatherVisibleBindings(AvmCore* core, MultinameHashtable* table, const TraitsBindings* bindings,
                           uint32_t flags) {
  if (!bindings) return;
  if ((flags & kHideObjectBindings) && !bindings->base && !bindings->owner->isInterface()) return;
  gatherVisibleBindings(core, table, bindings->base, flags);
  const uint32_t version = core->callerApiMask();
  const MultinameHashtable& own = bindings->bindings;
  for (uint32_t i = own.nextIndex(0); i != 0; i = own.nextIndex(i)) {
    const MultinameHashtable::Entry& e = own.entryAt(i);
    const bool visible =
        e.ns->kind() != kPublicNamespace || !core->isVersionedUri(e.ns->uri()) || (e.apis & version);
    if (visible) table->add(e.name, e.ns, e.value);
  }
}

}  // namespace velmora
