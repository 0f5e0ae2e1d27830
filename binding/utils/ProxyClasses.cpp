#include "binding/utils/ProxyClasses.h"

#include "base/Check.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/system/Proxy.h"
#include "binding/core/PlayerAvmCore.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/e4x/QNameClass.h"

namespace velmora {

namespace p = abc::player;

namespace {
// Calls a method environment with the receiver and argc arguments after it,
// through its invoker, which checks the native stack on entry.
Atom invokeMethod(MethodEnv* env, int32_t argc, Atom* argv) {
  return env->method()->invoker()(env, argc, argv);
}
}  // namespace

// ---- the class object ----

void ProxyClass::resolveBindings() {
  // Proxy's own names of its methods, namespace included, in the order of
  // ProxyOperation: the block's names, so the URI is written only once.
  static constexpr uint32_t kNames[kProxyOperationCount] = {
      p::mn::Proxy_plumo_proxy_getProperty,    p::mn::Proxy_plumo_proxy_setProperty,
      p::mn::Proxy_plumo_proxy_hasProperty,    p::mn::Proxy_plumo_proxy_callProperty,
      p::mn::Proxy_plumo_proxy_deleteProperty, p::mn::Proxy_plumo_proxy_getDescendants,
      p::mn::Proxy_plumo_proxy_nextNameIndex,  p::mn::Proxy_plumo_proxy_nextValue,
      p::mn::Proxy_plumo_proxy_nextName,
  };
  PoolObject* pool = static_cast<PlayerAvmCore*>(core())->playerPool();
  Traits* proxyTraits = instanceVTable()->traits;
  for (int i = 0; i < kProxyOperationCount; ++i) {
    Multiname name;
    pool->parseMultiname(kNames[i], name);
    const Binding b = toplevel()->lookupBinding(proxyTraits, &name);
    PLUMO_CHECK(bindingKind(b) == kBindMethod);
    m_bindings[i] = b;
  }
  m_resolved = true;
}

ScriptObject* ProxyClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  if (!m_resolved) resolveBindings();
  return ScriptObject::createSized<ProxyObject>(ivtable, ivtable, prototype, this);
}

// ---- the instance ----

ProxyObject::ProxyObject(VTable* ivtable, ScriptObject* prototype, ProxyClass* type)
    : PlayerScriptObject(ivtable, prototype) {
  gc::writeBarrierRC(&m_class, type);
}

ProxyObject::~ProxyObject() { gc::releaseRCPointer(&m_class); }

AotBool ProxyObject::isAttribute(Atom name) {
  const QNameObject* qname = asQNameObject(name);
  return qname && qname->multiname().isAttribute();
}

Atom ProxyObject::forward(ProxyOperation op, Atom first) {
  Atom argv[2] = {asAtom(), first};
  return invokeMethod(vtable->methodAt(bindingId(m_class->binding(op))), 1, argv);
}

Atom ProxyObject::forward(ProxyOperation op, Atom first, Atom second) {
  Atom argv[3] = {asAtom(), first, second};
  return invokeMethod(vtable->methodAt(bindingId(m_class->binding(op))), 2, argv);
}

Atom ProxyObject::qnameOf(const Multiname* name) {
  return QNameObject::create(static_cast<QNameClass*>(toplevel()->qnameClass()), *name)->asAtom();
}

Atom ProxyObject::indexName(uint32_t index) { return core()->internUintString(index)->asAtom(); }

Atom ProxyObject::getDescendants(const Multiname* name) {
  return forward(ProxyOperation::kGetDescendants, qnameOf(name));
}

Atom ProxyObject::callProperty(const Multiname* name, int32_t argc, Atom* argv) {
  // The receiver, the QName, then the call's own arguments.
  AOT_SCRATCH_WORDS(words, gc(), size_t(argc) + 2);
  Atom* values = words.atoms();
  values[0] = asAtom();
  values[1] = qnameOf(name);
  for (int32_t i = 1; i <= argc; ++i) values[i + 1] = argv[i];
  MethodEnv* env = vtable->methodAt(bindingId(m_class->binding(ProxyOperation::kCallProperty)));
  return invokeMethod(env, argc + 1, values);
}

Atom ProxyObject::getAtomProperty(Atom name) { return forward(ProxyOperation::kGetProperty, name); }

void ProxyObject::setAtomProperty(Atom name, Atom value) {
  forward(ProxyOperation::kSetProperty, name, value);
}

bool ProxyObject::deleteAtomProperty(Atom name) {
  return forward(ProxyOperation::kDeleteProperty, name) != kFalseAtom;
}

bool ProxyObject::hasAtomProperty(Atom name) {
  return forward(ProxyOperation::kHasProperty, name) != kFalseAtom;
}

Atom ProxyObject::getMultinameProperty(const Multiname* name) {
  return forward(ProxyOperation::kGetProperty, qnameOf(name));
}

void ProxyObject::setMultinameProperty(const Multiname* name, Atom value) {
  forward(ProxyOperation::kSetProperty, qnameOf(name), value);
}

bool ProxyObject::deleteMultinameProperty(const Multiname* name) {
  return forward(ProxyOperation::kDeleteProperty, qnameOf(name)) != kFalseAtom;
}

bool ProxyObject::hasMultinameProperty(const Multiname* name) {
  return forward(ProxyOperation::kHasProperty, qnameOf(name)) != kFalseAtom;
}

Atom ProxyObject::getUintProperty(uint32_t index) {
  return forward(ProxyOperation::kGetProperty, indexName(index));
}

void ProxyObject::setUintProperty(uint32_t index, Atom value) {
  forward(ProxyOperation::kSetProperty, indexName(index), value);
}

bool ProxyObject::deleteUintProperty(uint32_t index) {
  return forward(ProxyOperation::kDeleteProperty, indexName(index)) != kFalseAtom;
}

Atom ProxyObject::nextName(int32_t index) {
  return forward(ProxyOperation::kNextName, core()->intToAtom(index));
}

Atom ProxyObject::nextValue(int32_t index) {
  return forward(ProxyOperation::kNextValue, core()->intToAtom(index));
}

int32_t ProxyObject::nextNameIndex(int32_t index) {
  return atomToInt32(forward(ProxyOperation::kNextNameIndex, core()->intToAtom(index)));
}

}  // namespace velmora
