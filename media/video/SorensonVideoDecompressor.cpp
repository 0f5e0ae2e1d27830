// The Sorenson H.263 front end: the video byte of a stream's messages, the
// core rebuilt on size changes, and the picture into the frame bitmap.
#include "media/video/SorensonVideoDecompressor.h"

#include "render/bitmap/SBitmapCore.h"

namespace media {

SorensonVideoDecompressor::SorensonVideoDecompressor(VideoContext* context, VideoDecompressorOwner* owner)
    : VideoDecompressor(context, owner), m_core(createSorensonCore(320, 240)) {}

SorensonVideoDecompressor::~SorensonVideoDecompressor() { destroySorensonCore(m_core); }

void SorensonVideoDecompressor::rebuildCore(int32_t width, int32_t height) {
  destroySorensonCore(m_core);
  m_core = nullptr;
  if (width > kMaxVideoFrameSide || height > kMaxVideoFrameSide) return;
  m_core = createSorensonCore(width, height);
}

int32_t SorensonVideoDecompressor::decodeMessage(const VideoPacket& packet, int32_t /*flag*/) {
  return decompressMessage(nullptr, packet, true);
}

int32_t SorensonVideoDecompressor::decompressMessage(VideoFrameTarget* target, const VideoPacket& packet,
                                                     bool decodeOnly) {
  if (packet.length == 0 || packet.data[0] < 16) return kDecodedNothing;
  return decodePicture(target, nullptr, packet.data + 1, packet.length - 1, false, decodeOnly)
             ? kNewPicture
             : kDecodedNothing;
}

bool SorensonVideoDecompressor::decodePicture(VideoFrameTarget* target, VideoRenderContext* renderContext,
                                              const uint8_t* data, size_t length, bool allowDirect,
                                              bool decodeOnly) {
  // At most one rebuild: the rebuilt core has the picture's size.
  for (int32_t attempt = 0; attempt < 2 && m_core; ++attempt) {
    // A header that cannot be read fails the same way in the decoding: the
    // bitmap keeps the previous picture.
    SorensonPictureInfo info;
    if (probeSorensonPicture(m_core, data, length, &info) != 0) return false;
    bool sized = false;
    if (target)
      sized = VideoDecompressor::prepareFrameBitmap(renderContext, *target, info.width, info.height,
                                                    allowDirect, false);
    render::SBitmapCore* bitmap = target ? &target->frameBitmap() : nullptr;
    const bool output = !decodeOnly && sized && bitmap->format != render::kBitmapPixelSource &&
                        bitmap->width == info.width && bitmap->height == info.height;
    int32_t result = 0;
    if (!output) {
      result = decodeSorensonPicture(m_core, data, length, nullptr);
    } else {
      bitmap->lockBits();
      // Pixels that cannot be had: the picture is still decoded, so the
      // reference stays in step with the stream, but the frame fails.
      const bool pixels = bitmap->bits != nullptr;
      const FrameOutput frame{kFrameOutputArgb32, bitmap->width, bitmap->height, false,
                              bitmap->rowBytes,   bitmap->bits};
      result = decodeSorensonPicture(m_core, data, length, pixels ? &frame : nullptr);
      bitmap->unlockBits();
      if (result == 0 && !pixels) return false;
    }
    if (result == 0) {
      ++m_decodedFrames;
      return true;
    }
    if (result != kSorensonErrorSize) return false;
    rebuildCore(info.width, info.height);
  }
  return false;
}

bool SorensonVideoDecompressor::isKeyFrame(const uint8_t* data, size_t length) {
  SorensonPictureInfo info;
  if (m_core) probeSorensonPicture(m_core, data, length, &info);
  return info.type == kSorensonIntra;
}

const YuvPicture* SorensonVideoDecompressor::currentPicture(int32_t /*width*/, int32_t /*height*/) {
  if (!m_core || !m_core->planes->y) return nullptr;
  const VideoPlanes& p = *m_core->planes;
  m_picture = {m_core->width,
               m_core->height,
               {p.y, p.u, p.v},
               {m_core->lumaStride, m_core->chromaStride, m_core->chromaStride}};
  return &m_picture;
}

VideoDecompressor* makeSorensonDecompressor(VideoPlayer* /*player*/, VideoContext* context,
                                            VideoDecompressorOwner* owner) {
  return new SorensonVideoDecompressor(context, owner);
}

}  // namespace media
