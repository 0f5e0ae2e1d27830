// Test support: whole VP6 streams as an encoder would write them, for
// decoders other than this project's to read. Each frame follows a plan:
// key or inter, quantiser, the key frame's size, sub-version and filter
// header, the filter information, golden refresh, deblocking, boolean or
// Huffman coefficients in the main or their own partition, and model
// updates (coefficient and vector models, type statistics from the preset
// sets and deltas) drawn at random from a seed, with the format's full
// tables. Inter macroblocks take random types from the plan's list with
// random vectors kept inside the allowed area (into the border, and far
// out of it horizontally); blocks get random coefficients. The writer
// keeps the models the decoder will hold from frame to frame by running
// the project's model updates over the bytes it wrote.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "base/Check.h"
#include "media/video/vp6/Vp6BoolDecoder.h"
#include "media/video/vp6/Vp6Coefficients.h"
#include "media/video/vp6/Vp6FormatTables.h"
#include "media/video/vp6/Vp6HuffmanTokens.h"
#include "media/video/vp6/Vp6InverseTransform.h"
#include "media/video/vp6/Vp6MacroblockModes.h"
#include "media/video/vp6/tests/Vp6BoolEncoder.h"
#include "media/video/vp6/tests/Vp6FrameWriter.h"
#include "media/video/vp6/tests/Vp6ModeWriter.h"
#include "media/video/vp6/tests/Vp6TokenWriter.h"

namespace media::vp6::test {

struct Vp6FramePlan {
  bool key = true;
  int quantiser = 32;
  // Key frames: the size in macroblocks, the sub-version and the 2-bit
  // filter-header field (both kept by the inter frames after).
  int mbColumns = 4, mbRows = 3;
  int subVersion = 8;
  int filterHeader = 0;
  // Coefficients in their own partition (always so with a filter-header
  // field of 0).
  bool separated = true;
  bool huffman = false;
  // Filter information: key frames with a filter-header field, and inter
  // frames of sub-version 8 that ask for new information.
  bool newFilter = false;
  int filterMode = 0;  // 0 bilinear, 1 four-tap, 2 chosen per block
  int varianceLiteral = 0;
  int lengthCode = 1;
  int selection = 0;  // sub-version 8
  // Inter frames.
  bool goldenRefresh = false;
  int deblocking = 0;  // 0, or 2 and 3
  // Per 256 nodes, how many the frame updates.
  int updateShare = 0;
  bool reorder = false;
  // Which models the updates reach: 1 DC, 2 runs, 4 AC, 8 vectors.
  int updated = 15;
  std::array<int, 3> presets = {-1, -1, -1};  // a preset set per context, or -1
  bool deltas = false;
  std::vector<int> deltaValues = {0, 0, 0, 4, -4, 8, -8, 12, -16, 20, -24, 40, -60};
  std::vector<int> types = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  int vectorReach = 120;  // quarter samples of a difference component
  // Coefficients: per 256 blocks, how many have AC values; their largest
  // magnitude (a few reach the longest category).
  int acShare = 128;
  int largest = 4;
  uint32_t seed = 1;
};

class Vp6StreamWriter {
 public:
  const Vp6FormatTables& tables = shippedVp6FormatTables();

