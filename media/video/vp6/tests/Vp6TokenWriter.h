// Test support: writes blocks of coefficients (by scan position) as the
// decoder reads them, in both codings: boolean tokens through
// Vp6BoolEncoder and Huffman codes taken from the decoder's own trees. A
// block is written with the shortest tokens (a run up to the next value,
// an end of block after the last); the Huffman writer sets no zero-run
// counter (it writes run length 0 where a counter is read).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/Check.h"
#include "media/video/vp6/Vp6Coefficients.h"
#include "media/video/vp6/Vp6HuffmanTokens.h"
#include "media/video/vp6/tests/Vp6BoolEncoder.h"

namespace media::vp6::test {

// Both block writers walk the scan positions from 1 to 63 and share nextValue, which tells whether
// a value, a zero run or the end of the block comes next, and categoryOf, which splits a magnitude
// above 4 into a category and extra bits. Each step also leaves a codeType (0 after a zero) that
// chooses the probabilities or tree of the next token. The writer's choice at each position must
// therefore follow the reader's state exactly, or everything after it is misread.
inline int categoryOf(int magnitude) {
  int category = 5;
  while (kVp6Categories[size_t(category)].base > magnitude) --category;
  return category;
}

// The magnitude must be at least 1, as zeros are coded by the callers. For DC, p2 to p4 come from
// the neighbour context and probs from the plane; for AC all belong to one set.
inline void writeValue(Vp6BoolEncoder& e, uint8_t p2, uint8_t p3, uint8_t p4, const uint8_t* probs,
                       int magnitude) {
  if (magnitude == 1) return e.bit(p2, 0);
  e.bit(p2, 1);
  if (magnitude <= 4) {
    e.bit(p3, 0);
    e.bit(p4, magnitude == 2 ? 0 : 1);
    if (magnitude > 2) e.bit(probs[5], magnitude - 3);
    return;
  }
  e.bit(p3, 1);
  const int c = categoryOf(magnitude);
  // The category goes out as a small binary tree: category 3 writes 1 at probs[6], 0 at probs[8]
  // and 1 at probs[9].
  if (c < 2) {
    e.bit(probs[6], 0);
    e.bit(probs[7], c);
  } else {
    e.bit(probs[6], 1);
    e.bit(probs[8], c >= 4);
    e.bit(probs[c >= 4 ? 10 : 9], c & 1);
  }
  const Vp6Category& category = kVp6Categories[size_t(c)];
  const int extra = magnitude - category.base;
  for (int i = 0; i < category.extraBits; ++i) {
    e.bit(category.probabilities[i], extra >> (category.extraBits - 1 - i) & 1);
  }
}

// Takes runs of 1 to 62. Run 6 writes 1, 0, 0, 1 with r[0], r[4], r[5] and r[6].
inline void writeRun(Vp6BoolEncoder& e, const uint8_t* r, int run) {
  if (run <= 4) {
    e.bit(r[0], 0);
    e.bit(r[1], run >= 3);
    e.bit(r[run >= 3 ? 3 : 2], (run - 1) & 1);
    return;
  }
  e.bit(r[0], 1);
  if (run <= 8) {
    e.bit(r[4], 0);
    e.bit(r[5], run >= 7);
    e.bit(r[run >= 7 ? 7 : 6], (run - 1) & 1);
    return;
  }
  e.bit(r[4], 1);
  // Least significant bit first, unlike the extra bits of a value: run 12 leaves 3, written 1, 1,
  // 0, 0, 0, 0.
  for (int i = 0; i < 6; ++i) e.bit(r[8 + i], (run - 9) >> i & 1);
}

// Returns 64 when only zeros remain, which the block writers take as the end of the block.
inline int nextValue(const Vp6Coefficients& byScan, int from) {
  while (from < 64 && byScan[size_t(from)] == 0) ++from;
  return from;
}

// One block through the boolean coding; the flags are the left and above
// contexts' DC non-zero flags, updated as the decoder updates them.
inline void writeBoolBlock(Vp6BoolEncoder& e, const Vp6CoefficientModels& m, int pt, uint8_t& left,
                           uint8_t& above, const Vp6Coefficients& byScan) {
  // The sum of the two flags is the index, so they must be 0 or 1, and it is read before both are
  // overwritten below.
  const uint8_t* context = m.dcContextProbs[pt][left + above];
  int codeType = 0;
  const int dc = byScan[0];
  e.bit(context[0], dc != 0);
  left = above = dc != 0;
  if (dc != 0) {
    const int magnitude = dc < 0 ? -dc : dc;
    writeValue(e, context[2], context[3], context[4], m.dcProbs[pt], magnitude);
    e.bit(dc < 0);
    codeType = vp6CodeTypeAfter(magnitude);
  }
  int position = 1;
  while (position < 64) {
    const uint8_t* p = m.acProbs[pt][codeType][kVp6GroupOfPosition[size_t(position)]];
    const int next = nextValue(byScan, position);
    if (next == 64) {
      e.bit(p[0], 0);
      e.bit(p[1], 0);
      return;
    }
    if (next > position) {
      e.bit(p[0], 0);
      e.bit(p[1], 1);
      // The run's probabilities depend on where it starts, not on where it ends.
      writeRun(e, m.runProbs[position >= 6 ? 1 : 0], next - position);
      codeType = 0;
      position = next;
      continue;
    }
    // After a run a non-zero value is certain, so this bit is left out. Position 1 still needs it,
    // since codeType is also 0 there after a zero DC.
    if (position == 1 || codeType != 0) e.bit(p[0], 1);
    const int value = byScan[size_t(position)];
    const int magnitude = value < 0 ? -value : value;
    writeValue(e, p[2], p[3], p[4], p, magnitude);
    e.bit(value < 0);
    codeType = vp6CodeTypeAfter(magnitude);
    ++position;
  }
}

// Most significant bit first, as Vp6HuffmanReader reads.
class HuffmanBitWriter {
 public:
  void bit(int value) {
    // A byte starts as zero, so an unfinished last byte is padded with zero bits.
    if (count_ % 8 == 0) bytes_.push_back(0);
    if (value) bytes_.back() |= uint8_t(0x80 >> (count_ % 8));
    ++count_;
  }
  void literal(int bits, uint32_t value) {
    for (int i = bits - 1; i >= 0; --i) bit(int(value >> i & 1));
  }
  // The code of a symbol in a tree, found by walking it.
  void symbol(const Vp6HuffmanTree& tree, int symbol) {
    std::vector<int> path;
    // The walk that fills path runs inside the check, which fails if the tree lacks the symbol.
    PLUMO_CHECK(find(tree, tree.root, symbol, path));
    for (int b : path) bit(b);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  // Depth-first search: path holds the branches to the symbol on success and is back to its former
  // length on failure.
  static bool find(const Vp6HuffmanTree& tree, uint8_t node, int symbol, std::vector<int>& path) {
    for (int b = 0; b < 2; ++b) {
      const uint8_t child = tree.children[node][size_t(b)];
      path.push_back(b);
      if ((child & Vp6HuffmanTree::kLeaf) ? (child & 0x7f) == symbol : find(tree, child, symbol, path))
        return true;
      path.pop_back();
    }
    return false;
  }
  std::vector<uint8_t> bytes_;
  size_t count_ = 0;
};

inline void writeHuffmanValue(HuffmanBitWriter& w, const Vp6HuffmanTree& tree, int value) {
  const int magnitude = value < 0 ? -value : value;
  if (magnitude <= 4) {
    w.symbol(tree, magnitude);
  } else {
    const int c = categoryOf(magnitude);
    // Symbols 1 to 4 are the magnitudes themselves, 5 to 10 the categories; 0 starts a zero run
    // and 11 ends the block.
    w.symbol(tree, 5 + c);
    w.literal(kVp6Categories[size_t(c)].extraBits, uint32_t(magnitude - kVp6Categories[size_t(c)].base));
  }
  w.bit(value < 0);
}

inline void writeHuffmanBlock(HuffmanBitWriter& w, const Vp6HuffmanCoder& coder, int pt,
                              const Vp6Coefficients& byScan) {
  int codeType = 0;
  if (byScan[0] == 0) {
    w.symbol(coder.dcTree(pt), 0);
    w.literal(2, 0);
  } else {
    writeHuffmanValue(w, coder.dcTree(pt), byScan[0]);
    codeType = vp6CodeTypeAfter(byScan[0] < 0 ? -byScan[0] : byScan[0]);
  }
  int position = 1;
  while (position < 64) {
    // Position groups above 3 share the last tree, while the boolean coding uses the group
    // uncapped.
    const Vp6HuffmanTree& tree =
        coder.acTree(pt, codeType, std::min<int>(kVp6GroupOfPosition[size_t(position)], 3));
    const int next = nextValue(byScan, position);
    if (next == 64) {
      w.symbol(tree, 11);
      // Only an end of block at position 1 is followed by this field; elsewhere the two bits would
      // shift all that follows.
      if (position == 1) w.literal(2, 0);
      return;
    }
    if (next > position) {
      w.symbol(tree, 0);
      const int run = next - position;
      // Runs 1 to 8 become symbols 0 to 7; run 12 becomes symbol 8 and then 3 in six bits, most
      // significant first.
      const int runSymbol = std::min(run - 1, 8);
      w.symbol(coder.runTree(position >= 6 ? 1 : 0), runSymbol);
      if (runSymbol == 8) w.literal(6, uint32_t(run - 9));
      codeType = 0;
      position = next;
      continue;
    }
    writeHuffmanValue(w, tree, byScan[size_t(position)]);
    const int value = byScan[size_t(position)];
    codeType = vp6CodeTypeAfter(value < 0 ? -value : value);
    ++position;
  }
}

}  // namespace media::vp6::test
