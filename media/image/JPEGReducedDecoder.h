// JPEGReducedDecoder: the image decoders' side of a bitmap's reduced
// decoding: a JPEG character's mip level decoded at 1/2, 1/4 or 1/8 by the
// library's scaled decode, never the full image.
//
// Invariant: a level gets pixels only when the scaled size is the level's.
#pragma once

#include "media/image/ImageInput.h"
#include "render/bitmap/SBitmapCore.h"

namespace media {

class JPEGReducedDecoder final : public render::BitmapReducedDecoder {
 public:
  explicit JPEGReducedDecoder(const ImagePlayer& player) : m_player(player) {}
  bool decodeJpegReduced(render::SBitmapCore& level, const uint8_t* data, int32_t length,
                         int32_t factor) override;

 private:
  const ImagePlayer& m_player;
};

}  // namespace media