  std::vector<uint8_t> write(const Vp6FramePlan& plan) {
    random_.seed(plan.seed);
    const bool key = plan.key;
    if (key) {
      subVersion_ = plan.subVersion;
      filterHeader_ = plan.filterHeader;
      mbColumns_ = plan.mbColumns;
      mbRows_ = plan.mbRows;
    }
    const bool separate = plan.separated || filterHeader_ == 0;
    PLUMO_CHECK(separate || !plan.huffman);

    Vp6BoolEncoder main;
    // The header's decisions, kept to bring a decoder up to the updates.
    std::vector<std::pair<int, int>> header;
    auto half = [&](int value) {
      main.bit(value);
      header.push_back({0, value});
    };
    auto literal = [&](int bits, uint32_t value) {
      for (int i = bits - 1; i >= 0; --i) half(int(value >> i & 1));
    };
    auto filterInformation = [&]() {
      half(plan.filterMode == 2);
      if (plan.filterMode == 2) {
        literal(5, uint32_t(plan.varianceLiteral));
        literal(3, uint32_t(plan.lengthCode));
      } else {
        half(plan.filterMode == 1);
      }
      if (subVersion_ >= 8) literal(4, uint32_t(plan.selection));
    };
    if (key) {
      for (int value : {mbRows_, mbColumns_, mbRows_, mbColumns_}) literal(8, uint32_t(value));
      literal(2, 0);
      if (filterHeader_ != 0) filterInformation();
    } else {
      half(plan.goldenRefresh);
      if (filterHeader_ != 0) {
        half(plan.deblocking != 0);
        if (plan.deblocking != 0) half(plan.deblocking & 1);
        if (subVersion_ >= 8) {
          half(plan.newFilter);
          if (plan.newFilter) filterInformation();
        }
      }
    }
    half(plan.huffman);

    auto update = [&]() { return int(random_() % 256) < plan.updateShare; };
    auto newProbability = [&](uint8_t p, int kind) {
      const bool changed = (plan.updated & kind) != 0 && update();
      main.bit(p, changed);
      if (changed) main.literal(7, random_() % 128);
    };
    if (!key) {
      for (int c = 0; c < kVp6TypeContexts; ++c) {
        main.bit(174, plan.presets[size_t(c)] >= 0);
        if (plan.presets[size_t(c)] >= 0) main.literal(4, uint32_t(plan.presets[size_t(c)]));
        main.bit(254, plan.deltas);
        if (plan.deltas) {
          // Counts stay in 0..255, where clamping them changes nothing.
          Vp6TypeStatistics counts = plan.presets[size_t(c)] >= 0
                                         ? tables.presets[size_t(c)][size_t(plan.presets[size_t(c)])]
                                         : modeModels_.statistics[size_t(c)];
          for (auto& pair : counts) {
            for (uint8_t count : pair) {
              const int delta = plan.deltaValues[random_() % plan.deltaValues.size()];
              writeDelta(main, count + delta >= 0 && count + delta <= 255 ? delta : 0);
            }
          }
        }
      }
      // Long form and sign of both components, then the short forms, then
      // the long-form bits.
      for (auto [from, to] : {std::pair{0, 2}, std::pair{2, 9}, std::pair{9, 17}})
        for (const auto& component : kVp6VectorUpdateProbs)
          for (int i = from; i < to; ++i) newProbability(component[i], 8);
    }
    for (const auto& plane : kVp6DcUpdateProbs)
      for (uint8_t p : plane) newProbability(p, 1);
    main.bit(plan.reorder);
    if (plan.reorder) {
      for (uint8_t p : kVp6ReorderUpdateProbs) {
        const bool changed = update();
        main.bit(p, changed);
        if (changed) main.literal(4, random_() % 16);
      }
    }
    for (const auto& group : kVp6RunUpdateProbs)
      for (uint8_t p : group) newProbability(p, 2);
    for (uint8_t p : tables.acUpdateProbs) newProbability(p, 4);

    // The decoder over the header, then its own model updates.
    {
      const std::vector<uint8_t> bytes = main.bytes();
      VP6BoolDecoder follower(bytes);
      for (const auto& [p, value] : header)
        PLUMO_CHECK((p ? follower.bit(uint8_t(p)) : follower.bit()) == value);
      if (key) {
        modeModels_.resetForKeyFrame();
      } else {
        modeModels_.updateForInterFrame(follower, tables);
      }
      updateVp6CoefficientModels(follower, models_, key, subVersion_, tables);
      PLUMO_CHECK(follower.range() == main.range());
    }
    if (plan.huffman) coder_.rebuild(models_);

    Vp6BoolEncoder coefficients;
    HuffmanBitWriter huffman;
    const Vp6Dequantisation factors = vp6Dequantisation(plan.quantiser);
    Vp6DcPredictor predictor;
    predictor.startFrame(mbColumns_ * 2, subVersion_);
    Vp6MacroblockGrid grid;
    grid.resize(mbColumns_, mbRows_);
    int previousType = kVp6InterNoVector;
    for (int row = 0; row < mbRows_; ++row) {
      predictor.startRow();
      for (int column = 0; column < mbColumns_; ++column) {
        if (!key) previousType = writeMacroblock(main, grid, row, column, previousType, plan);
        const uint8_t reference = key ? 0 : vp6ReferenceOfType(grid.at(row, column).type);
        for (int block = 0; block < 6; ++block) {
          Vp6DcPredictor probe = predictor;
          Vp6Coefficients predicted{};
          probe.predict(block, column, reference, predicted);
          Vp6Coefficients byScan = randomBlock(plan, key, factors, predicted[0]);
          const int pt = block < 4 ? 0 : 1;
          if (plan.huffman) {
            writeHuffmanBlock(huffman, coder_, pt, byScan);
          } else {
            writeBoolBlock(separate ? coefficients : main, models_, pt, predictor.left(block).dcNonZero,
                           predictor.above(block, column).dcNonZero, byScan);
          }
          predictor.predict(block, column, reference, byScan);
        }
      }
    }

    std::vector<uint8_t> mainBytes = main.bytes();
    if (mainBytes.size() < main.significantLength()) mainBytes.resize(main.significantLength(), 0);
    std::vector<uint8_t> frame;
    frame.push_back(uint8_t((key ? 0 : 0x80) | plan.quantiser << 1 | (plan.separated ? 1 : 0)));
    if (key) frame.push_back(uint8_t(subVersion_ << 3 | filterHeader_ << 1));
    if (separate) {
      const size_t offset = frame.size() + 2 + mainBytes.size();
      frame.push_back(uint8_t(offset >> 8));
      frame.push_back(uint8_t(offset));
    }
    frame.insert(frame.end(), mainBytes.begin(), mainBytes.end());
    if (separate) {
      const std::vector<uint8_t> tail = plan.huffman ? huffman.bytes() : coefficients.bytes();
      frame.insert(frame.end(), tail.begin(), tail.end());
    }
    // The last partition's bits past its end read as zeros either way.
    frame.resize(frame.size() + 8, 0);
    return frame;
  }

