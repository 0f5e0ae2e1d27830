// ZLibVideoDecompressor: the decoder of the FLV screen-video codecs 3 and
// 6. A frame carries, for each block of the grid (BlockedCodec), nothing
// (the block is unchanged) or the block's pixels deflated; the second
// version adds a palette, colour-coded pixels (palette indexes mixed with
// 15-bit colours), updates of a band of rows and streams primed with the
// block's earlier pixels. Every block keeps its pixels between frames, and
// the whole picture is copied into the display object's 32-bit frame
// bitmap after each frame: there is no YUV picture to fetch.
//
// Invariant: a frame that fails to parse answers 0 and leaves the bitmap
// as it was (blocks decoded before the fault keep their new pixels); no
// inflation writes past the buffer it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/video/BlockedCodec.h"
#include "media/video/VideoDecompressor.h"

namespace media {

class ZLibVideoDecompressor final : public VideoDecompressor, public BlockedCodec {
 public:
  static constexpr int32_t kPaletteEntries = 128;

  ZLibVideoDecompressor(VideoContext* context, VideoDecompressorOwner* owner);

  // 3 at index 0, 6 at index 1.
  int32_t codecAt(int32_t index) const override;
  // A stream's video message (the video byte first), decoded into the
  // blocks only.
  int32_t decodeMessage(const VideoPacket& packet, int32_t flag) override;
  using VideoDecompressor::decodeMessage;
  // The same into the target's frame bitmap.
  int32_t decompressMessage(VideoFrameTarget* target, const VideoPacket& packet, bool decodeOnly) override {
    return decodeFrame(target, packet.data, packet.length, decodeOnly) ? kNewPicture : kDecodedNothing;
  }
  // Always null: the picture is copied into the frame bitmap.
  const YuvPicture* currentPicture(int32_t /*width*/, int32_t /*height*/) override { return nullptr; }
  uint32_t decodedFrames() override { return m_decodedFrames; }
  // An embedded frame, in the same layout as a stream's message.
  bool decompressFrame(VideoFrameTarget* target, const uint8_t* data, size_t length) override {
    return decodeFrame(target, data, length, false);
  }
  // A frame of at least 5 bytes whose frame type (high four bits of the
  // first byte) is 1.
  bool isKeyFrame(const uint8_t* data, size_t length) override;

  // Decodes one frame (the video byte, then the frame header and blocks).
  // With a target its bitmap is sized for the picture (32-bit, opaque) and,
  // unless decodeOnly, receives the whole picture. True for a decoded
  // frame.
  bool decodeFrame(VideoFrameTarget* target, const uint8_t* data, size_t length, bool decodeOnly);

  // zlib's one-shot inflation: an empty input leaves the length as it is
  // and succeeds.
  bool decompressBlock(uint8_t* output, int32_t* outputLength, const uint8_t* input,
                       int32_t inputLength) override;

  // The palette (0x00RRGGBB), the default until a frame carries one.
  const uint32_t* palette() const { return m_palette.data(); }
  static uint32_t defaultPaletteEntry(int32_t index);
  // The 15-bit colour (red, green, blue in five bits each) as 0x00RRGGBB.
  static uint32_t colour15(uint32_t colour);
  // Colour-coded entries (a byte below 128: a palette index; otherwise
  // with the next byte a 15-bit colour) converted into blue, green, red
  // bytes until the output is full; the bytes written.
  static int32_t convertColourCoded(const uint8_t* input, int32_t inputLength, const uint32_t* palette,
                                    uint8_t* output, int32_t outputRoom);

 private:
  ~ZLibVideoDecompressor() override = default;

  class Reader;
  bool setUpGrid(int32_t width, int32_t height, int32_t blockWidth, int32_t blockHeight);
  bool ensureScratch();
  void readPalette(Reader& reader);
  bool readImageBlocks(Reader& reader, bool secondVersion);
  bool decodeBlock(ScreenVideoBlock& block, const uint8_t* data, int32_t size, bool secondVersion);
  bool decodeStreamedBlock(ScreenVideoBlock& block, const uint8_t* data, int32_t size);
  void copyIntoBitmap(VideoFrameTarget& target) const;

  std::vector<uint32_t> m_palette;
  uint32_t m_decodedFrames = 0;
};

// The factories' maker for screen video (no player is needed).
VideoDecompressor* makeScreenVideoDecompressor(VideoPlayer* player, VideoContext* context,
                                               VideoDecompressorOwner* owner);

}  // namespace media
