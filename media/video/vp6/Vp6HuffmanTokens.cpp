// Huffman trees by the merge rule over the token and run tree shapes, and
// the Huffman-coded block. The shapes are those of the boolean coding (see
// Vp6Coefficients.cpp); node k of a shape uses probability k.
#include "media/video/vp6/Vp6HuffmanTokens.h"

#include <algorithm>
#include <vector>

namespace media::vp6 {

namespace {

// A shape's child: >= 0 a node, < 0 the leaf of symbol -1 - child.
struct ShapeNode {
  int8_t child[2];
};
// The offset of one keeps symbol 0 apart from node 0: leaf(0) is -1 and leaf(11) is -12.
constexpr int8_t leaf(int symbol) { return int8_t(-1 - symbol); }

constexpr ShapeNode kTokenShape[kVp6TokenSymbols - 1] = {{{1, 2}},
                                                         {{leaf(11), leaf(0)}},
                                                         {{leaf(1), 3}},
                                                         {{4, 6}},
                                                         {{leaf(2), 5}},
                                                         {{leaf(3), leaf(4)}},
                                                         {{7, 8}},
                                                         {{leaf(5), leaf(6)}},
                                                         {{9, 10}},
                                                         {{leaf(7), leaf(8)}},
                                                         {{leaf(9), leaf(10)}}};
constexpr ShapeNode kRunShape[kVp6RunSymbols - 1] = {
    {{1, 4}},       {{2, 3}}, {{leaf(0), leaf(1)}}, {{leaf(2), leaf(3)}},
    {{5, leaf(8)}}, {{6, 7}}, {{leaf(4), leaf(5)}}, {{leaf(6), leaf(7)}}};

// Walks the shape from node and splits weight between the two branches at each step, so a leaf
// ends with the scaled product of the probabilities on its path. weights is indexed by symbol, not
// by the order of the walk.
void leafWeights(const ShapeNode* shape, const uint8_t* probabilities, int node, uint32_t weight,
                 uint32_t* weights) {
  const uint32_t p = probabilities[node];
  // Both shares are truncated: weight 256 with p = 128 gives 128 and 127, so the leaves need not
  // add up to 256. The tree depends on these exact integers.
  const uint32_t branch[2] = {(weight * p) >> 8, (weight * (255 - p)) >> 8};
  for (int b = 0; b < 2; ++b) {
    const int child = shape[node].child[b];
    if (child < 0) {
      // Only leaves are raised to 1. An inner branch may drop to 0, and then every leaf below it
      // weighs 1.
      weights[-1 - child] = std::max<uint32_t>(branch[b], 1);
    } else {
      leafWeights(shape, probabilities, child, branch[b], weights);
    }
  }
}

Vp6HuffmanTree buildTree(const ShapeNode* shape, int symbols, const uint8_t* probabilities) {
  // Sized for the larger token alphabet, so the nine run symbols fit as well.
  uint32_t weights[kVp6TokenSymbols] = {};
  leafWeights(shape, probabilities, 0, 256, weights);
  struct Item {
    uint32_t weight;
    uint8_t ref;
  };
  std::vector<Item> items;
  for (int s = 0; s < symbols; ++s) items.push_back({weights[s], uint8_t(Vp6HuffmanTree::kLeaf | s)});
  // Lightest first; of equal weights the higher symbol first.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.weight != b.weight ? a.weight < b.weight : (a.ref & 0x7f) > (b.ref & 0x7f);
  });
  Vp6HuffmanTree tree;
  // Each round replaces two items by one, so n symbols make n - 1 nodes. The list stays sorted,
  // which keeps the two lightest at the front.
  while (items.size() > 1) {
    const Item first = items[0];
    const Item second = items[1];
    items.erase(items.begin(), items.begin() + 2);
    const uint8_t node = tree.nodes++;
    tree.children[node] = {first.ref, second.ref};
    const Item merged{first.weight + second.weight, node};
    // Searching for >= puts the merged node ahead of its equals: weights 1, 1, 2 become the merged
    // 2, then the leaf 2.
    const auto at =
        std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.weight >= merged.weight; });
    items.insert(at, merged);
  }
  // Nodes are numbered as they are merged, so the last one made is the root and children have
  // lower numbers than their parent.
  tree.root = uint8_t(tree.nodes - 1);
  return tree;
}

// Symbols 0..4 are their own value; 5..10 add extra bits to a category base. End of block must be
// filtered out by the caller, as it has no category.
int categoryValue(Vp6HuffmanReader& reader, int symbol) {
  if (symbol <= 4) return symbol;
  const Vp6Category& c = kVp6Categories[size_t(symbol - 5)];
  return c.base + int(reader.literal(c.extraBits));
}

}  // namespace

