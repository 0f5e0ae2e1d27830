// Interning and serialisation of the constant pools, in the block's order:
// integers, unsigned integers, doubles, strings, namespaces, namespace sets,
// multinames; each a count (entries plus the implicit entry 0) and the entries.
#include "ConstantPools.h"

#include <bit>

namespace abcdecl {

uint32_t ConstantPools::intIndex(int32_t v) { return intern(intIndex_, ints_, v); }
uint32_t ConstantPools::uintIndex(uint32_t v) { return intern(uintIndex_, uints_, v); }
uint32_t ConstantPools::doubleIndex(double v) {
  return intern(doubleIndex_, doubles_, std::bit_cast<uint64_t>(v));
}
uint32_t ConstantPools::stringIndex(const std::string& s) { return intern(stringIndex_, strings_, s); }

uint32_t ConstantPools::namespaceIndex(const NsValue& ns) {
  auto it = namespaceIndex_.find(ns);
  if (it != namespaceIndex_.end()) return it->second;
  uint32_t name = stringIndex(ns.uri);
  namespaces_.emplace_back(ns.kind, name);
  uint32_t i = uint32_t(namespaces_.size());
  namespaceIndex_.emplace(ns, i);
  return i;
}

uint32_t ConstantPools::namespaceSetIndex(const std::vector<uint32_t>& members) {
  return intern(setIndex_, sets_, members);
}

uint32_t ConstantPools::qname(const NsValue& ns, const std::string& name, bool attribute) {
  uint32_t nsIndex = namespaceIndex(ns);
  uint32_t nameIndex = stringIndex(name);
  return multiname(attribute ? kMultinameQNameA : kMultinameQName, nsIndex, nameIndex);
}

uint32_t ConstantPools::multiname(uint8_t kind, uint32_t a, uint32_t b, uint32_t c) {
  return intern(multinameIndex_, multinames_, MultinameKey{kind, a, b, c});
}

void ConstantPools::write(ByteWriter& out) const {
  auto count = [&](size_t n) { out.u30(n ? uint32_t(n + 1) : 0); };
  count(ints_.size());
  for (int32_t v : ints_) out.u30(uint32_t(v));
  count(uints_.size());
  for (uint32_t v : uints_) out.u30(v);
  count(doubles_.size());
  for (uint64_t v : doubles_) out.d64(std::bit_cast<double>(v));
  count(strings_.size());
  for (const std::string& s : strings_) {
    out.u30(uint32_t(s.size()));
    out.raw(s);
  }
  count(namespaces_.size());
  for (auto& [kind, name] : namespaces_) {
    out.u8(kind);
    out.u30(name);
  }
  count(sets_.size());
  for (const auto& set : sets_) {
    out.u30(uint32_t(set.size()));
    for (uint32_t ns : set) out.u30(ns);
  }
  count(multinames_.size());
  for (const auto& [kind, a, b, c] : multinames_) {
    out.u8(kind);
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
        out.u30(b);
        break;  // base, 1, parameter
    }
  }
}

}  // namespace abcdecl
