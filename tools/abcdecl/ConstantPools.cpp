// Interning and serialisation of the constant pools, in the block's order:
// integers, unsigned integers, doubles, strings, namespaces, namespace sets,
// multinames; each a count (entries plus the implicit entry 0) and the entries.
#include "ConstantPools.h"

#include <bit>

namespace abcdecl {

// Indexes are one more than the position in the list: the first value interned gets 1.
uint32_t ConstantPools::intIndex(int32_t v) { return intern(m_intIndex, m_ints, v); }
uint32_t ConstantPools::uintIndex(uint32_t v) { return intern(m_uintIndex, m_uints, v); }
uint32_t ConstantPools::doubleIndex(double v) {
  return intern(m_doubleIndex, m_doubles, std::bit_cast<uint64_t>(v));
}
uint32_t ConstantPools::stringIndex(const std::string& s) { return intern(m_stringIndex, m_strings, s); }

// Does not use intern because key and entry differ: the map is keyed by the namespace with its URI
// text, the list holds the kind and the URI's string index.
uint32_t ConstantPools::namespaceIndex(const NsValue& ns) {
  auto it = m_namespaceIndex.find(ns);
  if (it != m_namespaceIndex.end()) return it->second;
  uint32_t name = stringIndex(ns.uri);
  m_namespaces.emplace_back(ns.kind, name);
  uint32_t i = uint32_t(m_namespaces.size());
  m_namespaceIndex.emplace(ns, i);
  return i;
}

// Member order is part of the key, so {1, 2} and {2, 1} become two sets.
uint32_t ConstantPools::namespaceSetIndex(const std::vector<uint32_t>& members) {
  return intern(m_setIndex, m_sets, members);
}

uint32_t ConstantPools::qname(const NsValue& ns, const std::string& name, bool attribute) {
  // Separate statements fix the order of interning. C++ leaves the order of argument evaluation
  // open, and string indexes would then depend on the compiler.
  uint32_t nsIndex = namespaceIndex(ns);
  uint32_t nameIndex = stringIndex(name);
  return multiname(attribute ? kMultinameQNameA : kMultinameQName, nsIndex, nameIndex);
}

// What a and b mean depends on the kind, as the switch in write shows. All operands are part of
// the key, so leave those a kind does not use at 0, or equal names get two entries.
uint32_t ConstantPools::multiname(uint8_t kind, uint32_t a, uint32_t b, uint32_t c) {
  return intern(m_multinameIndex, m_multinames, MultinameKey{kind, a, b, c});
}

void ConstantPools::write(ByteWriter& out) const {
  // An empty pool is written as 0, not 1; three entries give 4.
  auto count = [&](size_t n) { out.u30(n ? uint32_t(n + 1) : 0); };
  count(m_ints.size());
  // Negative values go out as their 32-bit pattern, -1 as 4294967295.
  for (int32_t v : m_ints) out.u30(uint32_t(v));
  count(m_uints.size());
  for (uint32_t v : m_uints) out.u30(v);
  count(m_doubles.size());
  for (uint64_t v : m_doubles) out.d64(std::bit_cast<double>(v));
  count(m_strings.size());
  for (const std::string& s : m_strings) {
    // The length counts bytes, not characters, and no terminator follows.
    out.u30(uint32_t(s.size()));
    out.raw(s);
  }
  count(m_namespaces.size());
  for (auto& [kind, name] : m_namespaces) {
    out.u8(kind);
    out.u30(name);
  }
  count(m_sets.size());
  for (const auto& set : m_sets) {
    out.u30(uint32_t(set.size()));
    for (uint32_t ns : set) out.u30(ns);
  }
  count(m_multinames.size());
  for (const auto& [kind, a, b, c] : m_multinames) {
    out.u8(kind);
    // A new kind needs a case here: without one only its kind byte is written, and a reader
    // expecting operands loses its place.
    switch (kind) {
      case kMultinameQName:
      case kMultinameQNameA:
        out.u30(a);
        out.u30(b);
        break;  // namespace, name
      case kMultinameRTQName:
      case kMultinameRTQNameA:
        out.u30(a);
        break;  // name
      case kMultinameRTQNameL:
      case kMultinameRTQNameLA:
        break;
      // The name comes first here, whereas a QName starts with its namespace.
      case kMultinameMultiname:
      case kMultinameMultinameA:
        out.u30(a);
        out.u30(b);
        break;  // name, set
      case kMultinameMultinameL:
      case kMultinameMultinameLA:
        out.u30(a);
        break;  // set
      case kMultinameTypeName:
        out.u30(a);
        out.u30(kTypeNameParameterCount);
        // The parameter is itself a multiname index, 0 for a Vector of "*".
        out.u30(b);
        break;  // base, 1, parameter
    }
  }
}

}  // namespace abcdecl
