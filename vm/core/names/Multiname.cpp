// Multiname text forms and matching. The text is assembled as UTF-16 units
// and made one String at the end, so formatting allocates once.
#include "vm/core/names/Multiname.h"

#include <string>

#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

// Text builder for one name: each add appends units and returns the builder so calls chain, and
// make turns the whole buffer into one String.
class NameText {
 public:
  explicit NameText(AvmCore* core) : m_core(core) {}
  NameText& add(const char* latin1) {
    while (*latin1) m_units.push_back(static_cast<unsigned char>(*latin1++));
    return *this;
  }
  // A missing piece is written as "null".
  NameText& add(const String* string) {
    if (!string) string = m_core->nullString();
    for (int32_t i = 0; i < string->length(); ++i)
      m_units.push_back(static_cast<char16_t>(string->unitAt(i)));
    return *this;
  }
  // A public namespace with the empty URI is written "public".
  NameText& addUri(const Namespace* ns) {
    if (ns && ns->isPublic() && ns->uri() && ns->uri()->length() == 0) return add("public");
    // A null namespace comes out as "null", while a non-public namespace with an empty URI adds
    // nothing.
    return add(ns ? ns->uri() : nullptr);
  }
  String* make() const { return String::createUtf16(m_core, m_units); }

 private:
  AvmCore* m_core;
  std::u16string m_units;
};

bool isPublicEmptyUri(const Namespace* ns) { return ns->isPublic() && ns->uri() && ns->uri()->length() == 0; }

}  // namespace

uint32_t Multiname::namespaceCount() const {
  if (const NamespaceSet* set = namespaceSet()) return set->count();
  return m_ns ? 1 : 0;
}

// An index past the end gives null, so asking an empty set for entry 0 is allowed; matches relies
// on that.
Namespace* Multiname::namespaceAt(uint32_t index) const {
  if (const NamespaceSet* set = namespaceSet()) return index < set->count() ? set->at(index) : nullptr;
  return index == 0 ? namespaceOrNull() : nullptr;
}

String* Multiname::format(AvmCore* core, FormatMode mode) const {
  NameText text(core);
  const char* prefix = isAttribute() ? "@" : "";
  auto addName = [&] {
    // The run-time flag is tested before the name, because a null name would otherwise print as
    // "*", the sign for any name.
    if (isRuntimeName()) text.add("[]");
    else if (m_name) text.add(m_name);
    else text.add("*");
  };
  auto addUris = [&] {
    for (uint32_t i = 0; i < namespaceCount(); ++i) {
      if (i) text.add(",");
      text.addUri(namespaceAt(i));
    }
  };

  if (isRuntimeNamespace()) {
    text.add(prefix).add("[]::");
    addName();
  } else if (isNamespaceSet() || m_ns) {
    // An unqualified name, or one without exactly one namespace, gets the list form. Name x in a
    // set of the empty public URI and "a" gives "{public,a}::x" in full, "x" as name only and
    // "public,a" as namespaces only.
    if (!isQualified() || namespaceCount() != 1) {
      text.add(prefix);
      if (mode == kFormatFull) {
        text.add("{");
        addUris();
        text.add("}::");
        addName();
      } else if (mode == kFormatNameOnly) {
        addName();
      } else {
        addUris();
      }
    } else {
      const Namespace* ns = namespaceAt(0);
      // This branch ignores mode. The "@" follows the URI, as in "a::@x", whereas
      // formatQualifiedName puts it first, as in "@a::x".
      if (!ns || !isPublicEmptyUri(ns)) text.add(ns ? ns->uri() : nullptr).add("::");
      text.add(prefix);
      addName();
    }
  } else {
    text.add(prefix).add("*::");
    addName();
  }
  return text.make();
}

bool Multiname::matches(const Multiname* other) const {
  if (!other) return false;
  if (isAttribute() != other->isAttribute()) return false;
  if (isAnyName()) {
    // An unqualified any-name accepts without looking at namespaces; a qualified one must still
    // pass the namespace test below.
    if (!isQualified()) return true;
  } else if (m_name != other->m_name) {
    return false;
  }
  if (!isRuntimeNamespace() && !isNamespaceSet() && !m_ns) return true;
  // Only the first namespace of other is compared, and an other without one is refused here.
  const Namespace* wanted = other->namespaceAt(0);
  if (!wanted) return false;
  if (const NamespaceSet* set = namespaceSet()) return set->containsUriAndKind(wanted->uriAndKind());
  const Namespace* mine = namespaceOrNull();
  // Comparing URI and kind lets two distinct Namespace objects match.
  return mine && mine->uriAndKind() == wanted->uriAndKind();
}

String* formatQualifiedName(AvmCore* core, const Namespace* ns, String* name, bool attribute,
                            bool publicOnly) {
  NameText text(core);
  if (attribute) text.add("@");
  const bool bare = !ns || isPublicEmptyUri(ns) || (publicOnly && !ns->isPublic());
  if (!bare) text.add(ns->uri()).add("::");
  // A null name is written "null" here, not "*" as in format.
  text.add(name);
  return text.make();
}

}  // namespace velmora