int Vp6HuffmanTree::read(Vp6HuffmanReader& reader) const {
  uint8_t node = root;
  // The step limit and the index clamp below bound the walk for any tree contents. A default tree
  // has no nodes, so it reads no bits and answers 0.
  for (int step = 0; step < nodes; ++step) {
    const uint8_t next = children[node][size_t(reader.bit())];
    if (next & kLeaf) return next & 0x7f;
    node = std::min<uint8_t>(next, uint8_t(kVp6TokenSymbols - 2));
  }
  return 0;
}

Vp6HuffmanTree buildVp6TokenTree(const uint8_t* probabilities) {
  return buildTree(kTokenShape, kVp6TokenSymbols, probabilities);
}

Vp6HuffmanTree buildVp6RunTree(const uint8_t* probabilities) {
  return buildTree(kRunShape, kVp6RunSymbols, probabilities);
}

int readVp6HuffmanRunLength(Vp6HuffmanReader& reader) {
  // The prefix selects the range: 0 and 1 stand for themselves, 2 leads to 2..5, 3 to 6..9 or
  // 10..73. The bits 11 1 000101 give 10 + 5 = 15.
  const int v = int(reader.literal(2));
  if (v == 2) return 2 + int(reader.literal(2));
  if (v == 3) return reader.bit() ? 10 + int(reader.literal(6)) : 6 + int(reader.literal(2));
  return v;
}

void Vp6HuffmanCoder::rebuild(const Vp6CoefficientModels& models) {
  for (int pt = 0; pt < kVp6PlaneTypes; ++pt) {
    dc_[size_t(pt)] = buildVp6TokenTree(models.dcProbs[pt]);
    run_[size_t(pt)] = buildVp6RunTree(models.runProbs[pt]);
    for (int ct = 0; ct < kVp6CodeTypes; ++ct) {
      for (int group = 0; group < 4; ++group) {
        ac_[size_t(pt)][size_t(ct)][size_t(group)] = buildVp6TokenTree(models.acProbs[pt][ct][group]);
      }
    }
  }
  // A count left over from the earlier trees would make decodeBlock skip tokens that are present
  // in the new data.
  dcZeroRun_ = {};
  acZeroRun_ = {};
}

int Vp6HuffmanCoder::decodeBlock(Vp6HuffmanReader& reader, const Vp6CoefficientModels& models, int planeType,
                                 Vp6Coefficients& coefficients) {
  const size_t pt = size_t(planeType & 1);
  // A DC of end of block (symbol 11) defines no code type: 0 is taken.
  int codeType = 0;
  // A block inside a run reads no DC token: its DC keeps the zero it had on entry, and the AC part
  // starts with code type 0.
  if (dcZeroRun_[pt] > 0) {
    --dcZeroRun_[pt];
  } else {
    const int symbol = dc_[pt].read(reader);
    if (symbol == 0) {
      // The length counts the blocks after this one, so a length of 3 covers four blocks in all.
      dcZeroRun_[pt] = readVp6HuffmanRunLength(reader);
    } else if (symbol < 11) {
      const int magnitude = categoryValue(reader, symbol);
      codeType = vp6CodeTypeAfter(magnitude);
      coefficients[0] = int16_t(reader.bit() ? -magnitude : magnitude);
    }
  }
  // A pending run means this block has no AC tokens at all. It is tested after the DC, which is
  // coded independently.
  if (acZeroRun_[pt] > 0) {
    --acZeroRun_[pt];
    return models.selectors[0];
  }
  int position = 1;
  while (position < 64) {
    const int group = std::min<int>(kVp6GroupOfPosition[size_t(position)], 3);
    const int symbol = ac_[pt][size_t(codeType)][size_t(group)].read(reader);
    if (symbol == 11) {
      // Only a block that ends before its first AC token carries a run length; reading one at a
      // later end would lose step with the stream.
      if (position == 1) acZeroRun_[pt] = readVp6HuffmanRunLength(reader);
      break;
    }
    if (symbol == 0) {
      // The run tree is chosen by the position where the run starts, not by plane type as the
      // other trees are.
      const int runSymbol = run_[position >= 6 ? 1 : 0].read(reader);
      // Symbol 0 skips one position. Symbol 8 adds six bits, so an extra value of 2 skips 1 + 8 +
      // 2 = 11. The position may pass 64, which ends the loop.
      position += 1 + runSymbol + (runSymbol >= 8 ? int(reader.literal(6)) : 0);
      codeType = 0;
      continue;
    }
    const int magnitude = categoryValue(reader, symbol);
    codeType = vp6CodeTypeAfter(magnitude);
    coefficients[models.scan[position]] = int16_t(reader.bit() ? -magnitude : magnitude);
    ++position;
  }
  // position is one past the last one covered, and the clamp handles a run that overshot the
  // block. An immediate end gives entry 0, as the AC run path does.
  return models.selectors[std::min(position, 64) - 1];
}

}  // namespace media::vp6
