// Coefficient models, their updates and the boolean-coded tokens. The
// token tree (node: 0 branch / 1 branch) is, for both DC and AC:
//   0: more tokens / a value     1: end of block / a zero run
//   2: value 1 / larger          3: 2..4 / a category
//   4: 2 / 3..4                  5: 3 / 4
//   6: categories 1..2 / 3..6    7: 1 / 2   8: 3..4 / 5..6
//   9: 3 / 4                    10: 5 / 6
// with the DC's nodes 0, 2, 3 and 4 taken from its context probabilities.
#include "media/video/vp6/Vp6Coefficients.h"

#include <algorithm>
#include <cstring>

#include "base/Check.h"

namespace media::vp6 {

// Turns the boolean-coded bits of a VP6 block into coefficients and restores each block's DC from
// its neighbours. The model update runs first: it reads new probabilities and derives the scan
// order and DC context probabilities from them. Token decoding then uses those tables and leaves a
// DC difference in coefficient 0, which the predictor completes. Both steps share the left and
// above records, one for the zero-DC flags and the other for DC values and references, so blocks
// must be handled in coding order.
const std::array<uint8_t, 64> kVp6GroupOfPosition = {
    0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};

// Base, extra bit count and the bits' probabilities. The ranges join without gaps: 5..6, 7..10,
// 11..18, 19..34, 35..66, then 67..2114.
const std::array<Vp6Category, 6> kVp6Categories = {{
    {5, 1, {159}},
    {7, 2, {165, 145}},
    {11, 3, {173, 148, 140}},
    {19, 4, {176, 155, 140, 135}},
    {35, 5, {180, 157, 141, 134, 130}},
    {67, 11, {254, 254, 243, 230, 196, 177, 153, 140, 133, 130, 129}},
}};

namespace {

// The band of each coefficient position. The bands never decrease here, so the defaults give the
// scan 0, 1, 2 and so on up to 63.
constexpr uint8_t kDefaultReorder[64] = {0,  0,  1,  1,  1,  2,  2,  2,  2,  2,  2,  3,  3,  4,  4,  4,
                                         5,  5,  5,  5,  6,  6,  7,  7,  7,  7,  7,  8,  8,  9,  9,  9,
                                         9,  9,  9,  10, 10, 11, 11, 11, 11, 11, 11, 12, 12, 12, 12, 12,
                                         12, 13, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15};
constexpr uint8_t kDefaultRunProbs[2][kVp6RunNodes] = {
    {198, 197, 196, 146, 198, 204, 169, 142, 130, 136, 149, 149, 191, 249},
    {135, 201, 181, 154, 98, 117, 132, 126, 146, 169, 184, 240, 246, 254}};

// (A, B) per context and node of the DC context probabilities.
constexpr int16_t kDcContextWeights[3][5][2] = {{{122, 133}, {0, 1}, {78, 171}, {139, 117}, {168, 79}},
                                                {{133, 51}, {0, 1}, {169, 71}, {214, 44}, {210, 38}},
                                                {{142, -16}, {0, 1}, {221, -30}, {246, -3}, {203, 17}}};

// A token's magnitude once it is known to be a value: nodes 2..5 and the
// category tree 6..10 (p2..p5 given apart, since the DC takes some from its
// context).
int readValue(VP6BoolDecoder& d, uint8_t p2, uint8_t p3, uint8_t p4, const uint8_t* probs) {
  if (!d.bit(p2)) return 1;
  if (!d.bit(p3)) return d.bit(p4) ? 3 + d.bit(probs[5]) : 2;
  int category;
  if (!d.bit(probs[6])) {
    category = d.bit(probs[7]);
  } else if (d.bit(probs[8])) {
    category = 4 + d.bit(probs[10]);
  } else {
    category = 2 + d.bit(probs[9]);
  }
  // Extra bits come most significant first: category index 2 with bits 1, 0, 1 gives 11 + 5 = 16.
  const Vp6Category& c = kVp6Categories[size_t(category)];
  int extra = 0;
  for (int i = 0; i < c.extraBits; ++i) extra = extra << 1 | d.bit(c.probabilities[i]);
  return c.base + extra;
}

// Answers how far to advance, 1 to 72: the two short trees give 1..4 and 5..8, the long form 9
// plus six bits, least significant first. A long run can therefore pass position 63.
int readRun(VP6BoolDecoder& d, const uint8_t* r) {
  if (!d.bit(r[0])) return d.bit(r[1]) ? 3 + d.bit(r[3]) : 1 + d.bit(r[2]);
  if (!d.bit(r[4])) return d.bit(r[5]) ? 7 + d.bit(r[7]) : 5 + d.bit(r[6]);
  int run = 9;
  for (int i = 0; i < 6; ++i) run += d.bit(r[8 + i]) << i;
  return run;
}

}  // namespace

// A stable bucket sort by band: positions of the same band stay in ascending order. The mask puts
// each position in exactly one of the 16 bands, so the scan is always filled with 64 entries.
void buildVp6ScanOrder(Vp6CoefficientModels& models, int subVersion) {
  size_t next = 0;
  models.scan[next++] = 0;
  for (uint8_t band = 0; band < 16; ++band) {
    for (uint8_t position = 1; position < 64; ++position) {
      if ((models.reorder[position] & 15) == band) models.scan[next++] = position;
    }
  }
  uint8_t largest = 0;
  for (size_t e = 0; e < 64; ++e) {
    // A selector depends on the furthest coefficient reached so far, not on the entry's own: were
    // the scan to begin 0, 5, 1, entries 1 and 2 would both hold 5, or 6 for sub-versions above 6.
    largest = std::max(largest, models.scan[e]);
    models.selectors[e] = uint8_t(largest + (subVersion > 6 ? 1 : 0));
  }
}

void updateVp6CoefficientModels(VP6BoolDecoder& d, Vp6CoefficientModels& models, bool keyFrame,
                                int subVersion, const Vp6FormatTables& tables) {
  // The latest probability sent for each node, whatever its plane type or group. A key frame gives
  // it to entries without an update, starting from 128; other frames keep their old entry. It
  // carries on from the DC loop into the AC loop.
  uint8_t scratch[kVp6TokenNodes];
  std::fill(std::begin(scratch), std::end(scratch), uint8_t(128));
  for (int pt = 0; pt < kVp6PlaneTypes; ++pt) {
    for (int node = 0; node < kVp6TokenNodes; ++node) {
      if (d.bit(kVp6DcUpdateProbs[pt][node])) {
        models.dcProbs[pt][node] = scratch[node] = d.prob7();
      } else if (keyFrame) {
        models.dcProbs[pt][node] = scratch[node];
      }
    }
  }
  // The defaults must be in place before the reads below, which replace only single entries.
  if (keyFrame) {
    std::memcpy(models.runProbs, kDefaultRunProbs, sizeof models.runProbs);
    std::memcpy(models.reorder, kDefaultReorder, sizeof models.reorder);
  }
  if (d.bit()) {
    for (int position = 1; position < 64; ++position) {
      if (d.bit(kVp6ReorderUpdateProbs[position - 1])) models.reorder[position] = uint8_t(d.literal(4));
    }
  }
  buildVp6ScanOrder(models, subVersion);
  for (int group = 0; group < 2; ++group) {
    for (int node = 0; node < kVp6RunNodes; ++node) {
      if (d.bit(kVp6RunUpdateProbs[group][node])) models.runProbs[group][node] = d.prob7();
    }
  }
  // The update table is flat and in reading order, code type before plane type, whereas acProbs is
  // indexed by plane type first.
  size_t index = 0;
  for (int ct = 0; ct < kVp6CodeTypes; ++ct) {
    for (int pt = 0; pt < kVp6PlaneTypes; ++pt) {
      for (int group = 0; group < kVp6Groups; ++group) {
        for (int node = 0; node < kVp6TokenNodes; ++node, ++index) {
          uint8_t& probability = models.acProbs[pt][ct][group][node];
          if (d.bit(tables.acUpdateProbs[index])) {
            probability = scratch[node] = d.prob7();
          } else if (keyFrame) {
            probability = scratch[node];
          }
        }
      }
    }
  }
  for (int pt = 0; pt < kVp6PlaneTypes; ++pt) {
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < 5; ++k) {
        // With probability 128, context 0 and node 0: (128 * 122 + 128) >> 8 is 61, plus 133 gives
        // 194. The clamp keeps the result in the 1..255 that bit() needs.
        const int value =
            ((models.dcProbs[pt][k] * kDcContextWeights[c][k][0] + 128) >> 8) + kDcContextWeights[c][k][1];
        models.dcContextProbs[pt][c][k] = uint8_t(std::clamp(value, 1, 255));
      }
    }
  }
}

