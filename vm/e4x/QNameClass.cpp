// QName objects and their class: the three constructions, the accessors and
// the enumeration of the two properties.
#include "vm/e4x/QNameClass.h"

#include "gc/barriers/WriteBarrier.h"
#include "vm/e4x/XMLListObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/BuiltinType.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {

namespace {

// The interned text of a name value; null for "*" (any name).
String* nameOf(AvmCore* core, Atom value) {
  if (value == kUndefinedAtom) return core->emptyString();
  String* name = core->internString(atomToString(core, value));
  return name == core->constant(kAsteriskString) ? nullptr : name;
}

}  // namespace

QNameObject* asQNameObject(Atom value) {
  if (!atomIsObject(value)) return nullptr;
  auto* object = static_cast<ScriptObject*>(atomPtr(value));
  return object->builtinType() == kBuiltinQName ? dynamic_cast<QNameObject*>(object) : nullptr;
}

QNameObject::QNameObject(QNameClass* type, Atom name, bool attribute)
    : ScriptObject(type->instanceVTable(), type->prototypePtr()) {
  if (QNameObject* source = asQNameObject(name)) {
    assignMultinameInObject(this, &m_name, source->m_name);
    return;
  }
  AvmCore* avm = core();
  String* text = avm->internString(atomToString(avm, name));
  if (text == avm->constant(kAsteriskString)) {
    setName(nullptr, nullptr, attribute ? Multiname::kAttribute : 0);
    return;
  }
  if (name == kUndefinedAtom) text = avm->emptyString();
  Namespace* ns = avm->versionedNamespace(toplevel()->defaultXmlNamespace(), avm->callerApiMask());
  setName(text, ns, attribute ? Multiname::kAttribute : 0);
}

QNameObject::QNameObject(QNameClass* type, const Multiname& name)
    : ScriptObject(type->instanceVTable(), type->prototypePtr()) {
  assignMultinameInObject(this, &m_name, name);
}

QNameObject::QNameObject(QNameClass* type, Namespace* ns, Atom name, bool attribute)
    : ScriptObject(type->instanceVTable(), type->prototypePtr()) {
  AvmCore* avm = core();
  String* text = nullptr;
  if (QNameObject* source = asQNameObject(name)) text = source->m_name.name();
  else text = nameOf(avm, name);
  uint32_t flags = attribute ? Multiname::kAttribute : 0;
  if (ns) {
    ns = avm->internNamespace(ns);
    flags |= Multiname::kQualified;
  }
  setName(text, ns, flags);
}

QNameObject::~QNameObject() {
  gc::rcDecrement(m_name.name());
  gc::rcDecrement(m_name.namespaceOrNull());
  m_name = Multiname();
}

void QNameObject::setName(String* name, Namespace* ns, uint32_t flags) {
  Multiname record;
  record.setName(name);
  record.setNamespace(ns);
  record.setFlags(flags);
  assignMultinameInObject(this, &m_name, record);
}

Atom QNameObject::uri() {
  if (m_name.isNamespaceSet()) {
    if (m_name.namespaceCount() > 1) return core()->emptyString()->asAtom();
    return m_name.namespaceCount() ? m_name.namespaceAt(0)->uri()->asAtom() : kNullObjectAtom;
  }
  if (m_name.isRuntimeNamespace() || !m_name.namespaceOrNull()) return kNullObjectAtom;
  return m_name.namespaceOrNull()->uri()->asAtom();
}

String* QNameObject::localName() {
  if (m_name.isAnyName()) return core()->constant(kAsteriskString);
  return m_name.name();
}

int32_t QNameObject::nextNameIndex(int32_t index) { return index < 2 ? index + 1 : 0; }

Atom QNameObject::nextName(int32_t index) {
  // The names are interned constants of the core, found without the class
  // object (an object may outlive its top level's class table).
  if (index == 1) return core()->constant(kUriString)->asAtom();
  if (index == 2) return core()->internConstantCString("localName")->asAtom();
  return kNullStringAtom;
}

Atom QNameObject::nextValue(int32_t index) {
  if (index == 1) return localName()->asAtom();
  if (index == 2) return uri();
  return kNullStringAtom;
}

QNameClass::QNameClass(VTable* cvtable) : ClassClosure(cvtable) {}

Atom QNameClass::call(int32_t argc, Atom* argv) {
  if (argc == 1 && asQNameObject(argv[1])) return argv[1];
  return construct(argc, argv);
}

Atom QNameClass::construct(int32_t argc, Atom* argv) {
  if (argc == 0) return QNameObject::create(this, kUndefinedAtom, false)->asAtom();
  if (argc == 1) {
    if (asQNameObject(argv[1])) return argv[1];
    return QNameObject::create(this, argv[1], false)->asAtom();
  }
  const Atom nsValue = argv[1];
  const Atom name = argv[2];
  if (nsValue == kUndefinedAtom) return QNameObject::create(this, name, false)->asAtom();
  Namespace* ns = nullptr;
  if (atomIsNull(nsValue)) {
    ns = nullptr;
  } else if (atomIsNamespace(nsValue)) {
    ns = static_cast<Namespace*>(atomPtr(nsValue));
  } else if (QNameObject* qname = asQNameObject(nsValue)) {
    // A QName names the namespace of its URI (the empty one for any
    // namespace).
    const Atom uri = qname->uri();
    ns = core()->newNamespace(atomIsString(uri) ? static_cast<String*>(atomPtr(uri)) : core()->emptyString());
  } else {
    ns = core()->newNamespaceFromAtom(nsValue);
  }
  return QNameObject::create(this, ns, name, false)->asAtom();
}

bool QNameObject::readQName(Atom& uriOut, String*& localNameOut, bool& attribute) {
  uriOut = uri();
  localNameOut = m_name.name();
  attribute = m_name.isAttribute();
  return true;
}

}  // namespace velmora
