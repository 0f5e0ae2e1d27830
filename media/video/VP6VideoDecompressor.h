// VP6VideoDecompressor: the decoder of FLV video codecs 4 (VP6) and 5 (VP6
// with an alpha stream), for a stream's video messages and a movie's
// embedded frames. It drives one VP6 core for the colour picture and, for
// codec 5, a second core whose luma plane becomes the colour picture's
// alpha plane. With two or more processors a decoding thread decodes the
// next queued video message ahead, so the main thread finds it ready.
//
// Invariant (the hand-over): the colour core belongs to the decoding
// thread from the request event until its done event; the main thread
// waits on done before touching the core while a request is pending, and
// only the main thread writes the pending fields. No decode ahead starts
// while an alpha core exists; the alpha core is the main thread's alone.
#pragma once

#include <atomic>
#include <optional>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/video/VideoCodecHandle.h"
#include "media/video/VideoDecompressor.h"
#include "media/video/vp6/Vp6FormatTables.h"
#include "platform/threads/PlatformThread.h"

namespace media {

class VP6VideoDecompressor final : public VideoDecompressor {
 public:
  // processorCount 0 asks the platform; the format record must outlive
  // the decoder.
  VP6VideoDecompressor(VideoContext* context, VideoDecompressorOwner* owner, int processorCount = 0,
                       const vp6::Vp6FormatTables& tables = vp6::shippedVp6FormatTables());

  int32_t codecAt(int32_t index) const override { return index == 0 ? 4 : index == 1 ? 5 : -1; }
  // A stream's video message: the FLV video byte, the crop byte, then the
  // VP6 data (codec 5: a 24-bit colour length, the colour frame, the alpha
  // frame). Frame type 0 decodes nothing. Decoded without a display, the
  // picture stays in the core and the next queued frame is decoded ahead.
  int32_t decodeMessage(const VideoPacket& packet, int32_t flag) override;
  using VideoDecompressor::decodeMessage;
  // The same message into the target's 32-bit frame bitmap (decodeOnly:
  // decoded unseen, and the next queued frame is then decoded ahead).
  int32_t decompressMessage(VideoFrameTarget* target, const VideoPacket& packet, bool decodeOnly) override;
  const YuvPicture* currentPicture(int32_t width, int32_t height) override;
  uint32_t decodedFrames() override { return m_decodedFrames; }
  // A movie's embedded frame, without video or crop byte, into the
  // target's 32-bit bitmap; decoded on the calling thread. A character of
  // codec 5 has the colour length, the colour frame and the alpha frame.
  bool decompressFrame(VideoFrameTarget* target, const uint8_t* data, size_t length) override;
  // The frame's first byte has bit 7 clear (after the colour length for
  // a character of codec 5).
  bool isKeyFrame(const uint8_t* data, size_t length) override;
  void setEmbeddedCodec(int32_t codec) override { m_embeddedAlpha = codec == 5; }

  // Decodes VP6 data (after the crop byte) for a target or none; true for
  // a decoded frame.
  bool decodeFrame(VideoFrameTarget* target, const uint8_t* data, size_t length, bool alpha, bool allowDirect,
                   bool decodeOnly);

  // The colour core the renderer fetches from (null before the first frame).
  const VideoCodecHandle* pixelSource() const { return m_colour; }
  int32_t displayWidth() const { return m_displayWidth; }
  int32_t displayHeight() const { return m_displayHeight; }
  // 2 undecided, 1 threaded, 0 not threaded.
  int threadingState() const { return m_threading; }
  // Frames whose picture the decoding thread had decoded ahead.
  uint32_t picturesTakenAhead() const { return m_takenAhead; }
  // Whether a decode ahead is pending.
  bool decodeAheadPending() const { return m_pendingData != nullptr; }

  static constexpr uint32_t kThreadKind = 109;

 private:
  ~VP6VideoDecompressor() override;
  static void threadBody(void* argument);
  void waitForDecodeAhead();
  void dropPending();
  int32_t decodeStreamMessage(VideoFrameTarget* target, const VideoPacket& packet, bool decodeOnly);
  void requestDecodeAhead();
  bool readDisplaySize(VideoCodecHandle* core, const uint8_t* frame, size_t length);
  // One line for the stream's first frame that did not decode (a stream
  // message's timestamp; none for a movie's frame).
  void logDamagedFrame(std::optional<uint32_t> timestamp);

  VideoCodecHandle* m_colour = nullptr;
  VideoCodecHandle* m_alpha = nullptr;
  int32_t m_displayWidth = 0;
  int32_t m_displayHeight = 0;
  int32_t m_cropX = -1;
  int32_t m_cropY = -1;
  int m_threading = 2;
  bool m_embeddedAlpha = false;
  int m_processorCount;
  platform::PlatformEvent* m_request = nullptr;
  platform::PlatformEvent* m_done = nullptr;
  platform::PlatformThread m_thread;
  std::atomic<bool> m_exit{false};
  // The pending message: its retained copy, timestamp and VP6 data.
  std::vector<uint8_t> m_pendingCopy;
  uint32_t m_pendingTimestamp = 0;
  const uint8_t* m_pendingData = nullptr;
  size_t m_pendingLength = 0;
  // The done event of the pending request has been waited for (each
  // request is waited for exactly once).
  bool m_pendingFinished = false;
  // The decoding thread served it (false: the frame is decoded here).
  bool m_pendingDecoded = false;

  const vp6::Vp6FormatTables& m_tables;
  uint32_t m_decodedFrames = 0;
  // The first frame that failed to decode has been logged; the stream's
  // later ones are not, so a damaged stream logs one line.
  bool m_damageLogged = false;
  uint32_t m_takenAhead = 0;
  YuvPicture m_picture;
};

// The factories' maker for VP6 (the player is not needed).
VideoDecompressor* makeVp6Decompressor(VideoPlayer* player, VideoContext* context,
                                       VideoDecompressorOwner* owner);

}  // namespace media
