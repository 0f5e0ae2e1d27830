// Multiname: the four-field record by which code asks for a name: a local
// name with one namespace, a namespace set, or parts known only at run
// time. A plain value, embedded in its users or on the stack.
//
// Invariants: `ns` is a NamespaceSet exactly when kNamespaceSet is set; a
// null name means any name and a null `ns` any namespace. Names and URIs
// are interned, so equality of names is identity.
#pragma once

#include <cstdint>

namespace velmora {

class AvmCore;
class Namespace;
class NamespaceSet;
class String;

class Multiname {
 public:
  // Bits of `flags`.
  static constexpr uint32_t kAttribute = 0x01;
  static constexpr uint32_t kQualified = 0x02;
  static constexpr uint32_t kRuntimeNamespace = 0x04;
  static constexpr uint32_t kRuntimeName = 0x08;
  static constexpr uint32_t kNamespaceSet = 0x10;
  static constexpr uint32_t kParameterizedType = 0x20;

  // Text forms of format().
  enum FormatMode : int32_t { kFormatFull = 0, kFormatNameOnly = 1, kFormatNamespacesOnly = 2 };

  Multiname() = default;
  // A qualified name in one namespace.
  Multiname(Namespace* ns, String* name, bool attribute = false)
      : m_name(name), m_ns(ns), m_flags(kQualified | (attribute ? kAttribute : 0)) {}
  // A name in any namespace of the set.
  Multiname(NamespaceSet* set, String* name, bool attribute = false)
      : m_name(name), m_ns(set), m_flags(kNamespaceSet | (attribute ? kAttribute : 0)) {}

  String* name() const { return m_name; }
  uint32_t flags() const { return m_flags; }
  uint32_t typeParameter() const { return m_typeParameter; }
  bool isAttribute() const { return m_flags & kAttribute; }
  bool isQualified() const { return m_flags & kQualified; }
  bool isRuntimeNamespace() const { return m_flags & kRuntimeNamespace; }
  bool isRuntimeName() const { return m_flags & kRuntimeName; }
  bool isNamespaceSet() const { return m_flags & kNamespaceSet; }
  bool isParameterizedType() const { return m_flags & kParameterizedType; }
  bool isAnyName() const { return !isRuntimeName() && !m_name; }
  bool isAnyNamespace() const { return !isRuntimeNamespace() && !m_ns; }

  // The single namespace, or null for a set.
  Namespace* namespaceOrNull() const {
    return isNamespaceSet() ? nullptr : static_cast<Namespace*>(const_cast<void*>(m_ns));
  }
  NamespaceSet* namespaceSet() const {
    return isNamespaceSet() ? static_cast<NamespaceSet*>(const_cast<void*>(m_ns)) : nullptr;
  }
  // Members of the set, or 1 / 0 for a single namespace / none.
  uint32_t namespaceCount() const;
  // The i-th namespace (a single namespace is number 0).
  Namespace* namespaceAt(uint32_t index) const;

  void setName(String* name) { m_name = name; }
  void setNamespace(Namespace* ns) {
    m_ns = ns;
    m_flags &= ~kNamespaceSet;
  }
  void setNamespaceSet(NamespaceSet* set) {
    m_ns = set;
    m_flags |= kNamespaceSet;
  }
  void setFlags(uint32_t flags) { m_flags = flags; }
  void setTypeParameter(uint32_t index) { m_typeParameter = index; }

  // The text of the name: for messages (mode 0), the prefix and name only
  // (1), or the prefix and namespace list only (2).
  String* format(AvmCore* core, FormatMode mode = kFormatFull) const;
  // Whether this name, as a pattern, accepts other.
  bool matches(const Multiname* other) const;

 private:
  String* m_name = nullptr;
  const void* m_ns = nullptr;  // Namespace or NamespaceSet
  uint32_t m_flags = 0;
  uint32_t m_typeParameter = 0;
};

// URI "::" name, all after "@" for an attribute; the bare name for the
// public namespace with the empty URI and, with publicOnly, for any
// namespace whose kind is not public.
String* formatQualifiedName(AvmCore* core, const Namespace* ns, String* name, bool attribute,
                            bool publicOnly);

}  // namespace velmora