  int mbColumns() const { return mbColumns_; }
  int mbRows() const { return mbRows_; }

 private:
  int randomIn(int low, int high) { return low + int(random_() % uint32_t(high - low + 1)); }

  // A block whose dequantised coefficients stay well inside 16 bits
  // through the transform (their magnitudes sum to 8000 at most): the DC
  // is chosen as it will be after its prediction, and AC values that
  // would pass the sum are left out.
  Vp6Coefficients randomBlock(const Vp6FramePlan& plan, bool key, const Vp6Dequantisation& factors,
                              int predictedDc) {
    Vp6Coefficients byScan{};
    const int dcLimit = std::max(1, (key ? 3000 : 1200) / factors.dcFactor);
    const int dc = random_() % 4 == 0 ? predictedDc : randomIn(-dcLimit, dcLimit);
    byScan[0] = int16_t(dc - predictedDc);
    int budget = 8000 - std::abs(dc) * factors.dcFactor;
    if (int(random_() % 256) < plan.acShare) {
      const int count = randomIn(1, 6);
      for (int i = 0; i < count; ++i) {
        const int position = random_() % 3 == 0 ? randomIn(1, 63) : randomIn(1, 12);
        int magnitude = randomIn(1, plan.largest);
        if (random_() % 64 == 0) magnitude = randomIn(5, 90);  // the categories, the longest too
        if (byScan[size_t(position)] != 0 || magnitude * factors.acFactor > budget) continue;
        budget -= magnitude * factors.acFactor;
        byScan[size_t(position)] = int16_t(random_() % 2 ? magnitude : -magnitude);
      }
    }
    return byScan;
  }

