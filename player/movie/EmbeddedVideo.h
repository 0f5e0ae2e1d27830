// EmbeddedVideo: what a placed video object of a movie draws from. The
// object's properties hold its frame bitmap (VideoFrameBitmap) and, as its
// counted video source, the decoder made for its character's codec
// (EmbeddedVideoSource); decodeEmbeddedVideo brings the bitmap up to the
// frame the object shows, decoding only what changed since the last draw.
//
// Invariant: the object's last decoded frame (its videoFrameNumber) names
// the picture the bitmap holds; a frame equal to it decodes nothing, and
// frames that follow it in an unbroken run decode without going back to a
// key frame.
#pragma once

#include <cstdint>
#include <functional>

#include "media/video/VideoDecompressorFactory.h"
#include "player/display/DisplayRoleTypes.h"
#include "render/bitmap/SBitmapCore.h"

namespace player {

class SObject;
struct VideoPart;
struct VideoFrameEntry;

// The frame bitmap of a video object (its properties' videoFrame).
class VideoFrameBitmap final : public DisplayPart {
 public:
  render::SBitmapCore bitmap;
};

// The video source of an embedded video object: the decoder the movie's
// factory attached, one reference held.
class EmbeddedVideoSource final : public CountedDisplayPart, public media::EmbeddedVideoTarget {
 public:
  ~EmbeddedVideoSource() override;
  void attachVideoDecoder(media::VideoDecompressor* decoder) override;
  media::VideoDecompressor* decoder() const { return m_decoder; }

 private:
  media::VideoDecompressor* m_decoder = nullptr;
};

// Where decoding starts so that the bitmap shows `requested` after
// `lastDecoded` (-1: nothing decoded yet): nothing when the present frame
// at or before `requested` is the last decoded one; the frame after the
// last decoded when every frame up to `requested` is present; otherwise
// the nearest key frame (isKey, asked of present frames only) at or before
// it, or the first frame when there is none.
struct VideoDecodeRun {
  bool decode = false;
  int32_t first = 0;
};
VideoDecodeRun videoDecodeRun(const VideoPart& video, int32_t requested, int32_t lastDecoded,
                              const std::function<bool(const VideoFrameEntry&)>& isKey);

// Gives the object (a placed video character) its frame bitmap and, when the
// factory has a decoder for the codec, its decoder; then decodes its frames
// up to the one it shows. The bitmap to draw, or null when it holds no
// picture.
render::SBitmapCore* decodeEmbeddedVideo(SObject* object, const media::VideoDecompressorFactory& factory);

}  // namespace player
