// The Huffman coding of VP6 coefficient tokens: decoding trees built from
// the same probabilities as the boolean coding, a most-significant-first
// bit reader over the coefficient partition, and the zero-run counters that
// let one code stand for the DCs (or first ACs) of several blocks.
//
// Invariants: a tree holds symbols - 1 internal nodes, every child either
// one of them or a leaf, so a read takes at most that many bits and never
// leaves the tree; bits past the partition's end read as 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/video/vp6/Vp6Coefficients.h"

namespace media::vp6 {

class Vp6HuffmanReader {
 public:
  Vp6HuffmanReader() = default;
  explicit Vp6HuffmanReader(std::span<const uint8_t> data) : data_(data) {}

  int bit() {
    const size_t byte = bitPosition_ >> 3;
    const int value = byte < data_.size() ? data_[byte] >> (7 - (bitPosition_ & 7)) & 1 : 0;
    ++bitPosition_;
    return value;
  }
  uint32_t literal(int bits) {
    uint32_t value = 0;
    for (int i = 0; i < bits; ++i) value = value << 1 | uint32_t(bit());
    return value;
  }
  size_t bitPosition() const { return bitPosition_; }

 private:
  std::span<const uint8_t> data_;
  size_t bitPosition_ = 0;
};

inline constexpr int kVp6TokenSymbols = 12;  // 0 zero (run), 1..4, categories 5..10, 11 end of block
inline constexpr int kVp6RunSymbols = 9;     // runs 1..8, then 9 and more

struct Vp6HuffmanTree {
  static constexpr uint8_t kLeaf = 0x80;
  // children[node][branch]: an internal node's index, or kLeaf | symbol.
  std::array<std::array<uint8_t, 2>, kVp6TokenSymbols - 1> children{};
  uint8_t root = 0;
  uint8_t nodes = 0;

  int read(Vp6HuffmanReader& reader) const;
};

// The tree of a token (12 symbols) or run (9 symbols) probability set: leaf
// weights are the products of the branch probabilities on their paths, the
// two lightest nodes are merged until one is left (leaves of equal weight
// are taken higher symbol first, a merged node goes before nodes of equal
// weight; the first taken is the 0 branch).
Vp6HuffmanTree buildVp6TokenTree(const uint8_t* probabilities);
Vp6HuffmanTree buildVp6RunTree(const uint8_t* probabilities);

// The zero-run counters' run length: 0..73.
int readVp6HuffmanRunLength(Vp6HuffmanReader& reader);

class Vp6HuffmanCoder {
 public:
  // Rebuilds every tree from the models and clears the counters.
  void rebuild(const Vp6CoefficientModels& models);

  // Decodes one block into coefficients (zigzag order, zero on entry);
  // answers its transform selector.
  int decodeBlock(Vp6HuffmanReader& reader, const Vp6CoefficientModels& models, int planeType,
                  Vp6Coefficients& coefficients);

  const Vp6HuffmanTree& dcTree(int planeType) const { return dc_[planeType & 1]; }
  const Vp6HuffmanTree& acTree(int planeType, int codeType, int group) const {
    return ac_[planeType & 1][size_t(codeType) % 3][size_t(group) & 3];
  }
  const Vp6HuffmanTree& runTree(int group) const { return run_[group & 1]; }

 private:
  std::array<Vp6HuffmanTree, 2> dc_{};
  std::array<Vp6HuffmanTree, 2> run_{};
  std::array<std::array<std::array<Vp6HuffmanTree, 4>, 3>, 2> ac_{};
  // [plane type]: the DC's and the first AC position's.
  std::array<int, 2> dcZeroRun_{};
  std::array<int, 2> acZeroRun_{};
};

}  // namespace media::vp6
