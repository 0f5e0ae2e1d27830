// libFuzzer target of the VP6 token and vector decoders: the input is read
// as a partition by the boolean decoder (model updates, then macroblocks of
// a small grid with their types, vectors and six blocks of tokens, each
// predicted, dequantised and transformed) and again by the Huffman reader
// (trees from the updated models). Every index from the stream must stay
// in its table (the address sanitizer catches one that does not), every
// selector in 0..64 and every type in 0..9. The completed test record is
// used so that all paths run.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "media/video/vp6/Vp6BoolDecoder.h"
#include "media/video/vp6/Vp6Coefficients.h"
#include "media/video/vp6/Vp6HuffmanTokens.h"
#include "media/video/vp6/Vp6InverseTransform.h"
#include "media/video/vp6/Vp6MacroblockModes.h"
#include "media/video/vp6/tests/Vp6TestTables.h"

namespace {

using namespace media::vp6;

constexpr int kColumns = 4;
constexpr int kRows = 3;

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool keyFrame = (data[0] & 1) != 0;
  const int subVersion = data[0] >> 1 & 7;
  const std::span<const uint8_t> partition(data + 1, size - 1);
  const Vp6FormatTables& tables = test::madeUpVp6FormatTables();

  VP6BoolDecoder decoder(partition);
  Vp6CoefficientModels coefficients;
  check(updateVp6CoefficientModels(decoder, coefficients, true, subVersion, tables) == 0);
  if (!keyFrame) check(updateVp6CoefficientModels(decoder, coefficients, false, subVersion, tables) == 0);
  Vp6ModeModels modeModels;
  modeModels.resetForKeyFrame();
  check(modeModels.updateForInterFrame(decoder, tables) == 0);

  Vp6MacroblockGrid grid;
  grid.resize(kColumns, kRows);
  Vp6ModeDecoder modes;
  modes.startFrame();
  Vp6DcPredictor predictor;
  predictor.startFrame(2 * kColumns, subVersion);
  const Vp6Dequantisation factors = vp6Dequantisation(int(data[0] >> 2));
  std::array<int16_t, 64> residual{};
  for (int row = 0; row < kRows; ++row) {
    predictor.startRow();
    for (int column = 0; column < kColumns; ++column) {
      const Vp6MacroblockModes m = modes.decode(decoder, modeModels, grid, row, column);
      check(m.type < kVp6MacroblockTypes);
      for (int b = 0; b < 4; ++b) {
        (void)vp6VectorWithinLimits(column * 64 + (b & 1) * 32, row * 64 + (b >> 1) * 32, 8, m.blocks[b],
                                    kColumns, kRows);
      }
      for (int block = 0; block < 6; ++block) {
        Vp6Coefficients values{};
        const int selector =
            decodeVp6BlockTokens(decoder, coefficients, block < 4 ? 0 : 1, predictor.left(block),
                                 predictor.above(block, column), values);
        check(selector >= 0 && selector <= 64);
        predictor.predict(block, column, vp6ReferenceOfType(m.type), values);
        vp6DequantiseAndTransform(values, selector, factors, residual);
      }
    }
  }

  Vp6HuffmanCoder coder;
  coder.rebuild(coefficients);
  Vp6HuffmanReader reader(partition);
  for (int block = 0; block < 6 * kColumns * kRows && reader.bitPosition() <= 8 * partition.size() + 64;
       ++block) {
    Vp6Coefficients values{};
    const int selector = coder.decodeBlock(reader, coefficients, block % 6 < 4 ? 0 : 1, values);
    check(selector >= 0 && selector <= 64);
    vp6DequantiseAndTransform(values, selector, factors, residual);
  }
  return 0;
}
