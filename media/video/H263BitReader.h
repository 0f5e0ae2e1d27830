// The Sorenson H.263 decoder's bit reader and its variable-length-code
// lookup. A lookup tree is a table of 256 entries per level, indexed by the
// next eight bits; an entry either decodes (value and the code's full
// length), continues in a child table with the following eight bits, or is
// an invalid code (length 0, no child). The five trees are built at compile
// time from the code lists of H263Tables.h, so they are read-only data that
// every decoder shares with nothing to count or free.
//
// Invariant: the reader's data is followed by at least kBitReaderPadding
// readable bytes, because the lookup window reads five bytes from the current
// byte; reads never move the position past the end of the data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "media/video/H263Tables.h"

namespace media::h263 {

// The reader's error codes.
inline constexpr int32_t kErrorNone = 0;
inline constexpr int32_t kErrorDataExhausted = 4;
inline constexpr int32_t kErrorInvalidCode = 12;

inline constexpr size_t kBitReaderPadding = 8;

struct VlcEntry {
  int16_t value = 0;
  uint8_t length = 0;  // of the whole code; 0 with no child: invalid
  uint8_t child = 0;   // node index, 0: none (the root is never a child)
};

template <size_t NodeCount>
struct H263VlcTree {
  std::array<std::array<VlcEntry, 256>, NodeCount> nodes{};
};

// One root plus one child per distinct first byte of the longer codes.
template <size_t N>
constexpr size_t vlcNodeCount(const H263Code (&codes)[N]) {
  bool seen[256] = {};
  size_t count = 1;
  for (const H263Code& code : codes) {
    if (code.length <= 8) continue;
    const uint32_t prefix = uint32_t(code.bits) >> (code.length - 8);
    if (!seen[prefix]) seen[prefix] = true, ++count;
  }
  return count;
}

template <size_t NodeCount, size_t N>
constexpr H263VlcTree<NodeCount> buildVlcTree(const H263Code (&codes)[N], int16_t first) {
  H263VlcTree<NodeCount> tree{};
  size_t used = 1;
  for (size_t i = 0; i < N; ++i) {
    const H263Code code = codes[i];
    if (code.length == 0 || code.length > 16) throw "code length out of range";
    size_t node = 0;
    uint32_t rest = code.length;
    uint32_t bits = code.bits;
    if (rest > 8) {
      const uint32_t prefix = bits >> (rest - 8);
      VlcEntry& link = tree.nodes[0][prefix];
      if (link.length != 0) throw "a code is the prefix of another";
      if (link.child == 0) link.child = uint8_t(used++);
      node = link.child;
      rest -= 8;
      bits &= (1u << rest) - 1;
    }
    const uint32_t start = bits << (8 - rest);
    for (uint32_t k = 0; k < (1u << (8 - rest)); ++k) {
      VlcEntry& entry = tree.nodes[node][start + k];
      if (entry.length != 0 || entry.child != 0) throw "two codes overlap";
      entry = {int16_t(first + int16_t(i)), uint8_t(code.length), 0};
    }
  }
  return tree;
}

#define PLUMO_H263_TREE(name)           \
  inline constexpr auto k##name##Tree = \
      buildVlcTree<vlcNodeCount(k##name##Codes)>(k##name##Codes, k##name##First);
PLUMO_H263_TREE(McbpcIntra)
PLUMO_H263_TREE(McbpcInter)
PLUMO_H263_TREE(Cbpy)
PLUMO_H263_TREE(Mvd)
PLUMO_H263_TREE(Tcoef)
#undef PLUMO_H263_TREE

class H263BitReader {
 public:
  // The data (not owned), followed by kBitReaderPadding readable bytes.
  void reset(const uint8_t* data, size_t bytes) {
    m_data = data;
    m_sizeBits = bytes * 8;
    m_position = 0;
    m_error = kErrorNone;
  }

  size_t bitsLeft() const { return m_sizeBits - m_position; }
  size_t position() const { return m_position; }
  bool failed() const { return m_error != kErrorNone; }
  // The recorded error, cleared by reading it.
  int32_t takeError() {
    const int32_t error = m_error;
    m_error = kErrorNone;
    return error;
  }

  // n bits (up to 32), most significant first; 0 and error 4 when fewer
  // remain, the position kept.
  uint32_t readBits(uint32_t n) {
    if (n == 0) return 0;
    if (n > bitsLeft()) {
      m_error = kErrorDataExhausted;
      return 0;
    }
    uint32_t value = 0;
    if (n > 24) {
      value = uint32_t(window() >> 8) << (n - 24);
      m_position += 24;
      n -= 24;
    }
    value |= window() >> (32 - n);
    m_position += n;
    return value;
  }

  // The next code of the tree; false with error 12 (invalid) or 4 (longer
  // than what remains, or invalid only through the bits past the end), the
  // position and out kept.
  template <size_t NodeCount>
  bool readVlc(const H263VlcTree<NodeCount>& tree, int32_t& out) {
    const uint32_t w = window();
    VlcEntry entry = tree.nodes[0][w >> 24];
    size_t looked = 8;
    if constexpr (NodeCount > 1) {
      if (entry.child != 0) entry = tree.nodes[entry.child][(w >> 16) & 0xFF], looked = 16;
    }
    if (entry.length == 0) {
      // An invalid code read partly from the padding is the data's end.
      m_error = looked > bitsLeft() ? kErrorDataExhausted : kErrorInvalidCode;
      return false;
    }
    if (entry.length > bitsLeft()) {
      m_error = kErrorDataExhausted;
      return false;
    }
    m_position += entry.length;
    out = entry.value;
    return true;
  }

 private:
  // 32 bits from the current position (the padding supplies what lies
  // past the data).
  uint32_t window() const {
    const uint8_t* p = m_data + (m_position >> 3);
    const uint32_t word = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    const uint32_t shift = m_position & 7;
    return shift ? word << shift | uint32_t(p[4]) >> (8 - shift) : word;
  }

  const uint8_t* m_data = nullptr;
  size_t m_sizeBits = 0;
  size_t m_position = 0;
  int32_t m_error = kErrorNone;
};

}  // namespace media::h263
