// The top level: construction over the builtin block, the builtin class
// cache, the throwers, the type queries and the E4X name helpers.
//
// Invariant: builtin classes are resolved by name through the domain, once
// each, running the defining script's initializer on first use; a class
// that cannot be resolved leaves its cache entry null, so a later attempt
// may still succeed (a script whose initializer is still running, for one).
#include "vm/core/runtime/Toplevel.h"

#include "vm/core/traits/BuiltinTraits.h"

#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/ScopeLookup.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/e4x/QNameClass.h"

namespace velmora {

namespace {

// The builtin class number of each error class of the hooks.
constexpr uint32_t kErrorClassIds[] = {
    kErrorClassId,      kTypeErrorClassId, kReferenceErrorClassId, kArgumentErrorClassId, kVerifyErrorClassId,
    kRangeErrorClassId, kEvalErrorClassId, kSecurityErrorClassId,  kUriErrorClassId,
};

}  // namespace

Toplevel::Toplevel(AvmCore* core, AbcEnv* abcEnv) : m_core(core), m_abcEnv(abcEnv) {
  // At least one entry per class number, so the getters never index past
  // the cache whatever the block holds.
  PoolObject* pool = builtinPool();
  m_builtinClassCount = pool && pool->classes.length() > kBuiltinClassCount ? pool->classes.length()
                                                                            : uint32_t(kBuiltinClassCount);
  m_builtinClasses = static_cast<ClassClosure**>(
      core->gc()->alloc(m_builtinClassCount * sizeof(ClassClosure*), gc::kGCContainsPointers | gc::kGCZero));
  if (abcEnv) buildGlobalScope();
}

void Toplevel::buildGlobalScope() {
  gc::GC* gc = m_core->gc();
  PoolObject* pool = m_abcEnv->pool;
  BuiltinTraits& bt = m_core->builtinTraits();
  Traits* objectTraits = bt.traits[kBuiltinObject];
  Traits* classTraits = bt.traits[kBuiltinClass];
  if (!pool || pool->scripts.length() == 0 || !objectTraits || !classTraits) return;
  Namespace* dxns = m_core->defaultPublicNamespace();

  VTable* objectVTable = m_core->newVTable(objectTraits, nullptr, this);
  gc::GC::writeBarrier(gc, this, &m_objectInstanceVTable, objectVTable);
  objectVTable->resolve(ScopeChain::create(gc, objectVTable, m_abcEnv, bt.emptyObjectScope, nullptr, dxns));

  // The main script gets the set-up of every script (its names become the
  // domain's global definitions); its global object is stored in its
  // environment too, so a later lookup of one of its names does not run its
  // initializer a second time.
  Traits* scriptTraits = pool->scripts[pool->scripts.length() - 1];
  ScriptMethodEnv* init = setUpScript(m_core, this, m_abcEnv, scriptTraits, dxns);
  ScopeChain* scope = init->scope();
  gc::GC::writeBarrier(gc, this, &m_globalScope, scope);
  scope->vtable->resolve(scope);
  gc::writeBarrierRC(&m_global, init->initGlobal());

  VTable* classVTable = m_core->newVTable(classTraits, objectVTable, this);
  gc::GC::writeBarrier(gc, this, &m_classInstanceVTable, classVTable);
  classVTable->resolve(ScopeChain::create(gc, classVTable, m_abcEnv, bt.emptyClassScope, nullptr, dxns));
}

Toplevel::~Toplevel() {
  for (uint32_t i = kCoreClassCount; i-- > 0;) gc::releaseRCPointer(&m_coreClasses[i]);
  gc::releaseRCPointer(&m_global);
  m_objectInstanceVTable = nullptr;
  m_classInstanceVTable = nullptr;
  m_globalScope = nullptr;
  m_builtinClasses = nullptr;
}

Toplevel* AvmCore::createToplevel(AbcEnv* abcEnv) { return new (gc()) Toplevel(this, abcEnv); }

void Toplevel::raiseErrorObject(ErrorClass errorClass, int32_t id, String* arg1, String* arg2, String* arg3) {
  ClassClosure* cls = classOfError(errorClass);
  if (!cls) return;
  throwErrorWithArgs(m_core, cls, id, arg1, arg2, arg3);
}

ClassClosure* Toplevel::classById(int32_t) { return nullptr; }
bool Toplevel::isTrustedCaller() { return true; }

// ---- builtin classes ----

ClassClosure* Toplevel::resolveBuiltinClass(uint32_t id) {
  ClassClosure* found = id < m_builtinClassCount ? findBuiltinClassInPool(id, builtinPool()) : nullptr;
  if (found) setBuiltinClass(id, found);
  return found;
}

void Toplevel::setBuiltinClass(uint32_t id, ClassClosure* classObject) {
  if (id < m_builtinClassCount)
    gc::GC::writeBarrierRC(m_core->gc(), m_builtinClasses, &m_builtinClasses[id], classObject);
}

ClassClosure* Toplevel::findBuiltinClassInPool(uint32_t id, PoolObject* pool) {
  if (!pool || id >= pool->classes.length() || !m_abcEnv || !m_abcEnv->domainEnv) return nullptr;
  Traits* itraits = pool->classes[id]->itraits;
  if (!itraits) return nullptr;
  // The specialised vectors are defined under their block names, not the
  // display names their traits carry.
  const char* defined = BuiltinTraits::definedNameOf(BuiltinType(itraits->builtinType));
  const Multiname name(itraits->ns(), defined ? m_core->internLatin1(defined) : itraits->name());
  // The defining script (a global definition of the domain, else one
  // private to the block) runs its initializer on first use. A name nothing
  // defines gives null rather than the ReferenceError of a global lookup:
  // raising that error resolves its class through this very path.
  ScriptMethodEnv* script = m_abcEnv->domainEnv->findDefinition(name);
  if (!script) script = m_abcEnv->privateScripts.get(name);
  if (!script || script == DomainEnv::kAmbiguous) return nullptr;
  const Atom global = ensureScriptInitialized(script);
  if (!atomIsObject(global)) return nullptr;
  const Atom value = getPropertyByBinding(global, &name, static_cast<ScriptObject*>(atomPtr(global))->vtable);
  return atomIsObject(value) ? static_cast<ClassClosure*>(atomPtr(value)) : nullptr;
}

ClassClosure* Toplevel::classOfError(ErrorClass errorClass) {
  return builtinClassAt(kErrorClassIds[static_cast<uint32_t>(errorClass)]);
}

void Toplevel::setCoreClass(CoreClassKind kind, ClassClosure* classObject) {
  gc::GC::writeBarrierRC(m_core->gc(), this, &m_coreClasses[kind], classObject);
}

ScriptObject* Toplevel::primitivePrototype(Atom value) const {
  if (value <= kUndefinedAtom) return nullptr;
  CoreClassKind kind;
  switch (atomKind(value)) {
    case kStringType:
      kind = kStringCoreClass;
      break;
    case kNamespaceType:
      kind = kNamespaceCoreClass;
      break;
    case kBooleanType:
      kind = kBooleanCoreClass;
      break;
    case kIntegerType:
    case kDoubleType:
      kind = kNumberCoreClass;
      break;
    default:
      return nullptr;
  }
  ClassClosure* cls = m_coreClasses[kind];
  return cls ? cls->prototypePtr() : nullptr;
}

PoolObject* Toplevel::builtinPool() const {
  if (PoolObject* pool = m_core->builtinPool()) return pool;
  return m_abcEnv ? m_abcEnv->pool : nullptr;
}

Traits* Toplevel::builtinTraits(uint8_t code) const { return m_core->builtinTraits().traits[code]; }

// ---- throwers ----

void Toplevel::throwErrorOfClass(ErrorClass errorClass, int32_t id, String* arg1, String* arg2,
                                 String* arg3) {
  throwVmError(m_core, this, errorClass, id, arg1, arg2, arg3);
}

void Toplevel::throwPlainError(int32_t id) { throwErrorOfClass(ErrorClass::kError, id); }
void Toplevel::throwPlainErrorString(int32_t id, String* arg1) {
  throwErrorOfClass(ErrorClass::kError, id, arg1);
}
void Toplevel::throwRangeError(int32_t id) { throwErrorOfClass(ErrorClass::kRangeError, id); }
void Toplevel::throwRangeError1(int32_t id, String* arg1) {
  throwErrorOfClass(ErrorClass::kRangeError, id, arg1);
}
void Toplevel::throwRangeError2(int32_t id, String* arg1, String* arg2) {
  throwErrorOfClass(ErrorClass::kRangeError, id, arg1, arg2);
}
void Toplevel::throwRangeError3(int32_t id, String* arg1, String* arg2, String* arg3) {
  throwErrorOfClass(ErrorClass::kRangeError, id, arg1, arg2, arg3);
}
void Toplevel::throwTypeError(int32_t id, String* arg1, String* arg2) {
  throwErrorOfClass(ErrorClass::kTypeError, id, arg1, arg2);
}
void Toplevel::throwTypeErrorId(int32_t id) { throwErrorOfClass(ErrorClass::kTypeError, id); }
void Toplevel::throwTypeErrorForName(int32_t id, const char* name) {
  const Multiname mn(m_core->callerPublicNamespace(), m_core->internUtf8(name));
  throwErrorOfClass(ErrorClass::kTypeError, id, mn.format(m_core));
}
void Toplevel::throwReferenceErrorId(int32_t id, const Multiname* name) {
  throwErrorOfClass(ErrorClass::kReferenceError, id, name ? name->format(m_core) : m_core->emptyString());
}
void Toplevel::throwReferenceError(int32_t id, const Multiname* name, Traits* traits) {
  throwErrorOfClass(ErrorClass::kReferenceError, id, name ? name->format(m_core) : m_core->emptyString(),
                    m_core->formatTraitsName(traits));
}
void Toplevel::throwArgumentError(int32_t id, const char* text) {
  throwErrorOfClass(ErrorClass::kArgumentError, id, m_core->newStringFromUtf8Z(text));
}
void Toplevel::throwArgumentErrorString(int32_t id, String* arg1) {
  throwErrorOfClass(ErrorClass::kArgumentError, id, arg1);
}
void Toplevel::throwVerifyError1(int32_t id, String* arg1) {
  throwErrorOfClass(ErrorClass::kVerifyError, id, arg1);
}
void Toplevel::throwVerifyError(int32_t id, String* arg1, String* arg2) {
  throwErrorOfClass(ErrorClass::kVerifyError, id, arg1, arg2);
}

// ---- queries ----

void Toplevel::checkNullReceiver(Atom value) {
  if (value > kUndefinedAtom) return;
  // A builtin block without the TypeError class is corrupt. A class that
  // merely is not made yet (its script has not run) still raises by class
  // through the hook, and so does a top level without a builtin block.
  PoolObject* pool = builtinPool();
  if (m_abcEnv && (!pool || pool->classes.length() <= kTypeErrorClassId)) throwVerifyError(kCorruptByteCode);
  throwTypeErrorId(value == kUndefinedAtom ? kUndefinedHasNoProperties : kNullObjectReference);
}

Traits* Toplevel::traitsOfAtom(Atom value) {
  checkNullReceiver(value);
  switch (atomKind(value)) {
    case kObjectType:
      return static_cast<ScriptObject*>(atomPtr(value))->traits();
    case kStringType:
      return builtinTraits(kBuiltinString);
    case kNamespaceType:
      return builtinTraits(kBuiltinNamespace);
    case kBooleanType:
      return builtinTraits(kBuiltinBoolean);
    case kIntegerType:
    case kDoubleType:
      return builtinTraits(kBuiltinNumber);
    default:
      return nullptr;
  }
}

Atom Toplevel::inOperator(Atom name, Atom object) {
  Traits* traits = traitsOfAtom(object);
  const bool tableKey =
      atomIsObject(name) && atomIsObject(object) && traits && (traits->flags() & Traits::kExternalTable);
  if (!tableKey) {
    name = m_core->internAtomString(name)->asAtom();
    if (traits) {
      const Multiname mn(m_core->callerPublicNamespace(), static_cast<String*>(atomPtr(name)));
      if (traits->getTraitsBindings()->findBinding(mn) != kBindNone) return kTrueAtom;
    }
  }
  ScriptObject* o =
      atomIsObject(object) ? static_cast<ScriptObject*>(atomPtr(object)) : primitivePrototype(object);
  for (bool first = true; o; o = o->delegate, first = false) {
    if (!first && tableKey && !atomIsString(name)) name = m_core->internAtomString(name)->asAtom();
    if (o->hasAtomProperty(name)) return kTrueAtom;
  }
  return kFalseAtom;
}

bool Toplevel::isClassOrFunction(const ScriptObject* object) const {
  Traits* traits = object->traits();
  Traits* classTraits = builtinTraits(kBuiltinClass);
  Traits* functionTraits = builtinTraits(kBuiltinFunction);
  return (classTraits && traits->isSubtypeOf(classTraits)) ||
         (functionTraits && traits->isSubtypeOf(functionTraits));
}

Atom Toplevel::instanceOf(Atom value, Atom type) {
  if (!atomIsObject(type) || !isClassOrFunction(static_cast<ScriptObject*>(atomPtr(type)))) {
    throwTypeErrorId(kInstanceofNeedsClassOrFunction);
  }
  if (atomIsNull(value)) return kFalseAtom;
  if (value == kUndefinedAtom) throwTypeErrorId(kUndefinedHasNoProperties);
  // Class objects and functions are both class closures (FunctionObject
  // derives from ClassClosure), so the prototype is one field.
  ScriptObject* prototype = static_cast<ClassClosure*>(atomPtr(type))->prototypePtr();
  ScriptObject* o =
      atomIsObject(value) ? static_cast<ScriptObject*>(atomPtr(value))->delegate : primitivePrototype(value);
  for (; o; o = o->delegate) {
    if (o == prototype) return kTrueAtom;
  }
  return kFalseAtom;
}

Atom Toplevel::applyType(Atom factory, int32_t argc, Atom* argv) {
  if (!atomIsObject(factory)) throwTypeErrorId(kNotAParameterizedType);
  return static_cast<ScriptObject*>(atomPtr(factory))->applyTypeArguments(argc, argv);
}

uint32_t Toplevel::readU30(const uint8_t*& cursor) {
  const uint8_t* first = cursor;
  const uint32_t value = velmora::readU30(cursor);
  // A fifth byte with bits above bit 31 is refused too: the whole encoding
  // is the number, not just the bits a 32-bit word keeps.
  const bool beyond32 = cursor - first == kVarIntMaxBytes && (cursor[-1] & 0x70) != 0;
  if (value >= kU30Limit || beyond32) throwVerifyError(kCorruptByteCode);
  return value;
}

// ---- E4X names ----

Namespace* Toplevel::defaultXmlNamespace() {
  if (Namespace* ns = MethodEnv::currentDefaultXmlNamespace(m_core)) return ns;
  throwTypeErrorId(kNoDefaultNamespace);
}

namespace {

// The text a value names: an object's string conversion, a string, a
// namespace's URI.
String* nameText(AvmCore* core, Atom value) {
  if (atomIsNamespace(value)) return static_cast<Namespace*>(atomPtr(value))->uri();
  if (atomIsString(value)) return static_cast<String*>(atomPtr(value));
  return atomToString(core, value);
}

// The parts of a QName object the XML classes understand (false for any
// other value, or while they do not).
struct QNameParts {
  ScriptObject* qname = nullptr;
  Atom uri = kNullStringAtom;
  String* localName = nullptr;
  bool attribute = false;
};
bool readQNameParts(Atom value, QNameParts& parts) {
  parts.qname = atomAsQName(value);
  return parts.qname && parts.qname->readQName(parts.uri, parts.localName, parts.attribute);
}

bool isAsterisk(const String* name) { return name && name->length() == 1 && name->unitAt(0) == '*'; }
bool startsWithAt(const String* name) { return name && name->length() > 0 && name->unitAt(0) == '@'; }

}  // namespace

void Toplevel::toXmlName(Atom value, Multiname& out) {
  if (value <= kUndefinedAtom) throwTypeErrorId(kUndefinedHasNoProperties);
  out = Multiname();
  QNameParts parts;
  if (readQNameParts(value, parts)) {
    // A QName names its namespace exactly (a null URI: any namespace), so
    // the default XML namespace is not added to it.
    out.setFlags(Multiname::kQualified | (parts.attribute ? Multiname::kAttribute : 0));
    out.setNamespace(atomIsNullOrUndefined(parts.uri) ? nullptr : m_core->newNamespaceFromAtom(parts.uri));
    out.setName(!parts.localName || isAsterisk(parts.localName) ? nullptr
                                                                : m_core->internString(parts.localName));
    return;
  }
  String* name = nameText(m_core, value);
  if (startsWithAt(name)) {
    out.setFlags(Multiname::kAttribute);
    name = name->substring(1, name->length());
  }
  name = m_core->internString(name);
  out.setName(isAsterisk(name) ? nullptr : name);
  out.setNamespace(m_core->callerPublicNamespace());
}

void Toplevel::coerceE4XMultiname(const Multiname* source, Multiname& out) {
  out = Multiname();
  out.setFlags(source->flags() & (Multiname::kAttribute | Multiname::kQualified));
  if (source->isQualified()) {
    if (source->isNamespaceSet()) {
      out.setNamespaceSet(source->namespaceSet());
    } else {
      out.setNamespace(source->namespaceOrNull());
    }
  } else if (source->namespaceCount() > 0 || source->isRuntimeNamespace()) {
    Namespace* dxns = defaultXmlNamespace();
    const uint32_t count = source->namespaceCount();
    bool present = false;
    for (uint32_t i = 0; i < count && !present; ++i) {
      Namespace* ns = source->namespaceAt(i);
      present = ns && ns->uri() == dxns->uri() && ns->kind() == dxns->kind();
    }
    if (!present) {
      NamespaceSet* set = NamespaceSet::create(m_core->gc(), count + 1);
      for (uint32_t i = 0; i <= count; ++i) {
        Namespace* ns = i < count ? source->namespaceAt(i) : dxns;
        set->initAt(i, ns);
        if (ns && ns->isPublic() && ns->uri()->length() == 0) set->markContainsUnnamedPublic();
      }
      out.setNamespaceSet(set);
    } else if (count <= 1) {
      out.setNamespace(source->namespaceAt(0));
    } else {
      out.setNamespaceSet(source->namespaceSet());
    }
  }
  String* name = source->name();
  if (!source->isAttribute() && startsWithAt(name)) {
    out.setFlags(out.flags() | Multiname::kAttribute);
    name = name->substring(1, name->length());
  }
  out.setName(isAsterisk(name) ? nullptr : (name ? m_core->internString(name) : nullptr));
}

ScriptObject* Toplevel::toAttributeName(Atom value) {
  if (value <= kUndefinedAtom || atomKind(value) == 0) throwTypeErrorId(kUndefinedHasNoProperties);
  Atom name = value;
  QNameParts parts;
  if (readQNameParts(value, parts)) {
    if (parts.attribute) return parts.qname;
    if (parts.localName) name = parts.localName->asAtom();
  }
  // An attribute name has no namespace of its own: "*" matches attributes in
  // every namespace, any other name those in the unnamed one.
  String* text = m_core->internString(nameText(m_core, name));
  Namespace* ns = isAsterisk(text) ? nullptr : m_core->callerPublicNamespace();
  return QNameObject::create(static_cast<QNameClass*>(qnameClass()), ns, text->asAtom(), true);
}

}  // namespace velmora
