// The two factories of video decoders: by FLV codec id for a stream, by the
// codec of an embedded video character for a movie. One table says which
// decoder each codec gets in each; the decoders themselves are made by the
// makers the factory is given, one per decoder kind, so a build without a
// decoder (or a test with recording ones) fills only what it has. A codec
// whose row or maker is missing gets no decoder.
#pragma once

#include <cstdint>

#include "media/video/VideoDecompressor.h"

namespace media {

enum class VideoDecoderKind : uint8_t { kNone, kSorenson, kScreenVideo, kVp6 };

// The FLV codec ids (the low four bits of a video message's first byte).
inline constexpr int32_t kVideoCodecSorenson = 2;
inline constexpr int32_t kVideoCodecScreen = 3;
inline constexpr int32_t kVideoCodecVp6 = 4;
inline constexpr int32_t kVideoCodecVp6Alpha = 5;
inline constexpr int32_t kVideoCodecScreen2 = 6;
inline constexpr int32_t kVideoCodecAvc = 7;

// The decoder a codec gets from a stream's factory and from a movie's.
VideoDecoderKind streamDecoderKind(int32_t codec);
VideoDecoderKind embeddedDecoderKind(int32_t codec);

// An embedded video object of a movie, which takes the decoder made for it.
class EmbeddedVideoTarget {
 public:
  // The decoder with one reference for the object.
  virtual void attachVideoDecoder(VideoDecompressor* decoder) = 0;

 protected:
  ~EmbeddedVideoTarget() = default;
};

class VideoDecompressorFactory {
 public:
  // Makes a decoder of one kind (its count 0); the player is null where
  // the decoder needs none.
  using Maker = VideoDecompressor* (*)(VideoPlayer* player, VideoContext* context,
                                       VideoDecompressorOwner* owner);
  struct Makers {
    Maker sorenson = nullptr;
    Maker screenVideo = nullptr;
    Maker vp6 = nullptr;
  };

  // The makers of the decoders this library has (Sorenson H.263, VP6 and
  // screen video).
  static Makers builtInMakers();

  VideoDecompressorFactory() = default;
  explicit VideoDecompressorFactory(const Makers& makers) : m_makers(makers) {}

  // A stream's decoder for the codec id (Sorenson and VP6 get the player,
  // screen video none), or null; its count is 0.
  VideoDecompressor* createForCodec(int32_t codec, VideoPlayer* player, VideoContext* context,
                                    VideoDecompressorOwner* owner) const;
  // A movie's embedded video: the decoder for the character's codec (no
  // player, no owner), told the codec, handed to the object; false when
  // the codec has none.
  bool attachToEmbeddedVideo(EmbeddedVideoTarget& target, int32_t codec, VideoContext* context) const;

 private:
  Maker makerOf(VideoDecoderKind kind) const;
  Makers m_makers;
};

}  // namespace media
