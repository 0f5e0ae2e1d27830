// SorensonVideoDecompressor: the decoder of FLV video codec 2 (Sorenson
// H.263), for a stream's video messages and a movie's embedded video
// frames. It owns one decoder core, rebuilds it when a picture of another
// size arrives (above 32,766 a side it is left without one), and converts
// each decoded picture into the display object's frame bitmap or keeps it
// for the renderer to fetch through pixelSource().
//
// Invariant: a frame that fails to decode answers 0 and leaves the
// previous picture and the decoded-frame count as they were.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/video/SorensonDecoder.h"
#include "media/video/VideoDecompressor.h"

namespace media {

class SorensonVideoDecompressor final : public VideoDecompressor {
 public:
  // With a core for 320 x 240 (none when memory runs out).
  SorensonVideoDecompressor(VideoContext* context, VideoDecompressorOwner* owner);

  int32_t codecAt(int32_t index) const override { return index == 0 ? kCodec : -1; }
  // A stream's video message: the FLV video byte, then the picture. A
  // frame type of 0 decodes nothing. The picture stays in the core for
  // currentPicture and the fetches.
  int32_t decodeMessage(const VideoPacket& packet, int32_t flag) override;
  using VideoDecompressor::decodeMessage;
  const YuvPicture* currentPicture(int32_t width, int32_t height) override;
  uint32_t decodedFrames() override { return m_decodedFrames; }

  // Decodes a picture (no video byte) for a display object: its frame
  // bitmap is sized for the picture (drawn straight from the core when
  // direct), and a 32-bit bitmap receives the converted picture unless
  // decodeOnly. Without a target the picture is only decoded. True for a
  // decoded picture.
  bool decodePicture(VideoFrameTarget* target, VideoRenderContext* renderContext, const uint8_t* data,
                     size_t length, bool allowDirect, bool decodeOnly);
  // A stream's message decoded into the target's 32-bit frame bitmap.
  int32_t decompressMessage(VideoFrameTarget* target, const VideoPacket& packet, bool decodeOnly) override;
  // A movie's embedded frame: converted into the target's 32-bit bitmap.
  // The renderer samples frame bitmaps of their own pixels only (no render
  // context supplies a movie's frames), so the frame is never left to the
  // output as the pixel-source kind.
  bool decompressFrame(VideoFrameTarget* target, const uint8_t* data, size_t length) override {
    return decodePicture(target, nullptr, data, length, false, false);
  }
  // An intra picture, or a header that cannot be read.
  bool isKeyFrame(const uint8_t* data, size_t length) override;
  // The core the renderer fetches pixels from (null without one).
  const VideoCodecHandle* pixelSource() const { return m_core; }

  static constexpr int32_t kCodec = 2;

 private:
  ~SorensonVideoDecompressor() override;
  void rebuildCore(int32_t width, int32_t height);

  VideoCodecHandle* m_core = nullptr;
  uint32_t m_decodedFrames = 0;
  YuvPicture m_picture;
};

// The factories' maker for Sorenson H.263 (the player is not needed).
VideoDecompressor* makeSorensonDecompressor(VideoPlayer* player, VideoContext* context,
                                            VideoDecompressorOwner* owner);

}  // namespace media
