// Macroblock type models, candidate vectors, type and vector decoding.
#include "media/video/vp6/Vp6MacroblockModes.h"

#include <algorithm>
#include <cstring>

#include "base/Check.h"

namespace media::vp6 {

namespace {

// Indexed by type. Four-vector macroblocks (7) count as using the previous frame, so their
// recorded vector can serve as a candidate.
constexpr uint8_t kTypeReference[kVp6MacroblockTypes] = {1, 0, 1, 1, 1, 2, 2, 1, 2, 2};

// By candidate context, then type. The first number of a pair weighs repeating that type, the
// second weighs changing to it from another; see computeTypeProbabilities.
constexpr Vp6TypeStatistics kDefaultStatistics[kVp6TypeContexts] = {
    {{{69, 42}, {1, 2}, {1, 7}, {44, 42}, {6, 22}, {1, 3}, {0, 2}, {1, 5}, {0, 1}, {0, 0}}},
    {{{229, 8}, {1, 1}, {0, 8}, {0, 0}, {0, 0}, {1, 2}, {0, 1}, {0, 0}, {1, 1}, {0, 0}}},
    {{{122, 35}, {1, 1}, {1, 6}, {46, 34}, {0, 0}, {1, 2}, {0, 1}, {0, 1}, {1, 1}, {0, 0}}}};

// Horizontal then vertical, each in member order: long form, sign, seven short-form and eight
// long-form probabilities.
constexpr Vp6VectorModel kDefaultVectors[2] = {
    {162, 128, {225, 146, 172, 147, 214, 39, 156}, {247, 210, 135, 68, 138, 220, 239, 246}},
    {164, 128, {204, 170, 119, 235, 140, 230, 228}, {244, 184, 201, 44, 173, 221, 239, 253}}};

// (row, column) offsets of the candidate search, in order.
constexpr int8_t kCandidatePositions[12][2] = {{-1, 0},  {0, -1},  {-1, -1}, {-1, 1}, {-2, 0},  {0, -2},
                                               {-1, -2}, {-2, -1}, {-2, 1},  {-1, 2}, {-2, -2}, {-2, 2}};

// Candidate offsets reach two macroblocks at most, so a search from any picture position stays
// inside the border.
constexpr int kBorder = 3;

// Answers a multiple of 4, or 0 after a single bit when the count is unchanged. The sign comes
// before the magnitude.
int readStatisticDelta(VP6BoolDecoder& d) {
  if (!d.bit(205)) return 0;
  const bool negative = d.bit() != 0;
  int magnitude;
  if (d.bit(171)) {
    if (d.bit(199)) {
      // Reaches 127 * 4 = 508, more than a count can hold; the caller clamps the sum.
      magnitude = int(d.literal(7)) * 4;
    } else if (d.bit(140)) {
      magnitude = 12;
    } else if (d.bit(125)) {
      magnitude = 16;
    } else if (d.bit(104)) {
      magnitude = 20;
    } else {
      magnitude = 24;
    }
  } else {
    magnitude = d.bit(83) ? 4 : 8;
  }
  return negative ? -magnitude : magnitude;
}

// The short form is a tree for magnitudes 0..7; the long form holds 8..255 as separate bits.
int readComponent(VP6BoolDecoder& d, const Vp6VectorModel& m) {
  int magnitude = 0;
  if (d.bit(m.longForm)) {
    static constexpr int kBitOrder[7] = {0, 1, 2, 7, 6, 5, 4};
    // Bit 3 is left out here because whether it is coded depends on the four high bits, which must
    // be known first.
    for (int bit : kBitOrder) magnitude |= d.bit(m.longBits[bit]) << bit;
    if (magnitude & 0xf0) {
      magnitude |= d.bit(m.longBits[3]) << 3;
    } else {
      // With no high bit set the value must be at least 8, or the short form would have been used,
      // so bit 3 is implied. Bits 0 and 2 alone give 5 + 8 = 13.
      magnitude |= 8;
    }
  } else if (d.bit(m.shortForm[0])) {
    magnitude = d.bit(m.shortForm[4]) ? 6 + d.bit(m.shortForm[6]) : 4 + d.bit(m.shortForm[5]);
  } else {
    magnitude = d.bit(m.shortForm[1]) ? 2 + d.bit(m.shortForm[3]) : d.bit(m.shortForm[2]);
  }
  // Only a non-zero magnitude carries a sign.
  if (magnitude != 0 && d.bit(m.sign)) magnitude = -magnitude;
  return magnitude;
}

Vp6MotionVector add(Vp6MotionVector a, Vp6MotionVector b) { return {int16_t(a.x + b.x), int16_t(a.y + b.y)}; }

// A difference vector's base: the nearest candidate only when it was
// found directly above or to the left.
Vp6MotionVector differenceBase(const Vp6Candidates& c) {
  // Indices 0 and 1 are the first two entries of kCandidatePositions, so reordering that table
  // changes this test. With no candidate the index is -1 and the base is zero.
  return c.nearestIndex == 0 || c.nearestIndex == 1 ? c.nearest : Vp6MotionVector{};
}

// Called only when the type changes. The leaves under p[0] = 0 are types 0, 2, 3 and 4, the others
// 1 and 5..9. The index used at each branch must match the order of pairs in
// computeTypeProbabilities.
int readType(VP6BoolDecoder& d, const uint8_t* p) {
  // p[0..8] are the tree's p1..p9.
  if (d.bit(p[0])) {
    if (d.bit(p[2])) return d.bit(p[6]) ? 8 + d.bit(p[8]) : 5 + d.bit(p[7]);
    return d.bit(p[5]) ? 7 : 1;
  }
  return d.bit(p[1]) ? 3 + d.bit(p[4]) : 2 * d.bit(p[3]);
}

}  // namespace

uint8_t vp6ReferenceOfType(int type) { return kTypeReference[std::clamp(type, 0, kVp6MacroblockTypes - 1)]; }

// Restores only the statistics and vector models. The type probabilities stay as they were until
// updateForInterFrame derives them again.
void Vp6ModeModels::resetForKeyFrame() {
  std::copy(std::begin(kDefaultStatistics), std::end(kDefaultStatistics), statistics.begin());
  vectors[0] = kDefaultVectors[0];
  vectors[1] = kDefaultVectors[1];
}

// The statistics persist between inter frames, so deltas build on earlier ones. A preset is loaded
// before the deltas, which then adjust the preset's counts.
void Vp6ModeModels::updateForInterFrame(VP6BoolDecoder& d, const Vp6FormatTables& tables) {
  for (int c = 0; c < kVp6TypeContexts; ++c) {
    Vp6TypeStatistics& counts = statistics[size_t(c)];
    if (d.bit(174)) {
      const size_t set = d.literal(4) & 15;
      counts = tables.presets[size_t(c)][set];
    }
    if (d.bit(254)) {
      for (auto& pair : counts) {
        // Clamped before narrowing, so 250 + 24 becomes 255 rather than wrapping to 18.
        for (uint8_t& count : pair) count = uint8_t(std::clamp(count + readStatisticDelta(d), 0, 255));
      }
    }
  }
  // Runs even when no count was sent, since a key frame may have reset the statistics since the
  // last call.
  computeTypeProbabilities();
  readVp6VectorModelUpdates(d, vectors);
}

// A probability without an update keeps its value. The three passes cannot be merged into one loop
// per component, because the stream interleaves the components by group.
void readVp6VectorModelUpdates(VP6BoolDecoder& d, Vp6VectorModel vectors[2]) {
  for (int component = 0; component < 2; ++component) {
    Vp6VectorModel& m = vectors[component];
    const uint8_t* u = kVp6VectorUpdateProbs[component];
    if (d.bit(u[0])) m.longForm = d.prob7();
    if (d.bit(u[1])) m.sign = d.prob7();
  }
  for (int component = 0; component < 2; ++component) {
    Vp6VectorModel& m = vectors[component];
    const uint8_t* u = kVp6VectorUpdateProbs[component];
    for (int i = 0; i < 7; ++i)
      if (d.bit(u[2 + i])) m.shortForm[i] = d.prob7();
  }
  for (int component = 0; component < 2; ++component) {
    Vp6VectorModel& m = vectors[component];
    const uint8_t* u = kVp6VectorUpdateProbs[component];
    for (int i = 0; i < 8; ++i)
      if (d.bit(u[9 + i])) m.longBits[i] = d.prob7();
  }
}

void Vp6ModeModels::computeTypeProbabilities() {
  for (int c = 0; c < kVp6TypeContexts; ++c) {
    const Vp6TypeStatistics& counts = statistics[size_t(c)];
    for (int t = 0; t < kVp6MacroblockTypes; ++t) {
      uint32_t P[kVp6MacroblockTypes];
      // A repeated type is signalled by its own bit before the tree is read, so it gets no weight
      // here.
      for (int k = 0; k < kVp6MacroblockTypes; ++k) P[k] = k == t ? 0 : 100u * counts[size_t(k)][1];
      const uint32_t s0 = counts[size_t(t)][0];
      // The chance of a 0 bit, meaning the type changes. Counts {69, 42} give 255 - 17595 / 112 =
      // 98. The added 1 prevents division by zero, and the result stays within 1..255.
      sameTypeProbs[c][t] = uint8_t(255 - (255 * s0) / (s0 + counts[size_t(t)][1] + 1));
      const uint32_t P02 = P[0] + P[2], P34 = P[3] + P[4], P17 = P[1] + P[7], P56 = P[5] + P[6];
      const uint32_t P89 = P[8] + P[9], P0234 = P02 + P34, P5689 = P56 + P89, P156789 = P17 + P5689;
      // Each pair is the weight of a node's 0 branch and the weight of the whole node, in the
      // order readType indexes them.
      const uint32_t pairs[9][2] = {{P0234, P0234 + P156789},
                                    {P02, P0234},
                                    {P17, P156789},
                                    {P[0], P02},
                                    {P[3], P34},
                                    {P[1], P17},
                                    {P56, P5689},
                                    {P[5], P56},
                                    {P[8], P89}};
      // The numerator never exceeds the total, so the result is 1..255 even for an empty node.
      // With weights 200 and 500 for types 1 and 7, p[5] is 1 + 51000 / 701 = 73.
      for (int i = 0; i < 9; ++i) treeProbs[c][t][i] = uint8_t(1 + 255 * pairs[i][0] / (1 + pairs[i][1]));
    }
  }
}

void Vp6MacroblockGrid::resize(int mbColumns, int mbRows) {
  columns_ = std::max(mbColumns, 0);
  rows_ = std::max(mbRows, 0);
  // Every cell is reset, so vectors recorded before a resize are lost.
  cells_.assign(size_t(columns_ + 2 * kBorder) * size_t(rows_ + 2 * kBorder), Vp6MacroblockInfo{});
}

void Vp6MacroblockGrid::markAllIntra() { std::fill(cells_.begin(), cells_.end(), Vp6MacroblockInfo{}); }

Vp6MacroblockInfo& Vp6MacroblockGrid::at(int row, int column) {
  return const_cast<Vp6MacroblockInfo&>(static_cast<const Vp6MacroblockGrid&>(*this).at(row, column));
}

const Vp6MacroblockInfo& Vp6MacroblockGrid::at(int row, int column) const {
  PLUMO_DCHECK(row >= -kBorder && row < rows_ + kBorder && column >= -kBorder && column < columns_ + kBorder);
  // The clamp keeps the index inside cells_, and adding the border moves -3 to 0. With ten columns
  // a row is 16 cells wide, so picture position (0, 0) is cell 3 * 16 + 3 = 51.
  const int r = std::clamp(row, -kBorder, rows_ + kBorder - 1) + kBorder;
  const int c = std::clamp(column, -kBorder, columns_ + kBorder - 1) + kBorder;
  return cells_[size_t(r) * size_t(columns_ + 2 * kBorder) + size_t(c)];
}

// Looks only at macroblocks above, or to the left in the same row, which a raster-order walk has
// already recorded.
Vp6Candidates findVp6Candidates(const Vp6MacroblockGrid& grid, int row, int column, uint8_t reference) {
  Vp6Candidates result;
  for (int i = 0; i < 12; ++i) {
    const Vp6MacroblockInfo& m = grid.at(row + kCandidatePositions[i][0], column + kCandidatePositions[i][1]);
    // Intra macroblocks have reference 0 and so never match 1 or 2. Zero vectors are passed over
    // too, as types without a vector already express them.
    if (vp6ReferenceOfType(m.type) != reference || m.vector.isZero()) continue;
    if (result.nearestIndex < 0) {
      result.nearest = m.vector;
      result.nearestIndex = i;
      result.context = 2;
    } else if (!(m.vector == result.nearest)) {
      result.near = m.vector;
      result.context = 0;
      break;
    }
  }
  return result;
}

Vp6MotionVector decodeVp6VectorDifference(VP6BoolDecoder& d, const Vp6VectorModel models[2]) {
  const int x = readComponent(d, models[0]);
  const int y = readComponent(d, models[1]);
  return {int16_t(x), int16_t(y)};
}

Vp6MotionVector vp6ChromaVector(const Vp6MotionVector luma[4]) {
  // Rounds halves away from zero, the same for both signs: 6 gives 8 >> 2 = 2 and -6 gives -5 >> 2
  // = -2. Adding 2 to a negative sum would give -1 there.
  auto average = [](int sum) { return sum >= 0 ? (sum + 2) >> 2 : (sum + 1) >> 2; };
  return {int16_t(average(luma[0].x + luma[1].x + luma[2].x + luma[3].x)),
          int16_t(average(luma[0].y + luma[1].y + luma[2].y + luma[3].y))};
}

// All terms are quarter samples, so a macroblock is 64 wide. With one row, a 16-sample block at y
// = 0 may move from -184 to 183, since 183 + 64 equals the limit of 247.
bool vp6VectorWithinLimits(int x, int y, int size, Vp6MotionVector vector, int mbColumns, int mbRows) {
  const int top = y + vector.y;
  const int left = x + vector.x;
  return top >= -184 && top + 4 * size <= 64 * mbRows + 183 && left >= -376 &&
         left + 4 * size <= 64 * mbColumns + 375;
}

Vp6MacroblockModes Vp6ModeDecoder::decode(VP6BoolDecoder& d, const Vp6ModeModels& models,
                                          Vp6MacroblockGrid& grid, int row, int column) {
  // Needed for every type, golden ones included, because the context that selects the type
  // probabilities comes from the previous-frame candidates.
  const Vp6Candidates previous = findVp6Candidates(grid, row, column, 1);
  const int context = previous.context;
  uint8_t type = previousType_;
  if (!d.bit(models.sameTypeProbs[context][previousType_])) {
    type = uint8_t(readType(d, models.treeProbs[context][previousType_]));
  }
  // The next macroblock's probabilities depend on this, so macroblocks must be decoded in stream
  // order, with startFrame called before the first.
  previousType_ = type;

  Vp6MacroblockModes modes;
  modes.type = type;
  // Stays zero for intra and the two types without a vector, which fall to the default case.
  Vp6MotionVector vector;
  switch (type) {
    case kVp6InterDifference:
      vector = add(differenceBase(previous), decodeVp6VectorDifference(d, models.vectors));
      break;
    case kVp6InterNearest:
    case kVp6InterNear:
      vector = vp6CandidateOfType(type, previous);
      break;
    case kVp6GoldenDifference:
    case kVp6GoldenNearest:
    case kVp6GoldenNear: {
      // Golden types take their vectors only from golden neighbours. This search's context goes
      // unused, as the type is already known.
      const Vp6Candidates golden = findVp6Candidates(grid, row, column, 2);
      vector = type == kVp6GoldenDifference
                   ? add(differenceBase(golden), decodeVp6VectorDifference(d, models.vectors))
                   : vp6CandidateOfType(type, golden);
      break;
    }
    case kVp6FourVectors: {
      // The four block types come first, then the vectors they call for.
      uint32_t kinds[4];
      for (uint32_t& kind : kinds) kind = d.literal(2);
      for (int b = 0; b < 4; ++b) {
        switch (kinds[b]) {
          case 0:
            modes.blocks[b] = {};
            break;
          case 1:
            // Only this kind reads vector bits. Its base comes from the neighbouring macroblocks,
            // not from the blocks decoded just before it.
            modes.blocks[b] = add(differenceBase(previous), decodeVp6VectorDifference(d, models.vectors));
            break;
          case 2:
            modes.blocks[b] = previous.nearest;
            break;
          default:
            modes.blocks[b] = previous.near;
            break;
        }
      }
      modes.blocks[4] = modes.blocks[5] = vp6ChromaVector(modes.blocks);
      // Later searches see one vector per macroblock, and the last luma block's stands for all
      // four. If it is zero they skip this macroblock.
      grid.at(row, column) = {type, modes.blocks[3]};
      return modes;
    }
    default:
      break;
  }
  for (Vp6MotionVector& block : modes.blocks) block = vector;
  // Recorded for intra and zero vectors as well, so that later searches do not pick up what the
  // cell held before.
  grid.at(row, column) = {type, vector};
  return modes;
}

}  // namespace media::vp6
