// The VP6 frame sequence: header (a most-significant-first reader over the
// first bytes, then the boolean decoder), the model updates, the
// macroblock loop over the picture and the frame rotation with border
// extension and golden refresh.
#include "media/video/vp6/Vp6Decoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "media/video/vp6/Vp6BoolDecoder.h"
#include "media/video/vp6/Vp6Coefficients.h"
#include "media/video/vp6/Vp6HuffmanTokens.h"
#include "media/video/vp6/Vp6InverseTransform.h"
#include "media/video/vp6/Vp6MacroblockModes.h"
#include "media/video/vp6/Vp6Prediction.h"

namespace media::vp6 {

namespace {

// Border of the luma plane in samples on each side; chroma planes get half of it, 24.
constexpr int kFrameBorder = 48;

// Most significant bit first over the frame's first bytes; bits past the
// end read as 0.
class VP6HeaderReader {
 public:
  explicit VP6HeaderReader(std::span<const uint8_t> data) : data_(data) {}
  // Advances position_ even past the end, so a short frame yields zeros instead of a failure. With
  // position_ 9 the bit comes from byte 1, shifted down by 7 - 1 = 6.
  uint32_t bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i, ++position_) {
      const size_t byte = position_ >> 3;
      const int bit = byte < data_.size() ? data_[byte] >> (7 - (position_ & 7)) & 1 : 0;
      value = value << 1 | uint32_t(bit);
    }
    return value;
  }

 private:
  std::span<const uint8_t> data_;
  size_t position_ = 0;
};

// One bordered frame: three planes in one allocation aligned to 32 bytes.
struct VP6Frame {
  int lumaWidth = 0, lumaHeight = 0, lumaStride = 0;
  int chromaWidth = 0, chromaHeight = 0, chromaStride = 0;
  uint8_t* y = nullptr;
  uint8_t* u = nullptr;
  uint8_t* v = nullptr;
  std::vector<uint8_t> allocation;
  uint8_t* base = nullptr;
  size_t bytes = 0;

  // Lays out Y, U and V one after the other, each with its border, and answers false when memory
  // runs out. For a width of 320 the luma stride is (320 + 96 + 15) & ~15 = 416 and the chroma
  // stride (160 + 48 + 15) & ~15 = 208; rounding to 16 keeps rows equally aligned. With lumaOnly
  // the chroma pointers stay null, which callers use as the test for missing chroma.
  bool allocate(int width, int height, bool lumaOnly) {
    lumaWidth = width;
    lumaHeight = height;
    lumaStride = (width + 2 * kFrameBorder + 15) & ~15;
    chromaWidth = width / 2;
    chromaHeight = height / 2;
    chromaStride = (width / 2 + kFrameBorder + 15) & ~15;
    const size_t lumaBytes = size_t(lumaStride) * size_t(height + 2 * kFrameBorder);
    const size_t chromaBytes = lumaOnly ? 0 : size_t(chromaStride) * size_t(height / 2 + kFrameBorder);
    bytes = lumaBytes + 2 * chromaBytes;
    try {
      // The 31 spare bytes leave room to move base up to the next multiple of 32.
      allocation.assign(bytes + 31, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    // An address that is 8 past a multiple of 32 moves up by 24; the outer modulo turns a shift of
    // 32 into 0 for an address already aligned.
    base = allocation.data() + ((32 - reinterpret_cast<uintptr_t>(allocation.data()) % 32) % 32);
    // The plane pointers name the first picture sample, not the border, so negative offsets of up
    // to the border size stay inside the allocation.
    y = base + size_t(kFrameBorder) * size_t(lumaStride) + kFrameBorder;
    if (lumaOnly) {
      u = v = nullptr;
      return true;
    }
    uint8_t* chroma = base + lumaBytes;
    u = chroma + size_t(kFrameBorder / 2) * size_t(chromaStride) + kFrameBorder / 2;
    v = u + chromaBytes;
    return true;
  }

  // Index 0 is luma, 1 is U and 2 is V. The chroma origins are null in a luma-only frame.
  Vp6PlaneView plane(int index) const {
    if (index == 0) return {y, lumaStride, lumaWidth, lumaHeight, kFrameBorder};
    return {index == 1 ? u : v, chromaStride, chromaWidth, chromaHeight, kFrameBorder / 2};
  }
};

// Repeats a plane's edge samples over its border.
void extendBorders(uint8_t* origin, int stride, int width, int height, int border) {
  // The side borders come first, because the row copies below take whole bordered lines and so
  // fill the corners too.
  for (int row = 0; row < height; ++row) {
    uint8_t* line = origin + row * stride;
    std::memset(line - border, line[0], size_t(border));
    std::memset(line + width, line[width - 1], size_t(border));
  }
  const size_t lineBytes = size_t(width + 2 * border);
  for (int row = 1; row <= border; ++row) {
    std::memcpy(origin - row * stride - border, origin - border, lineBytes);
    std::memcpy(origin + (height - 1 + row) * stride - border, origin + (height - 1) * stride - border,
                lineBytes);
  }
}

}  // namespace

// Each frame passes through readHeader, the model updates and decodeMacroblocks in that order, all
// taking bits from the same boolDecoder_; a step skipped or moved would shift the reading of
// everything after it. Header fields, models and frames persist between calls, since an inter
// frame builds on what earlier frames left.
class VP6Decoder final : public VideoCodecCore {
 public:
  explicit VP6Decoder(const Vp6FormatTables& tables) : tables_(tables) {}

