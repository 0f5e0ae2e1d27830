// The seven constant pools of a block, filled by interning, and the byte
// writer of the block format's encodings. Invariant: interning the same value
// twice gives the same index; index 0 of every pool is never handed out, so a
// 0 in the block always keeps its meaning of "none" or "any".
#pragma once

#include "DeclModel.h"
#include "vm/abc/AbcFormat.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace abcdecl {

// Appends the block's encodings (the run time's own writers, so both sides
// agree on every byte).
class ByteWriter {
  struct Put {
    std::vector<uint8_t>& bytes;
    void operator()(uint8_t b) const { bytes.push_back(b); }
  };
  Put put() { return {bytes}; }

 public:
  void u8(uint32_t v) { bytes.push_back(uint8_t(v)); }
  void u16(uint32_t v) { writeU16(put(), v); }
  void u30(uint32_t v) { writeU30(put(), v); }  // also the u32v form of the integer pools
  void d64(double v) { writeD64(put(), v); }
  void version() { writeVersionWord(put()); }
  void raw(std::string_view s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
  void append(const ByteWriter& o) { bytes.insert(bytes.end(), o.bytes.begin(), o.bytes.end()); }
  std::vector<uint8_t> bytes;
};

class ConstantPools {
 public:
  uint32_t intIndex(int32_t v);
  uint32_t uintIndex(uint32_t v);
  uint32_t doubleIndex(double v);
  uint32_t stringIndex(const std::string& s);
  uint32_t namespaceIndex(const NsValue& ns);
  uint32_t namespaceSetIndex(const std::vector<uint32_t>& members);
  uint32_t qname(const NsValue& ns, const std::string& name, bool attribute = false);
  uint32_t multiname(uint8_t kind, uint32_t nameOrNs, uint32_t second = 0, uint32_t third = 0);

  uint32_t stringCount() const { return uint32_t(m_strings.size() + 1); }
  uint32_t multinameCount() const { return uint32_t(m_multinames.size() + 1); }
  void write(ByteWriter& out) const;

 private:
  template <class T>
  static uint32_t intern(std::map<T, uint32_t>& index, std::vector<T>& list, const T& v) {
    auto it = index.find(v);
    if (it != index.end()) return it->second;
    list.push_back(v);
    uint32_t i = uint32_t(list.size());
    index.emplace(v, i);
    return i;
  }
  std::vector<int32_t> m_ints;
  std::map<int32_t, uint32_t> m_intIndex;
  std::vector<uint32_t> m_uints;
  std::map<uint32_t, uint32_t> m_uintIndex;
  std::vector<uint64_t> m_doubles;  // bit patterns, so NaN and -0 intern exactly
  std::map<uint64_t, uint32_t> m_doubleIndex;
  std::vector<std::string> m_strings;
  std::map<std::string, uint32_t> m_stringIndex;
  std::vector<std::pair<uint8_t, uint32_t>> m_namespaces;
  std::map<NsValue, uint32_t> m_namespaceIndex;
  std::vector<std::vector<uint32_t>> m_sets;
  std::map<std::vector<uint32_t>, uint32_t> m_setIndex;
  using MultinameKey = std::tuple<uint8_t, uint32_t, uint32_t, uint32_t>;
  std::vector<MultinameKey> m_multinames;
  std::map<MultinameKey, uint32_t> m_multinameIndex;
};

}  // namespace abcdecl
