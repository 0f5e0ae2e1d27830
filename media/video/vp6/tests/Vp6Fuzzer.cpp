// libFuzzer target of the VP6 core. First the token and vector decoders:
// the input is read as a partition by the boolean decoder (model updates,
// then macroblocks of a small grid with their types, vectors and six
// blocks of tokens, each predicted, dequantised and transformed) and again
// by the Huffman reader (trees from the updated models). Then whole frames
// through decodeVp6Frame: the input's pieces become a stream of key and
// inter frames, the key frames' sizes written by the test encoder (at most
// 4 x 4 macroblocks, so a run stays short) and everything after them taken
// from the input, decoded by a colour core and, when the input asks, by an
// alpha core attached to it. Every index from the stream must stay in its
// table (the address sanitizer catches one that does not), every selector
// in 0..64, every type in 0..9, and a frame that decodes must give its
// picture at its coded size. The shipped record of the format's tables is
// used, as the program uses it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "media/video/vp6/Vp6BoolDecoder.h"
#include "media/video/vp6/Vp6Coefficients.h"
#include "media/video/vp6/Vp6Decoder.h"
#include "media/video/vp6/Vp6HuffmanTokens.h"
#include "media/video/vp6/Vp6InverseTransform.h"
#include "media/video/vp6/Vp6MacroblockModes.h"
#include "media/video/vp6/tests/Vp6BoolEncoder.h"

namespace {

using namespace media::vp6;
using media::VideoCodecHandle;

constexpr int kColumns = 4;
constexpr int kRows = 3;

void check(bool condition) {
  if (!condition) std::abort();
}

void fuzzTokensAndVectors(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const bool keyFrame = (data[0] & 1) != 0;
  const int subVersion = data[0] >> 1 & 7;
  const std::span<const uint8_t> partition(data + 1, size - 1);
  const Vp6FormatTables& tables = shippedVp6FormatTables();

  VP6BoolDecoder decoder(partition);
  Vp6CoefficientModels coefficients;
  updateVp6CoefficientModels(decoder, coefficients, true, subVersion, tables);
  if (!keyFrame) updateVp6CoefficientModels(decoder, coefficients, false, subVersion, tables);
  Vp6ModeModels modeModels;
  modeModels.resetForKeyFrame();
  modeModels.updateForInterFrame(decoder, tables);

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
}

// A key frame: the header bytes from the piece's first two, the partition
// offset from the next two where the header has one, the sizes (1..4
// macroblocks each way, from the first byte) by the encoder, and the rest
// of the piece as literal bits after them, so the sizes read as written.
std::vector<uint8_t> keyFrameOf(std::span<const uint8_t> piece) {
  const uint8_t first = piece.size() > 0 ? piece[0] : 0;
  const uint8_t second = piece.size() > 1 ? piece[1] : 0;
  std::vector<uint8_t> frame = {uint8_t(first & 0x7F), second};
  const bool separated = (first & 1) != 0;
  const int filterHeader = second >> 1 & 3;
  size_t used = 2;
  if (separated || filterHeader == 0) {
    for (; used < 4; ++used) frame.push_back(used < piece.size() ? piece[used] : 0);
  }
  test::Vp6BoolEncoder encoder;
  const int rows = 1 + (first >> 1 & 3), columns = 1 + (first >> 3 & 3);
  for (int value : {rows, columns, rows, columns}) encoder.literal(8, uint32_t(value));
  for (size_t i = used; i < piece.size(); ++i) encoder.literal(8, piece[i]);
  const std::vector<uint8_t> coded = encoder.bytes();
  frame.insert(frame.end(), coded.begin(), coded.end());
  return frame;
}

// Decodes the frame in the core and, when it decodes, fetches its picture
// at the coded size of the last key frame, converted unless the core is
// an alpha core (its luma plane is all it has, as the front end uses it).
void decodeAndFetch(VideoCodecHandle* core, const std::vector<uint8_t>& frame, int32_t width, int32_t height,
                    bool convert, std::vector<uint32_t>& pixels) {
  if (decodeVp6Frame(core, frame.data(), frame.size()) != 0) {
    check(getVp6Picture(core, nullptr, 0, 0) != 0);
    return;
  }
  if (!convert) {
    check(getVp6Picture(core, nullptr, width, height) == 0);
    return;
  }
  pixels.assign(size_t(width) * size_t(height), 0);
  const media::FrameOutput output{
      media::kFrameOutputArgb32, width, height, false, width * 4, reinterpret_cast<uint8_t*>(pixels.data())};
  check(getVp6Picture(core, &output, width, height) == 0);
}

void fuzzWholeFrames(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const bool withAlpha = (data[0] & 1) != 0;
  const Vp6FormatTables& tables = shippedVp6FormatTables();
  VideoCodecHandle* colour = createVp6Core(tables);
  VideoCodecHandle* alpha = withAlpha ? createVp6Core(tables) : nullptr;
  check(colour && (alpha || !withAlpha));
  std::vector<uint32_t> pixels;
  int32_t width = 0, height = 0;
  // Pieces: a length byte (times 8, plus 1), then the piece; a piece whose
  // first byte has bit 7 clear is a key frame, any other an inter frame as
  // it is.
  size_t position = 1;
  for (int frames = 0; position < size && frames < 8; ++frames) {
    const size_t length = std::min(size_t(data[position]) * 8 + 1, size - position - 1);
    const std::span<const uint8_t> piece(data + position + 1, length);
    position += 1 + length;
    std::vector<uint8_t> frame;
    if (!piece.empty() && (piece[0] & 0x80) == 0) {
      frame = keyFrameOf(piece);
      // A header that fails leaves the buffers, and so the size, as they were.
      int32_t codedWidth = 0, codedHeight = 0;
      if (readVp6Header(colour, frame.data(), frame.size(), &codedWidth, &codedHeight) == 0) {
        width = codedWidth;
        height = codedHeight;
      }
    } else {
      frame.assign(piece.begin(), piece.end());
    }
    if (alpha) {
      decodeAndFetch(alpha, frame, width, height, false, pixels);
      attachVp6Alpha(colour, alpha);
    }
    decodeAndFetch(colour, frame, width, height, true, pixels);
  }
  destroyVp6Core(alpha);
  destroyVp6Core(colour);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzTokensAndVectors(data, size);
  fuzzWholeFrames(data, size);
  return 0;
}
