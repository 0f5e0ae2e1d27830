// The one writer of byte-code blocks for tests: the records of the block
// format appended in order with the format's own encodings
// (vm/abc/AbcFormat.h). Whole blocks (AbcBlockWriter.h), the pool and method
// blocks of AbcFixture.h and the trait records of the core's TraitsFixture.h
// are all written through it.
//
// Invariant: a record is written exactly as the format lays it out; here()
// is the offset of the next byte, so a test can point a pool's tables at
// what it wrote.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vm/abc/AbcFormat.h"

namespace velmora::test {

// The seven constant pools of a test block, entries from index 1.
struct TestPools {
  std::vector<int32_t> ints;
  std::vector<uint32_t> uints;
  std::vector<double> doubles;
  std::vector<std::string> strings;
  std::vector<std::pair<uint8_t, uint32_t>> namespaces;  // kind, URI string index
  std::vector<std::vector<uint32_t>> nsSets;
  std::vector<std::pair<uint8_t, std::vector<uint32_t>>> names;  // kind, u30 fields

  // Each adds one entry and gives its 1-based index.
  uint32_t integer(int32_t v) {
    ints.push_back(v);
    return uint32_t(ints.size());
  }
  uint32_t uinteger(uint32_t v) {
    uints.push_back(v);
    return uint32_t(uints.size());
  }
  uint32_t number(double v) {
    doubles.push_back(v);
    return uint32_t(doubles.size());
  }
  uint32_t string(const std::string& s) {
    strings.push_back(s);
    return uint32_t(strings.size());
  }
  uint32_t ns(uint8_t kind, uint32_t uri) {
    namespaces.push_back({kind, uri});
    return uint32_t(namespaces.size());
  }
  uint32_t nsSet(std::vector<uint32_t> members) {
    nsSets.push_back(std::move(members));
    return uint32_t(nsSets.size());
  }
  // A multiname: kind byte and its u30 fields.
  uint32_t name(uint8_t kind, std::vector<uint32_t> fields) {
    names.push_back({kind, std::move(fields)});
    return uint32_t(names.size());
  }
  uint32_t qname(uint32_t nsIndex, const std::string& local) {
    return name(kMultinameQName, {nsIndex, string(local)});
  }
};

struct TestBlockWriter {
  // Where pools() put the strings (their length prefixes) and the names.
  struct PoolPositions {
    std::vector<uint32_t> strings, names;
    uint32_t stringStart = 0, stringEnd = 0;
  };

  // A value index and its constant kind (an optional parameter's default).
  using Option = std::pair<uint32_t, uint8_t>;

  std::vector<uint8_t> bytes;

  uint32_t here() const { return uint32_t(bytes.size()); }
  void u8(uint32_t v) { bytes.push_back(uint8_t(v)); }
  void u30(uint32_t v) { writeU30(put(), v); }
  void d64(double v) { writeD64(put(), v); }
  // The little-endian version word (a full block's by default).
  void version(uint32_t word = kAbcVersion4616) {
    writeU16(put(), word & 0xFFFF);
    writeU16(put(), word >> 16);
  }
  // A string entry: the byte length, then the bytes.
  void text(const std::string& s) {
    u30(uint32_t(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  // A pool's count: its entries and the implicit entry 0. An empty pool
  // may also be counted 0 (the format allows both).
  void poolCount(size_t entries, bool emptyAsZero) {
    u30(entries || !emptyAsZero ? uint32_t(entries + 1) : 0);
  }
  void namespaceEntry(uint8_t kind, uint32_t uri) {
    u8(kind);
    u30(uri);
  }
  void namespaceSet(const std::vector<uint32_t>& members) { counted(members); }
  // A multiname: the kind byte and its u30 fields.
  void multiname(uint8_t kind, const std::vector<uint32_t>& fields) {
    u8(kind);
    for (uint32_t f : fields) u30(f);
  }
  // A method record; parameter names, when flagged, are all 0.
  void methodRecord(uint32_t returnType, const std::vector<uint32_t>& params, uint32_t name, uint8_t flags,
                    const std::vector<Option>& options) {
    u30(uint32_t(params.size()));
    u30(returnType);
    for (uint32_t p : params) u30(p);
    u30(name);
    u8(flags);
    if (flags & kMethodHasOptional) {
      u30(uint32_t(options.size()));
      for (auto [index, kind] : options) u30(index), u8(kind);
    }
    if (flags & kMethodHasParamNames) {
      for (size_t i = 0; i < params.size(); ++i) u30(0);
    }
  }
  // An instance record up to its traits list (written next).
  void instanceRecord(uint32_t name, uint32_t super, uint8_t flags, uint32_t protectedNs,
                      const std::vector<uint32_t>& interfaces, uint32_t iinit) {
    u30(name);
    u30(super);
    u8(flags);
    if (flags & kInstanceProtectedNs) u30(protectedNs);
    counted(interfaces);
    u30(iinit);
  }
  // A trait: name and kind byte, the kind's fields (slot and const: id,
  // type, value and, with a value, its kind; the others: id and method or
  // class index), then the metadata indexes when the kind byte says so.
  void trait(uint32_t name, uint8_t kindByte, uint32_t id, uint32_t typeOrIndex, uint32_t value = 0,
             uint8_t valueKind = 0, const std::vector<uint32_t>& metadata = {}) {
    u30(name);
    u8(kindByte);
    u30(id);
    u30(typeOrIndex);
    if (isSlotTraitKind(traitKindOf(kindByte))) {
      u30(value);
      if (value) u8(valueKind);
    }
    if (traitAttributesOf(kindByte) & kTraitMetadata) counted(metadata);
  }
  // The constant pools in the format's order.
  PoolPositions pools(const TestPools& p, bool emptyAsZero) {
    PoolPositions at;
    poolCount(p.ints.size(), emptyAsZero);
    for (int32_t v : p.ints) u30(uint32_t(v));
    poolCount(p.uints.size(), emptyAsZero);
    for (uint32_t v : p.uints) u30(v);
    poolCount(p.doubles.size(), emptyAsZero);
    for (double v : p.doubles) d64(v);
    poolCount(p.strings.size(), emptyAsZero);
    at.stringStart = here();
    for (const std::string& s : p.strings) {
      at.strings.push_back(here());
      text(s);
    }
    at.stringEnd = here();
    poolCount(p.namespaces.size(), emptyAsZero);
    for (auto [kind, uri] : p.namespaces) namespaceEntry(kind, uri);
    poolCount(p.nsSets.size(), emptyAsZero);
    for (const auto& set : p.nsSets) namespaceSet(set);
    poolCount(p.names.size(), emptyAsZero);
    for (const auto& [kind, fields] : p.names) {
      at.names.push_back(here());
      multiname(kind, fields);
    }
    return at;
  }
  void counted(const std::vector<uint32_t>& values) {
    u30(uint32_t(values.size()));
    for (uint32_t v : values) u30(v);
  }

 private:
  struct Put {
    std::vector<uint8_t>& bytes;
    void operator()(uint8_t b) const { bytes.push_back(b); }
  };
  Put put() { return {bytes}; }
};

}  // namespace velmora::test
