// The reduced JPEG decode: a scaled decode into a fresh core, kept only
// when its size is the level's, then moved into the level keeping the
// level's lock and user counts.
#include "media/image/JPEGReducedDecoder.h"

#include <span>
#include <utility>

#include "media/image/JPEGDecoder.h"

namespace media {

bool JPEGReducedDecoder::decodeJpegReduced(render::SBitmapCore& level, const uint8_t* data, int32_t length,
                                           int32_t factor) {
  if (length <= 0) return false;
  MemoryByteSource source(std::span<const uint8_t>(data, size_t(length)));
  JPEGDecoder decoder(m_player);
  if (!decoder.open(source)) return false;
  render::SBitmapCore decoded;
  decoded.lockingForFill = level.lockingForFill;
  uint8_t corrupt = 0;
  if (!decoder.decode(decoded, &corrupt, 0, factor) || decoded.bits == nullptr ||
      decoded.format != render::kBitmap32Bit || decoded.width != level.width ||
      decoded.height != level.height)
    return false;
  // Hand the pixels over: the level takes the storage, the counts stay.
  level.freeBits(false);
  std::swap(level.bits, decoded.bits);
  level.rowBytes = decoded.rowBytes;
  level.hasAlpha = decoded.hasAlpha;
  if (level.lockCount != 0) level.publishedBits = level.bits;
  return true;
}

}  // namespace media
