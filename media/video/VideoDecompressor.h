// VideoDecompressor: the counted base of the video decoders, one object per
// video source (a stream, or an embedded video object of a movie) that
// turns coded frames into a YUV picture. The base keeps the reference
// count, the back reference to the source that made it, the colour
// conversion with its picture outputs (the renderer's calls) and a scratch
// buffer; the decoders (Sorenson H.263, VP6, screen video) fill in the
// codec operations. Decoders read a message's payload as bytes
// (`VideoPacket`), so nothing here knows the player or its messages.
//
// Invariants: the count starts at 0 and the decoder is deleted by the
// release that brings it back to 0; the owner is cleared before the
// source's last release, so a frame still finishing never reaches a
// source that replaced its decoder. The count is atomic: a decoding thread
// may hold a reference of its own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace render {
class SBitmapCore;
}  // namespace render

namespace media {

// A coded video frame: a media message's payload and timestamp.
struct VideoPacket {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  uint32_t timestamp = 0;
};

// A decoded picture in 4:2:0 planes: Y at full size, U and V at half the
// width and height (rounded up).
struct YuvPicture {
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t* planes[3] = {};
  int32_t strides[3] = {};
};

// Rows blue, green, red of the coefficients for (Y - luma offset, U - 128,
// V - 128).
struct YuvColorMatrix {
  float rows[3][3] = {};
};

// ITU-R BT.601, video range.
inline constexpr YuvColorMatrix kBt601VideoRange = {{
    {1.164383f, 2.017230f, 0.0f},
    {1.164383f, -0.391762f, -0.812969f},
    {1.164383f, 0.0f, 1.596027f},
}};
inline constexpr int16_t kBt601LumaOffset = 16;

// The source that made a decoder (a stream or an embedded video object),
// as the decoder reports to it; the codecs that land add what they report.
class VideoDecompressorOwner {
 public:
  virtual ~VideoDecompressorOwner() = default;
  // Walks the source's queued video messages from the front, holding the
  // queue's lock, until visit answers true; a source without a queue has
  // nothing to walk. visit allocates nothing (a stream's sound thread
  // shares that lock). (VP6 chooses the message it decodes ahead this way.)
  using QueuedVideoVisitor = bool (*)(void* context, const VideoPacket& packet);
  virtual void visitQueuedVideo(QueuedVideoVisitor /*visit*/, void* /*context*/) {}
};

// The player's video context and the player as the decoders see them:
// identities until a decoder asks something of them.
class VideoContext {
 public:
  virtual ~VideoContext() = default;
};
class VideoPlayer {
 public:
  virtual ~VideoPlayer() = default;
};

// A render context a frame bitmap may be bound to (the hardware output);
// counted by whoever holds it.
class VideoRenderContext {
 public:
  virtual void addRef() = 0;
  virtual void release() = 0;

 protected:
  ~VideoRenderContext() = default;
};

// The display object whose bitmap a decoder draws frames into.
class VideoFrameTarget {
 public:
  virtual render::SBitmapCore& frameBitmap() = 0;
  // Its matrix has a non-zero cross term (b or c): the frame cannot be
  // handed to the output directly.
  virtual bool hasCrossTerms() const = 0;
  // Frees what the renderer made from the old frame.
  virtual void freeRenderData() = 0;
  // The render context the bitmap is bound to (null: none), binding it to
  // another, and the bitmap's surface state forgotten.
  virtual VideoRenderContext* boundRenderContext() const = 0;
  virtual void bindRenderContext(VideoRenderContext* context) = 0;
  virtual void resetSurfaceState() = 0;

 protected:
  ~VideoFrameTarget() = default;
};

class VideoDecompressor {
 public:
  // What decodeMessage answers.
  enum DecodeResult : int32_t { kDecodedNothing = 0, kNewPicture = 1, kDecodedWithoutPicture = 2 };

  VideoDecompressor(VideoContext* context, VideoDecompressorOwner* owner);
  VideoDecompressor(const VideoDecompressor&) = delete;
  VideoDecompressor& operator=(const VideoDecompressor&) = delete;

  void addRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
  // Deletes the decoder when the count reaches 0.
  void release();
  int32_t refCount() const { return m_refCount.load(std::memory_order_relaxed); }

  VideoDecompressorOwner* owner() const { return m_owner.load(std::memory_order_acquire); }
  // The source lets go (it replaces or drops the decoder).
  void clearOwner() { m_owner.store(nullptr, std::memory_order_release); }
  VideoContext* context() const { return m_context; }

  // --- Codec operations ---
  // The codec ids it decodes, by index from 0; -1 past the end.
  virtual int32_t codecAt(int32_t index) const = 0;
  // Decodes one coded frame (a DecodeResult).
  virtual int32_t decodeMessage(const VideoPacket& packet, int32_t flag) = 0;
  int32_t decodeMessage(const VideoPacket& packet) { return decodeMessage(packet, 0); }
  // The current picture for output at this size, or null.
  virtual const YuvPicture* currentPicture(int32_t width, int32_t height) = 0;
  // The coded frames it wants buffered before it presents; its answer on
  // an AVC packet; whether it may present with this many coded frames
  // queued; the frames decoded; whether it skips a frame; its reorder
  // depth (AVC). The base answers 0 to each.
  virtual uint32_t framesNeeded() { return 0; }
  virtual int32_t avcQuery(const VideoPacket& /*packet*/) { return 0; }
  virtual bool readyFor(uint32_t /*codedFrames*/) { return false; }
  virtual uint32_t decodedFrames() { return 0; }
  virtual bool skipsFrame(const VideoPacket& /*packet*/) { return false; }
  virtual uint32_t reorderDepth() { return 0; }
  virtual void flush() {}
  virtual void reset() {}
  // A movie's embedded frame (the picture without a video byte) decoded
  // into the target's frame bitmap; false when nothing was decoded (the
  // base decodes nothing).
  virtual bool decompressFrame(VideoFrameTarget* /*target*/, const uint8_t* /*data*/, size_t /*length*/) {
    return false;
  }
  // A stream's video message (the video byte first) decoded for a display
  // object: its frame bitmap receives the picture unless decodeOnly or
  // the decoder keeps the picture for the renderer's fetches. The base
  // decodes the message alone. A DecodeResult.
  virtual int32_t decompressMessage(VideoFrameTarget* /*target*/, const VideoPacket& packet,
                                    bool /*decodeOnly*/) {
    return decodeMessage(packet);
  }
  // Whether an embedded frame starts a picture that needs no earlier one
  // (the base cannot tell, so every frame is one).
  virtual bool isKeyFrame(const uint8_t* /*data*/, size_t /*length*/) { return true; }
  // A movie's embedded video: the character's codec id, told once by the
  // factory before the first frame (a decoder of several codecs lays its
  // frames out by it; the base has one layout).
  virtual void setEmbeddedCodec(int32_t /*codec*/) {}