// Writes only non-zero values, so the coefficients should be zero on entry. Answers the selector
// for the last position reached.
int decodeVp6BlockTokens(VP6BoolDecoder& d, const Vp6CoefficientModels& models, int planeType,
                         Vp6BlockContext& left, Vp6BlockContext& above, Vp6Coefficients& coefficients) {
  const int pt = planeType & 1;
  // The context counts the neighbours, left and above, whose DC was coded non-zero: 0, 1 or 2.
  const uint8_t* context = models.dcContextProbs[pt][(left.dcNonZero & 1) + (above.dcNonZero & 1)];
  int codeType = 0;
  if (!d.bit(context[0])) {
    left.dcNonZero = above.dcNonZero = 0;
  } else {
    left.dcNonZero = above.dcNonZero = 1;
    const int magnitude = readValue(d, context[2], context[3], context[4], models.dcProbs[pt]);
    codeType = vp6CodeTypeAfter(magnitude);
    coefficients[0] = int16_t(d.bit() ? -magnitude : magnitude);
  }
  int position = 1;
  while (position < 64) {
    const uint8_t* p = models.acProbs[pt][codeType][kVp6GroupOfPosition[size_t(position)]];
    // After a zero run the next token must be a value, so node 0 is not read. Position 1 still
    // reads it, since code type 0 there means only that the DC was zero.
    if ((position == 1 || codeType != 0) && !d.bit(p[0])) {
      if (!d.bit(p[1])) break;
      position += readRun(d, models.runProbs[position >= 6 ? 1 : 0]);
      codeType = 0;
      continue;
    }
    const int magnitude = readValue(d, p[2], p[3], p[4], p);
    codeType = vp6CodeTypeAfter(magnitude);
    coefficients[models.scan[position]] = int16_t(d.bit() ? -magnitude : magnitude);
    ++position;
  }
  // A run may have carried the position past 64. A block with no AC tokens ends at position 1 and
  // takes selector 0.
  return models.selectors[std::min(position, 64) - 1];
}