  // 0, or kVp6ErrorHeader; the boolean decoder is left after the header.
  int32_t readHeader(std::span<const uint8_t> data);
  int32_t decodeFrame(std::span<const uint8_t> data);

  int blockColumns() const { return mbColumns_ * 2; }
  int blockRows() const { return mbRows_ * 2; }

  bool error = false;
  bool lumaOnly = false;
  // Either null or the address of frames_[1]. The rotation swaps frame contents, not array slots,
  // so the address stays the same while the picture behind it changes.
  const VP6Frame* lastDecoded = nullptr;
  // Borrowed from the alpha core's frame, not owned here.
  const uint8_t* alphaPlane = nullptr;
  int alphaStride = 0;
  int alphaWidth = 0;
  int alphaHeight = 0;
  int bufferBuilds = 0;

 private:
  bool allocateBuffers(int mbColumns, int mbRows);
  int32_t decodeMacroblocks();
  void decodeMacroblock(int row, int column, const Vp6MacroblockModes& modes);
  int decodeTokens(int block, int column, Vp6Coefficients& coefficients);

  const Vp6FormatTables& tables_;
  // Header state.
  int frameType_ = 0;
  // -1 lies outside the 6-bit range 0..63, so the first header computes the factors.
  int quantiser_ = -1;
  bool separated_ = false;
  int subVersion_ = 0;
  // Set by key frames only; inter frames read it to learn their own header layout.
  int filterHeader_ = 0;
  bool goldenRefresh_ = false;
  int deblocking_ = 0;
  int filterMode_ = 0;
  int varianceThreshold_ = 0;
  int maxVectorLengthCode_ = 0;
  // Index into the 17 four-tap tables. The stream's 4-bit field reaches 0..15; 16 is the fixed
  // choice below sub-version 8.
  int filterSelection_ = 16;
  bool huffman_ = false;
  // Counted in bytes from the frame's first byte, not from the end of the header.
  size_t partitionOffset_ = 0;
  // Sizes.
  int mbColumns_ = 0;
  int mbRows_ = 0;

  VP6BoolDecoder boolDecoder_;
  VP6BoolDecoder coefficientDecoder_;
  Vp6HuffmanReader huffmanReader_;
  Vp6HuffmanCoder huffmanCoder_;
  // When false, tokens follow the modes in boolDecoder_ itself.
  bool coefficientsSeparate_ = false;

  Vp6ModeModels modeModels_;
  Vp6CoefficientModels coefficientModels_;
  Vp6Dequantisation factors_;
  Vp6MacroblockGrid grid_;
  Vp6ModeDecoder modeDecoder_;
  Vp6DcPredictor dcPredictor_;
  Vp6PredictionSettings prediction_;

