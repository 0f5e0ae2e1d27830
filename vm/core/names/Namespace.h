// Namespace: the counted object of one namespace, a URI with a kind and an
// optional prefix. The kind lives in the low 3 bits of the URI word
// (`uriAndKind`), so two namespaces of one URI and kind share that word.
//
// Invariants: the URI is counted by the namespace and the prefix atom is
// stored through the atom barrier; `apiMask` is nonzero only for public
// namespaces of a versioned URI (the core sets it). Interned namespaces
// are the same object for the same `uriAndKind` and `apiMask`.
#pragma once

#include <cstdint>

#include "vm/core/values/Atom.h"
#include "vm/core/values/VelmoraScriptableObject.h"

namespace velmora {

class String;

// The kinds, and the byte-code namespace constants that make them.
enum NamespaceKind : uint32_t {
  kPublicNamespace = 0,           // 0x08 Namespace, 0x16 PackageNamespace
  kProtectedNamespace = 1,        // 0x18 ProtectedNamespace
  kPackageInternalNamespace = 2,  // 0x17 PackageInternalNs
  kPrivateNamespace = 3,          // 0x05 PrivateNs
  kExplicitNamespace = 4,         // 0x19 ExplicitNamespace
  kStaticProtectedNamespace = 5,  // 0x1A StaticProtectedNs
};

class Namespace final : public VelmoraScriptableObject {
 public:
  static constexpr uintptr_t kKindMask = 7;

  // Allocated with new (gc) Namespace(...); the API mask starts at 0.
  Namespace(Atom prefix, String* uri, NamespaceKind kind);
  ~Namespace() override;

  Atom asAtom() const override { return reinterpret_cast<Atom>(this) | kNamespaceType; }
  // The sampler's size estimate: the three fields.
  uint64_t byteSize() const override { return sizeof(Atom) + 2 * sizeof(uintptr_t); }

  Atom prefix() const { return m_prefix; }
  void setPrefix(Atom prefix);
  String* uri() const { return reinterpret_cast<String*>(m_uriAndKind & ~kKindMask); }
  NamespaceKind kind() const { return static_cast<NamespaceKind>(m_uriAndKind & kKindMask); }
  uintptr_t uriAndKind() const { return m_uriAndKind; }
  uint32_t apiMask() const { return m_apiMask; }
  void setApiMask(uint32_t mask) { m_apiMask = mask; }
  bool isPublic() const { return kind() == kPublicNamespace; }

 private:
  Atom m_prefix = 0;
  uint32_t m_apiMask = 0;
  uintptr_t m_uriAndKind = 0;
};

// The namespace a namespace atom holds (the atom must be one).
inline Namespace* atomNamespace(Atom atom) { return static_cast<Namespace*>(atomPtr(atom)); }

}  // namespace velmora