  Vp6MotionVector randomDifference(const Vp6FramePlan& plan) {
    return {int16_t(randomIn(-plan.vectorReach, plan.vectorReach)),
            int16_t(randomIn(-plan.vectorReach / 2, plan.vectorReach / 2))};
  }

  bool within(int row, int column, int block, int size, Vp6MotionVector v) const {
    return vp6VectorWithinLimits(column * 64 + (block & 1) * 32, row * 64 + (block >> 1) * 32, size, v,
                                 mbColumns_, mbRows_);
  }

  // A base plus a difference that keeps the block inside the allowed area
  // (the difference 255 at most in each component), or the base alone.
  Vp6MotionVector differenceVector(const Vp6FramePlan& plan, Vp6MotionVector base, int row, int column,
                                   int block, int size) {
    for (int attempt = 0; attempt < 8; ++attempt) {
      const Vp6MotionVector d = randomDifference(plan);
      const Vp6MotionVector v{int16_t(base.x + d.x), int16_t(base.y + d.y)};
      if (within(row, column, block, size, v)) return v;
    }
    return base;
  }

  int writeMacroblock(Vp6BoolEncoder& e, Vp6MacroblockGrid& grid, int row, int column, int previousType,
                      const Vp6FramePlan& plan) {
    const Vp6Candidates previous = findVp6Candidates(grid, row, column, 1);
    const Vp6Candidates golden = findVp6Candidates(grid, row, column, 2);
    int type = plan.types[random_() % plan.types.size()];
    Vp6MotionVector vector;
    Vp6MotionVector blocks[4];
    int kinds[4] = {};
    switch (type) {
      case kVp6InterDifference:
      case kVp6GoldenDifference:
        vector = differenceVector(plan, differenceBaseOf(type == kVp6InterDifference ? previous : golden),
                                  row, column, 0, 16);
        break;
      case kVp6InterNearest:
      case kVp6InterNear:
        vector = vp6CandidateOfType(type, previous);
        break;
      case kVp6GoldenNearest:
      case kVp6GoldenNear:
        vector = vp6CandidateOfType(type, golden);
        break;
      case kVp6FourVectors:
        for (int b = 0; b < 4; ++b) {
          kinds[b] = int(random_() % 4);
          const Vp6MotionVector candidate = kinds[b] == 2 ? previous.nearest : previous.near;
          if (kinds[b] >= 2 && !within(row, column, b, 8, candidate)) kinds[b] = 1;
          blocks[b] = kinds[b] == 0   ? Vp6MotionVector{}
                      : kinds[b] == 1 ? differenceVector(plan, differenceBaseOf(previous), row, column, b, 8)
                                      : candidate;
        }
        vector = blocks[3];
        break;
      default:
        break;
    }
    if (type != kVp6FourVectors && !within(row, column, 0, 16, vector)) {
      type = kVp6InterNoVector;
      vector = {};
    }
    writeType(e, modeModels_, previous.context, previousType, type);
    if (type == kVp6InterDifference || type == kVp6GoldenDifference)
      writeDifference(e, modeModels_,
                      minus(vector, differenceBaseOf(type == kVp6InterDifference ? previous : golden)));
    if (type == kVp6FourVectors) {
      for (int kind : kinds) e.literal(2, uint32_t(kind));
      for (int b = 0; b < 4; ++b)
        if (kinds[b] == 1) writeDifference(e, modeModels_, minus(blocks[b], differenceBaseOf(previous)));
    }
    grid.at(row, column) = {uint8_t(type), vector};
    return type;
  }

  std::mt19937 random_;
  int subVersion_ = 0;
  int filterHeader_ = 0;
  int mbColumns_ = 0, mbRows_ = 0;
  Vp6CoefficientModels models_;
  Vp6ModeModels modeModels_;
  Vp6HuffmanCoder coder_;
};

}  // namespace media::vp6::test