  // --- Colour conversion and the picture outputs ---
  // Null selects BT.601 video range with luma offset 16.
  void setColorConversion(const YuvColorMatrix* matrix, int16_t lumaOffset);
  const YuvColorMatrix& colorMatrix() const { return m_matrix; }
  int16_t lumaOffset() const { return m_lumaOffset; }
  // The current picture of the size converted into the pixels: 16-bit RGB
  // 565 (rgb565) or 555, or 32-bit opaque 0xAARRGGBB; rows of width pixels,
  // or rowBytes apart. False when there is no picture.
  bool pictureTo16(int32_t width, int32_t height, uint16_t* pixels, bool rgb565);
  bool pictureTo16Rows(int32_t width, int32_t height, uint16_t* pixels, int32_t rowBytes, bool rgb565);
  bool pictureTo32(int32_t width, int32_t height, uint32_t* pixels);
  bool pictureTo32Rows(int32_t width, int32_t height, uint32_t* pixels, int32_t rowBytes);

  // --- Scratch buffer ---
  // At least size bytes: a smaller buffer is freed and one of exactly the
  // size made (the picture tag then -1); null when that fails.
  uint8_t* ensureScratchBuffer(size_t size);
  size_t scratchCapacity() const { return m_scratchCapacity; }
  // The tag of the picture cached in the scratch buffer (-1: none).
  int32_t pictureTag() const { return m_pictureTag; }
  void setPictureTag(int32_t tag) { m_pictureTag = tag; }
  // The renderer's span cache in the scratch buffer: the tag is the key of
  // the span held ((x & 0xFFFF0000) | y >> 16 of its start) and the length
  // the source pixels of it held. False when the span of the key is held
  // with at least length pixels (nothing changes); otherwise the key and
  // length are stored and true says the pixels must be fetched. The key -1
  // is never held.
  bool updateSpanCache(int32_t key, int32_t length);
  int32_t spanLength() const { return m_pictureTagLength; }

  // --- The frame bitmap ---
  // Sizes the target's bitmap for frames of width x height (a decoder
  // calls it when a frame of a new size arrives). Above 32,766 a side the
  // pixels are freed and false answered. Otherwise the bitmap holds a
  // cleared frame of the size: 32-bit (format 5) unless the frame goes to
  // the render context directly, untransformed and opaque, when the output
  // supplies the pixels (format 6).
  static bool prepareFrameBitmap(VideoRenderContext* renderContext, VideoFrameTarget& target, int32_t width,
                                 int32_t height, bool direct, bool alpha);

 protected:
  // Frees the scratch buffer.
  virtual ~VideoDecompressor();

 private:
  uint8_t* m_scratch = nullptr;
  size_t m_scratchCapacity = 0;
  int32_t m_pictureTag = -1;
  int32_t m_pictureTagLength = 0;
  std::atomic<int32_t> m_refCount{0};
  std::atomic<VideoDecompressorOwner*> m_owner;
  VideoContext* m_context;
  YuvColorMatrix m_matrix = kBt601VideoRange;
  int16_t m_lumaOffset = kBt601LumaOffset;
};

// The largest frame side a bitmap is made for.
inline constexpr int32_t kMaxVideoFrameSide = 32766;

// One row of a 4:2:0 picture converted (the loops of the outputs): y, u
// and v at the row's planes, width pixels.
void convertYuvRow32(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width,
                     const YuvColorMatrix& matrix, int16_t lumaOffset, uint32_t* out);
// Walks the first height rows of a 4:2:0 picture: writeRow(row, y, u, v,
// out) with the row's luma, its chroma rows (row / 2) and its output row,
// rows rowStep bytes apart from firstRow (a negative step writes
// bottom-up). The colour conversions of the outputs and of the codec cores
// share it.
template <typename Pixel, typename WriteRow>
void forEachYuvRow(const YuvPicture& picture, int32_t height, Pixel* firstRow, ptrdiff_t rowStep,
                   WriteRow writeRow) {
  auto* out = reinterpret_cast<uint8_t*>(firstRow);
  for (int32_t row = 0; row < height; ++row) {
    writeRow(row, picture.planes[0] + ptrdiff_t(row) * picture.strides[0],
             picture.planes[1] + ptrdiff_t(row / 2) * picture.strides[1],
             picture.planes[2] + ptrdiff_t(row / 2) * picture.strides[2],
             reinterpret_cast<Pixel*>(out + ptrdiff_t(row) * rowStep));
  }
}

void convertYuvRow16(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width,
                     const YuvColorMatrix& matrix, int16_t lumaOffset, bool rgb565, uint16_t* out);

}  // namespace media
