// Test support: whole VP6 frames written with the test encoder. Key
// frames of flat blocks (each block's DC-only residual given as an offset
// from its prediction); inter frames whose macroblocks follow a plan (by
// default "no vector, previous frame") with such residuals; coefficients
// in their own partition, quantiser 63 so that a DC of 4k adds k to a
// block. No model is updated: the decoder reads those decisions as zeros,
// and the writer follows it over them (Vp6BoolEncoder::skipZeros).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "media/video/vp6/Vp6Coefficients.h"
#include "media/video/vp6/Vp6MacroblockModes.h"
#include "media/video/vp6/tests/Vp6BoolEncoder.h"
#include "media/video/vp6/tests/Vp6ModeWriter.h"
#include "media/video/vp6/tests/Vp6TokenWriter.h"

namespace media::vp6::test {

constexpr int kSubVersion = 7;  // a DC-only block takes the constant path
constexpr int kQuantiser = 63;  // DC factor 8: a DC of 4k adds k

// The offset of a flat block from its prediction: plane 0..2, block
// column and row of that plane.
using BlockOffsets = std::function<int(int plane, int bx, int by)>;

// One macroblock of an inter frame. The difference types (2, 6) and the
// four-vector type's blocks are written as the difference from their base,
// so vector is what the macroblock moves by; the nearest and near types
// (3, 4, 8, 9) take the decoder's candidate, which vector does not change.
struct MacroblockPlan {
  int type = kVp6InterNoVector;
  Vp6MotionVector vector;
  // Type 7: each luma block's vector (a zero one is written as such).
  Vp6MotionVector blocks[4];
};
using MacroblockPlans = std::function<MacroblockPlan(int row, int column)>;

struct FrameLayout {
  bool key = true;
  int mbRows = 2, mbColumns = 3;
  int subVersion = kSubVersion;
  bool goldenRefresh = false;
  BlockOffsets offsets = [](int, int, int) { return 0; };
  // Inter frames: null is "no vector, previous frame" everywhere.
  MacroblockPlans plans = nullptr;
};

// The base a difference is added to: the nearest candidate only when it
// was found directly above or to the left.
inline Vp6MotionVector differenceBaseOf(const Vp6Candidates& c) {
  return c.nearestIndex == 0 || c.nearestIndex == 1 ? c.nearest : Vp6MotionVector{};
}
inline Vp6MotionVector minus(Vp6MotionVector a, Vp6MotionVector b) {
  return {int16_t(a.x - b.x), int16_t(a.y - b.y)};
}

// Writes one macroblock's type and vectors and records in the grid what
// the decoder will (the vector later candidates see).
inline void writeMacroblockPlan(Vp6BoolEncoder& e, const Vp6ModeModels& models, Vp6MacroblockGrid& grid,
                                int row, int column, int previousType, const MacroblockPlan& plan) {
  const Vp6Candidates previous = findVp6Candidates(grid, row, column, 1);
  const Vp6Candidates golden = findVp6Candidates(grid, row, column, 2);
  writeType(e, models, previous.context, previousType, plan.type);
  Vp6MotionVector recorded;
  switch (plan.type) {
    case kVp6InterDifference:
    case kVp6GoldenDifference: {
      const Vp6Candidates& base = plan.type == kVp6InterDifference ? previous : golden;
      writeDifference(e, models, minus(plan.vector, differenceBaseOf(base)));
      recorded = plan.vector;
      break;
    }
    case kVp6InterNearest:
      recorded = previous.nearest;
      break;
    case kVp6InterNear:
      recorded = previous.near;
      break;
    case kVp6GoldenNearest:
      recorded = golden.nearest;
      break;
    case kVp6GoldenNear:
      recorded = golden.near;
      break;
    case kVp6FourVectors:
      for (const Vp6MotionVector& block : plan.blocks) e.literal(2, block.isZero() ? 0 : 1);
      for (const Vp6MotionVector& block : plan.blocks)
        if (!block.isZero()) writeDifference(e, models, minus(block, differenceBaseOf(previous)));
      recorded = plan.blocks[3];
      break;
    default:
      break;
  }
  grid.at(row, column) = {uint8_t(plan.type), recorded};
}

// A frame whose coefficients sit in their own partition.
inline std::vector<uint8_t> writeFrame(const FrameLayout& layout) {
  const Vp6FormatTables& tables = shippedVp6FormatTables();
  Vp6BoolEncoder main;
  if (layout.key) {
    for (int value : {layout.mbRows, layout.mbColumns, layout.mbRows, layout.mbColumns})
      main.literal(8, uint32_t(value));
    main.literal(2, 0);
  } else {
    main.bit(layout.goldenRefresh ? 1 : 0);
  }
  main.bit(0);  // boolean-coded coefficients

  // The models the key frame sets up, kept by the inter frames.
  Vp6CoefficientModels models;
  VP6BoolDecoder zeros(std::span<const uint8_t>{});
  updateVp6CoefficientModels(zeros, models, true, layout.subVersion, tables);
  Vp6ModeModels modeModels;
  modeModels.resetForKeyFrame();
  {
    // The decoder over the header, then the model updates read as zeros.
    const std::vector<uint8_t> header = main.bytes();
    VP6BoolDecoder follower(header);
    if (layout.key) {
      for (int i = 0; i < 4; ++i) follower.literal(8);
      follower.literal(2);
    } else {
      follower.bit();
    }
    follower.bit();
    if (!layout.key) modeModels.updateForInterFrame(follower, tables);
    Vp6CoefficientModels kept = models;
    updateVp6CoefficientModels(follower, kept, layout.key, layout.subVersion, tables);
    main.skipZeros(follower.range(), follower.bitsShifted());
  }
  std::vector<uint8_t> references(size_t(layout.mbRows * layout.mbColumns), 0);
  if (!layout.key) {
    Vp6MacroblockGrid grid;
    grid.resize(layout.mbColumns, layout.mbRows);
    int previousType = kVp6InterNoVector;
    for (int row = 0; row < layout.mbRows; ++row) {
      for (int column = 0; column < layout.mbColumns; ++column) {
        const MacroblockPlan plan = layout.plans ? layout.plans(row, column) : MacroblockPlan{};
        writeMacroblockPlan(main, modeModels, grid, row, column, previousType, plan);
        previousType = plan.type;
        references[size_t(row * layout.mbColumns + column)] = vp6ReferenceOfType(plan.type);
      }
    }
  }
  std::vector<uint8_t> mainBytes = main.bytes();
  // Whatever follows the partition lies past the bits its decisions read.
  if (mainBytes.size() < main.significantLength()) mainBytes.resize(main.significantLength(), 0);

  Vp6BoolEncoder coefficients;
  Vp6DcPredictor predictor;
  predictor.startFrame(layout.mbColumns * 2, layout.subVersion);
  for (int row = 0; row < layout.mbRows; ++row) {
    predictor.startRow();
    for (int column = 0; column < layout.mbColumns; ++column) {
      const uint8_t reference = references[size_t(row * layout.mbColumns + column)];
      for (int block = 0; block < 6; ++block) {
        const int plane = block < 4 ? 0 : block - 3;
        const int bx = block < 4 ? column * 2 + (block & 1) : column;
        const int by = block < 4 ? row * 2 + (block >> 1) : row;
        const int wanted = 4 * layout.offsets(plane, bx, by);
        Vp6DcPredictor probe = predictor;
        Vp6Coefficients predicted{};
        probe.predict(block, column, reference, predicted);
        Vp6Coefficients byScan{};
        byScan[0] = int16_t(wanted - predicted[0]);
        writeBoolBlock(coefficients, models, plane == 0 ? 0 : 1, predictor.left(block).dcNonZero,
                       predictor.above(block, column).dcNonZero, byScan);
        predictor.predict(block, column, reference, byScan);
      }
    }
  }
  const std::vector<uint8_t> coefficientBytes = coefficients.bytes();

  std::vector<uint8_t> frame;
  frame.push_back(uint8_t((layout.key ? 0 : 0x80) | kQuantiser << 1 | 1));
  if (layout.key) frame.push_back(uint8_t(layout.subVersion << 3));
  const size_t offset = frame.size() + 2 + mainBytes.size();
  frame.push_back(uint8_t(offset >> 8));
  frame.push_back(uint8_t(offset));
  frame.insert(frame.end(), mainBytes.begin(), mainBytes.end());
  frame.insert(frame.end(), coefficientBytes.begin(), coefficientBytes.end());
  return frame;
}

// Two block patterns the tests draw with (offsets -20..19 and -10..19).
inline int offsetsA(int plane, int bx, int by) { return (plane * 7 + bx * 3 + by * 5) % 40 - 20; }
inline int offsetsB(int plane, int bx, int by) { return (plane * 11 + bx * 13 + by * 2) % 30 - 10; }

}  // namespace media::vp6::test
