// Test support: whole VP6 frames written with the test encoder. Key
// frames of flat blocks (each block's DC-only residual given as an offset
// from its prediction), inter frames whose every macroblock is "no vector,
// previous frame" with such residuals; coefficients in their own
// partition, quantiser 63 so that a DC of 4k adds k to a block.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "media/video/vp6/Vp6Coefficients.h"
#include "media/video/vp6/tests/Vp6BoolEncoder.h"
#include "media/video/vp6/tests/Vp6TestTables.h"
#include "media/video/vp6/tests/Vp6TokenWriter.h"

namespace media::vp6::test {

constexpr int kSubVersion = 7;  // a DC-only block takes the constant path
constexpr int kQuantiser = 63;  // DC factor 8: a DC of 4k adds k

// The offset of a flat block from its prediction: plane 0..2, block
// column and row of that plane.
using BlockOffsets = std::function<int(int plane, int bx, int by)>;

struct FrameLayout {
  bool key = true;
  int mbRows = 2, mbColumns = 3;
  int subVersion = kSubVersion;
  bool goldenRefresh = false;
  BlockOffsets offsets = [](int, int, int) { return 0; };
};

// A frame whose coefficients sit in their own partition; every
// macroblock of an inter frame is "no vector, previous frame" (all the
// main partition's later decisions read 0).
inline std::vector<uint8_t> writeFrame(const FrameLayout& layout) {
  Vp6BoolEncoder main;
  if (layout.key) {
    for (int value : {layout.mbRows, layout.mbColumns, layout.mbRows, layout.mbColumns})
      main.literal(8, uint32_t(value));
    main.literal(2, 0);
  } else {
    main.bit(layout.goldenRefresh ? 1 : 0);
  }
  main.bit(0);  // boolean-coded coefficients
  std::vector<uint8_t> mainBytes = main.bytes();
  mainBytes.resize(mainBytes.size() + 256, 0);  // the later zero decisions

  Vp6CoefficientModels models;
  VP6BoolDecoder zeros(std::span<const uint8_t>{});
  updateVp6CoefficientModels(zeros, models, true, layout.subVersion, madeUpVp6FormatTables());
  Vp6BoolEncoder coefficients;
  Vp6DcPredictor predictor;
  predictor.startFrame(layout.mbColumns * 2, layout.subVersion);
  const uint8_t reference = layout.key ? 0 : 1;
  for (int row = 0; row < layout.mbRows; ++row) {
    predictor.startRow();
    for (int column = 0; column < layout.mbColumns; ++column) {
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