void Vp6DcPredictor::startFrame(int blockColumns, int subVersion) {
  const size_t columns = size_t(std::max(blockColumns, 0));
  above_[0].assign(columns + 8, Vp6BlockContext{});
  above_[1].assign(columns / 2 + 8, Vp6BlockContext{});
  above_[2].assign(columns / 2 + 8, Vp6BlockContext{});
  // Record 1 is the first chroma column. Marked as reference 0, it makes the frame's first chroma
  // blocks of that reference predict from its DC instead of the 128 set below.
  if (subVersion <= 5) above_[1][1].reference = above_[2][1].reference = 0;
  std::memset(lastDc_, 0, sizeof lastDc_);
  lastDc_[1][0] = lastDc_[2][0] = 128;
  startRow();
}

// Needed at the start of each macroblock row, or its first blocks would predict from the end of
// the row before. The old dc may stay, as it is read only when the reference matches.
void Vp6DcPredictor::startRow() {
  for (Vp6BlockContext& context : left_) {
    context.reference = kVp6NoReference;
    context.dcNonZero = 0;
  }
}

Vp6BlockContext& Vp6DcPredictor::left(int block) {
  // Blocks 0 and 1 share a record, as do 2 and 3, so block 1 sees block 0 on its left and the next
  // macroblock's block 0 sees block 1.
  static constexpr uint8_t kLeftOfBlock[6] = {0, 0, 1, 1, 2, 3};
  return left_[kLeftOfBlock[std::clamp(block, 0, 5)]];
}

Vp6BlockContext& Vp6DcPredictor::above(int block, int mbColumn) {
  // Block column c of a plane is record c + 1: the first is a border.
  const int b = std::clamp(block, 0, 5);
  const size_t plane = b < 4 ? 0 : size_t(b - 3);
  // Luma has two columns per macroblock: block 1 of macroblock 3 is column 7, record 8. Block 3
  // uses the same record and so finds block 1 above it.
  const size_t column = plane == 0 ? size_t(2 * mbColumn + (b & 1)) : size_t(mbColumn);
  std::vector<Vp6BlockContext>& records = above_[plane];
  PLUMO_DCHECK(column + 1 < records.size());
  return records[std::min(column + 1, records.size() - 1)];
}

// Runs after the block's tokens, while coefficient 0 is still the coded difference. Only
// neighbours with the same reference count; with none, the plane's last DC for that reference
// serves.
void Vp6DcPredictor::predict(int block, int mbColumn, uint8_t reference, Vp6Coefficients& coefficients) {
  Vp6BlockContext& l = left(block);
  Vp6BlockContext& a = above(block, mbColumn);
  const size_t plane = block < 4 ? 0 : size_t(std::min(block, 5) - 3);
  const size_t r = std::min<size_t>(reference, 2);
  int prediction;
  if (l.reference == r) {
    // The division rounds toward zero: -3 and 0 average to -1, where a shift would give -2.
    prediction = a.reference == r ? (l.dc + a.dc) / 2 : l.dc;
  } else if (a.reference == r) {
    prediction = a.dc;
  } else {
    prediction = lastDc_[plane][r];
  }
  const int16_t dc = int16_t(coefficients[0] + prediction);
  coefficients[0] = dc;
  // The full DC, not the difference, is stored for the blocks that follow.
  lastDc_[plane][r] = dc;
  l.dc = a.dc = dc;
  l.reference = a.reference = uint8_t(r);
}

}  // namespace media::vp6
