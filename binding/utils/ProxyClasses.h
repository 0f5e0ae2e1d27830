// The Proxy class of the player library: every read, write, delete,
// presence test, call, descendants query and enumeration step on an
// instance becomes a call of one of the instance's methods in the proxy
// namespace, which a script subclass overrides. Proxy's own versions only
// throw (library/player/bodies/ProxyBodies.cpp).
//
// Invariant: the class object finds the nine methods' dispatch ids once, in
// Proxy's own instance traits, before it makes its first instance; a
// subclass's override has the same dispatch id, so every call goes through
// the instance's own vtable and reaches the subclass's method. Whatever the
// method throws passes to the caller; a handler that reaches its own
// property again recurses through compiled entries, whose stack check ends
// it in StackOverflowError.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "library/player/playerAbc/system/Proxy.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/traits/TraitsBindings.h"

namespace velmora {

// The overridable methods, in the order the class resolves them.
enum class ProxyOperation : uint8_t {
  kGetProperty,
  kSetProperty,
  kHasProperty,
  kCallProperty,
  kDeleteProperty,
  kGetDescendants,
  kNextNameIndex,
  kNextValue,
  kNextName,
};
inline constexpr int kProxyOperationCount = 9;

class ProxyClass final : public PlayerClassClosure {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::Proxy;

  explicit ProxyClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}

  // Resolves the bindings on first use, then makes a ProxyObject that keeps
  // this class object.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // The method binding of an operation (kind method, index its dispatch
  // id); valid once an instance exists.
  Binding binding(ProxyOperation op) const { return m_bindings[int(op)]; }

 private:
  void resolveBindings();

  Binding m_bindings[kProxyOperationCount] = {};
  bool m_resolved = false;
};

class ProxyObject final : public PlayerScriptObject {
 public:
  ProxyObject(VTable* ivtable, ScriptObject* prototype, ProxyClass* type);
  ~ProxyObject() override;

  // The native isAttribute: true only for a QName of an attribute name.
  AotBool isAttribute(Atom name);

  // ---- the forwarded operations, in slot order ----
  Atom getDescendants(const Multiname* name) override;
  Atom callProperty(const Multiname* name, int32_t argc, Atom* argv) override;
  Atom getAtomProperty(Atom name) override;
  void setAtomProperty(Atom name, Atom value) override;
  bool deleteAtomProperty(Atom name) override;
  bool hasAtomProperty(Atom name) override;
  Atom getMultinameProperty(const Multiname* name) override;
  void setMultinameProperty(const Multiname* name, Atom value) override;
  bool deleteMultinameProperty(const Multiname* name) override;
  bool hasMultinameProperty(const Multiname* name) override;
  Atom getUintProperty(uint32_t index) override;
  void setUintProperty(uint32_t index, Atom value) override;
  bool deleteUintProperty(uint32_t index) override;
  Atom nextName(int32_t index) override;
  Atom nextValue(int32_t index) override;
  int32_t nextNameIndex(int32_t index) override;

 private:
  // Calls the operation's method of this object with the arguments after
  // the receiver; the result atom as the method gave it.
  Atom forward(ProxyOperation op, Atom first);
  Atom forward(ProxyOperation op, Atom first, Atom second);
  // A new QName object of the name record.
  Atom qnameOf(const Multiname* name);
  // The interned decimal text of an index.
  Atom indexName(uint32_t index);

  ProxyClass* m_class = nullptr;  // counted
};

}  // namespace velmora