  VP6Frame frames_[3];  // current, previous, golden
};

// The first 8 bits are common to both frame types; the rest differs. A key frame carries its
// version, filter header and size, while an inter frame reuses those of the last key frame.
int32_t VP6Decoder::readHeader(std::span<const uint8_t> data) {
  VP6HeaderReader reader(data);
  const int frameType = int(reader.bits(1));
  const int quantiser = int(reader.bits(6));
  const bool separated = reader.bits(1) != 0;
  if (frameType == 0) {
    const int subVersion = int(reader.bits(5));
    if (subVersion > 8) return kVp6ErrorHeader;
    const int filterHeader = int(reader.bits(2));
    if (reader.bits(1) != 0) return kVp6ErrorHeader;  // interlaced
    // Key frames have used 8 + 5 + 2 + 1 = 16 bits here, so the boolean data starts at byte 2, or
    // at byte 4 after a 16-bit partition offset.
    size_t start = 2;
    partitionOffset_ = 0;
    if (separated || filterHeader == 0) {
      partitionOffset_ = reader.bits(16);
      start = 4;
    }
    // Clamping the start keeps subspan within range for a frame shorter than its header.
    boolDecoder_.start(data.subspan(std::min(start, data.size())));
    const int mbRows = int(boolDecoder_.literal(8));
    const int mbColumns = int(boolDecoder_.literal(8));
    // These values are dropped but must be read, as the boolean decoder reaches later fields only
    // through them.
    boolDecoder_.literal(8);  // displayed rows and columns, and the scaling
    boolDecoder_.literal(8);
    boolDecoder_.literal(2);
    if (mbRows == 0 || mbColumns == 0) return kVp6ErrorHeader;
    // A key frame of unchanged size keeps its buffers, and with them lastDecoded.
    if (mbRows != mbRows_ || mbColumns != mbColumns_) {
      if (!allocateBuffers(mbColumns, mbRows)) return kVp6ErrorHeader;
    }
    subVersion_ = subVersion;
    filterHeader_ = filterHeader;
    goldenRefresh_ = false;
    if (filterHeader_ != 0) {
      if (boolDecoder_.bit()) {
        filterMode_ = 2;
        // Below sub-version 8 the code is in steps of 32: a code of 3 gives 96, while from version
        // 8 on it stays 3.
        varianceThreshold_ = int(boolDecoder_.literal(5)) << (subVersion_ < 8 ? 5 : 0);
        maxVectorLengthCode_ = int(boolDecoder_.literal(3));
      } else {
        filterMode_ = boolDecoder_.bit() ? 1 : 0;
      }
      filterSelection_ = subVersion_ >= 8 ? int(boolDecoder_.literal(4)) : 16;
    }
  } else {
    // Sizes are 0 until a key frame has built the buffers, and again after a failed build, so an
    // inter frame has nothing to predict from.
    if (mbRows_ == 0 || mbColumns_ == 0) return kVp6ErrorHeader;
    // Only the 8 common bits precede the boolean data here: start at byte 1, or byte 3 with the
    // offset.
    size_t start = 1;
    partitionOffset_ = 0;
    if (separated || filterHeader_ == 0) {
      partitionOffset_ = reader.bits(16);
      start = 3;
    }
    boolDecoder_.start(data.subspan(std::min(start, data.size())));
    goldenRefresh_ = boolDecoder_.bit() != 0;
    if (filterHeader_ != 0) {
      deblocking_ = boolDecoder_.bit();
      // Results are 0, 2 or 3; 1 does not occur.
      if (deblocking_ != 0) deblocking_ = 2 + boolDecoder_.bit();
      if (subVersion_ < 8) {
        filterSelection_ = 16;
      } else if (boolDecoder_.bit()) {
        if (boolDecoder_.bit()) {
          filterMode_ = 2;
          varianceThreshold_ = int(boolDecoder_.literal(5));
          maxVectorLengthCode_ = int(boolDecoder_.literal(3));
        } else {
          filterMode_ = boolDecoder_.bit() ? 1 : 0;
        }
        filterSelection_ = int(boolDecoder_.literal(4));
      }
    }
  }
  huffman_ = boolDecoder_.bit() != 0;
  frameType_ = frameType;
  separated_ = separated;
  if (quantiser != quantiser_) {
    quantiser_ = quantiser;
    factors_ = vp6Dequantisation(quantiser);
  }
  return 0;
}

// Rebuilds all three frames together, so they share one layout, which the golden copy in
// decodeFrame relies on. On failure the sizes become 0, which rejects inter frames and makes the
// next key frame try again.
bool VP6Decoder::allocateBuffers(int mbColumns, int mbRows) {
  for (VP6Frame& frame : frames_) {
    if (!frame.allocate(mbColumns * 16, mbRows * 16, lumaOnly)) {
      mbColumns_ = mbRows_ = 0;
      lastDecoded = nullptr;
      return false;
    }
  }
  mbColumns_ = mbColumns;
  mbRows_ = mbRows;
  grid_.resize(mbColumns, mbRows);
  // The new frames hold no decoded picture yet, so a fetch fails until the next decode.
  lastDecoded = nullptr;
  ++bufferBuilds;
  return true;
}

int32_t VP6Decoder::decodeFrame(std::span<const uint8_t> data) {
  if (readHeader(data) != 0) return kVp6ErrorFrame;
  const bool key = frameType_ == 0;

  coefficientsSeparate_ = separated_ || filterHeader_ == 0;
  if (coefficientsSeparate_) {
    const std::span<const uint8_t> partition = data.subspan(std::min(partitionOffset_, data.size()));
    if (huffman_) {
      huffmanReader_ = Vp6HuffmanReader(partition);
    } else {
      coefficientDecoder_.start(partition);
    }
  }

  if (key) {
    modeModels_.resetForKeyFrame();
    // Key frames never call modeDecoder_.decode, so the grid is set here for the inter frame that
    // follows.
    grid_.markAllIntra();
  } else {
    modeModels_.updateForInterFrame(boolDecoder_, tables_);
  }
  updateVp6CoefficientModels(boolDecoder_, coefficientModels_, key, subVersion_, tables_);
  // Must follow the model update, since the Huffman coder is rebuilt from the updated models.
  if (huffman_) huffmanCoder_.rebuild(coefficientModels_);

  prediction_.filterHeader = filterHeader_;
  prediction_.deblocking = deblocking_;
  prediction_.edgeThreshold = vp6EdgeThreshold(quantiser_);
  prediction_.filterMode = filterMode_;
  prediction_.varianceThreshold = varianceThreshold_;
  prediction_.maxVectorLengthCode = maxVectorLengthCode_;
  const size_t selection = size_t(std::clamp(filterSelection_, 0, kVp6FilterSelections - 1));
  prediction_.fourTap = &tables_.fourTap[selection];

  decodeMacroblocks();

  // The frame just decoded becomes the previous one, its borders filled.
  std::swap(frames_[0], frames_[1]);
  VP6Frame& decoded = frames_[1];
  // Later frames may predict from beyond the picture's edge, so the borders must be filled before
  // this frame serves as a reference.
  extendBorders(decoded.y, decoded.lumaStride, decoded.lumaWidth, decoded.lumaHeight, kFrameBorder);
  if (decoded.u) {
    extendBorders(decoded.u, decoded.chromaStride, decoded.chromaWidth, decoded.chromaHeight,
                  kFrameBorder / 2);
    extendBorders(decoded.v, decoded.chromaStride, decoded.chromaWidth, decoded.chromaHeight,
                  kFrameBorder / 2);
  }
  // Copies the whole block, borders included, after they are filled; golden therefore needs no
  // extension of its own.
  if (key || goldenRefresh_) std::memcpy(frames_[2].base, decoded.base, decoded.bytes);
  lastDecoded = &frames_[1];
  return 0;
}

int32_t VP6Decoder::decodeMacroblocks() {
  const bool key = frameType_ == 0;
  dcPredictor_.startFrame(blockColumns(), subVersion_);
  modeDecoder_.startFrame();
  for (int row = 0; row < mbRows_; ++row) {
    // Left records must not carry over from the end of the row above.
    dcPredictor_.startRow();
    for (int column = 0; column < mbColumns_; ++column) {
      Vp6MacroblockModes modes;
      if (!key) {
        modes = modeDecoder_.decode(boolDecoder_, modeModels_, grid_, row, column);
        // A vector outside the allowed area ends the frame's loop.
        const int x = column * 64, y = row * 64;
        bool within = true;
        // Positions are in quarter samples: a macroblock is 64 units wide and an 8-sample block
        // 32. Block 3 of the macroblock at column 2, row 1 is checked at x = 128 + 32 = 160, y =
        // 64 + 32 = 96. Other inter types are checked once, as a 16-sample square with the vector
        // of block 0.
        if (modes.type == kVp6FourVectors) {
          for (int b = 0; b < 4; ++b)
            within = within && vp6VectorWithinLimits(x + (b & 1) * 32, y + (b >> 1) * 32, 8, modes.blocks[b],
                                                     mbColumns_, mbRows_);
        } else if (modes.type != kVp6Intra) {
          within = vp6VectorWithinLimits(x, y, 16, modes.blocks[0], mbColumns_, mbRows_);
        }
        if (!within) return 0;
      }
      decodeMacroblock(row, column, modes);
    }
  }
  return 0;
}

// Huffman tokens are used only with a separate partition; otherwise the boolean decoder reads
// them, from the partition or from behind the modes. Only the boolean path uses the left and above
// DC contexts.
int VP6Decoder::decodeTokens(int block, int column, Vp6Coefficients& coefficients) {
  const int planeType = block < 4 ? 0 : 1;
  if (coefficientsSeparate_ && huffman_)
    return huffmanCoder_.decodeBlock(huffmanReader_, coefficientModels_, planeType, coefficients);
  VP6BoolDecoder& decoder = coefficientsSeparate_ ? coefficientDecoder_ : boolDecoder_;
  return decodeVp6BlockTokens(decoder, coefficientModels_, planeType, dcPredictor_.left(block),
                              dcPredictor_.above(block, column), coefficients);
}

// Handles the four luma blocks, then U and V, in stream order. Each block goes from tokens through
// DC prediction and the transform to a residual, which is added to the predicted samples in
// frames_[0].
void VP6Decoder::decodeMacroblock(int row, int column, const Vp6MacroblockModes& modes) {
  const uint8_t reference = vp6ReferenceOfType(modes.type);
  VP6Frame& current = frames_[0];
  const VP6Frame& source = frames_[reference == 2 ? 2 : 1];
  const bool chromaToo = !lumaOnly && current.u != nullptr && source.u != nullptr;
  for (int block = 0; block < 6; ++block) {
    Vp6Coefficients coefficients{};
    const int selector = decodeTokens(block, column, coefficients);
    // Works on the DC before dequantisation, so neighbouring records hold quantised values.
    dcPredictor_.predict(block, column, reference, coefficients);
    std::array<int16_t, 64> residual;
    vp6DequantiseAndTransform(coefficients, selector, factors_, residual);
    // Skips chroma only now: its tokens had to be read to reach the next macroblock's, and its DC
    // records kept up.
    if (block >= 4 && !chromaToo) continue;

    const int plane = block < 4 ? 0 : block - 3;
    // Block 3 at column 2, row 1 lands at x = 32 + 8 = 40, y = 16 + 8 = 24; that macroblock's
    // chroma blocks land at 16, 8.
    const int x = block < 4 ? column * 16 + (block & 1) * 8 : column * 8;
    const int y = block < 4 ? row * 16 + (block >> 1) * 8 : row * 8;
    Vp6Block prediction;
    if (reference == 0) {
      // Intra blocks have no source frame; the residual is added to a flat mid-grey of 128.
      prediction.fill(128);
    } else {
      predictVp6Block(source.plane(plane), x, y, modes.blocks[block], block >= 4, prediction_, prediction);
    }
    const Vp6PlaneView out = current.plane(plane);
    reconstructVp6Block(prediction, residual, const_cast<uint8_t*>(out.origin) + y * out.stride + x,
                        out.stride);
  }
}

VideoCodecHandle* createVp6Core(const Vp6FormatTables& tables) {
  auto* handle = new (std::nothrow) VideoCodecHandle{};
  if (!handle) return nullptr;
  handle->planes = new (std::nothrow) VideoPlanes{};
  handle->table = createYuvConversionTable();
  handle->core = new (std::nothrow) VP6Decoder(tables);
  // Any part that could not be made sends the whole handle through destroyVp6Core, so the caller
  // gets a complete core or null.
  if (!handle->planes || !handle->table || !handle->core) {
    destroyVp6Core(handle);
    return nullptr;
  }
  return handle;
}

int32_t destroyVp6Core(VideoCodecHandle* handle) {
  if (!handle) return 0;
  destroyYuvConversionTable(handle->table);
  delete handle->core;
  delete handle->planes;
  delete handle;
  return 0;
}

void setVp6Option(VideoCodecHandle*, int32_t, int32_t) {}

VP6Decoder* vp6DecoderOf(VideoCodecHandle* handle) {
  // The cast is unchecked: the handle must come from createVp6Core.
  return handle ? static_cast<VP6Decoder*>(handle->core) : nullptr;
}

int vp6BufferBuilds(const VP6Decoder& decoder) { return decoder.bufferBuilds; }

namespace {

void clearPicture(VideoCodecHandle* handle) {
  *handle->planes = VideoPlanes{};
  handle->width = handle->height = 0;
  handle->lumaStride = handle->chromaStride = 0;
}

}  // namespace

// Runs the decoder's full header step, so it can rebuild the buffers and changes the state that
// later frames use. After success the handle names no picture until getVp6Picture is called.
int32_t readVp6Header(VideoCodecHandle* handle, const uint8_t* data, size_t length, int32_t* width,
                      int32_t* height) {
  VP6Decoder* decoder = vp6DecoderOf(handle);
  if (!decoder || !data) return kVp6ErrorHeader;
  // A damaged header leaves the last picture named, so that a renderer
  // reading the planes keeps showing it.
  const VideoPlanes planes = *handle->planes;
  const int32_t sizes[4] = {handle->width, handle->height, handle->lumaStride, handle->chromaStride};
  clearPicture(handle);
  if (decoder->readHeader({data, length}) != 0) {
    *handle->planes = planes;
    handle->width = sizes[0];
    handle->height = sizes[1];
    handle->lumaStride = sizes[2];
    handle->chromaStride = sizes[3];
    return kVp6ErrorHeader;
  }
  // The coded size is in whole macroblocks: 20 columns give 40 blocks and a width of 320.
  if (width) *width = decoder->blockColumns() * 8;
  if (height) *height = decoder->blockRows() * 8;
  return 0;
}

int32_t decodeVp6Frame(VideoCodecHandle* handle, const uint8_t* data, size_t length) {
  VP6Decoder* decoder = vp6DecoderOf(handle);
  if (!decoder) return kVp6ErrorFrame;
  // Null data counts as a failed frame and sets the error flag; the next good frame clears it.
  const int32_t result = data ? decoder->decodeFrame({data, length}) : kVp6ErrorFrame;
  decoder->error = result != 0;
  return result == 0 ? 0 : kVp6ErrorFrame;
}

int32_t getVp6Picture(VideoCodecHandle* handle, const FrameOutput* output, int32_t displayWidth,
                      int32_t displayHeight) {
  VP6Decoder* decoder = vp6DecoderOf(handle);
  if (!decoder) return kVp6ErrorFrame;
  // Clearing first means a refused fetch leaves no picture named.
  clearPicture(handle);
  const VP6Frame* frame = decoder->lastDecoded;
  if (decoder->error || !frame || frame->lumaWidth < displayWidth || frame->lumaHeight < displayHeight ||
      displayWidth < 0 || displayHeight < 0)
    return kVp6ErrorFrame;
  // An attached alpha plane must cover the display size as well.
  if (decoder->alphaPlane && (decoder->alphaWidth < displayWidth || decoder->alphaHeight < displayHeight))
    return kVp6ErrorFrame;
  // The handle borrows the decoder's memory; the next decoded frame rotates the buffers behind
  // these pointers.
  handle->planes->y = frame->y;
  handle->planes->u = frame->u;
  handle->planes->v = frame->v;
  handle->planes->a = decoder->alphaPlane;
  handle->lumaStride = frame->lumaStride;
  handle->chromaStride = frame->chromaStride;
  handle->alphaStride = decoder->alphaStride;
  handle->width = displayWidth;
  handle->height = displayHeight;
  // A failed conversion still leaves the planes and sizes named in the handle.
  if (output && convertCodecPicture(handle, output) != 0) return kVp6ErrorConversion;
  return 0;
}

void attachVp6Alpha(VideoCodecHandle* colour, VideoCodecHandle* alpha) {
  VP6Decoder* colourDecoder = vp6DecoderOf(colour);
  VP6Decoder* alphaDecoder = vp6DecoderOf(alpha);
  if (!colourDecoder || !alphaDecoder) return;
  alphaDecoder->lumaOnly = true;
  const VP6Frame* frame = alphaDecoder->lastDecoded;
  // Takes the alpha picture as it is now. The alpha core's next frame rotates its buffers, so
  // attaching again is what names the newer plane; without a decoded alpha frame this detaches it.
  colourDecoder->alphaPlane = frame ? frame->y : nullptr;
  colourDecoder->alphaStride = frame ? frame->lumaStride : 0;
  colourDecoder->alphaWidth = frame ? frame->lumaWidth : 0;
  colourDecoder->alphaHeight = frame ? frame->lumaHeight : 0;
  colour->alphaStride = colourDecoder->alphaStride;
  colour->planes->a = colourDecoder->alphaPlane;
}

}  // namespace media::vp6
