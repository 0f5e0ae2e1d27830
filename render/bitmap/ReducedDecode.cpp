// Reduced decoding: a mip level up to three halvings down made straight
// from the character's tag, without decoding the full image. Lossless tags
// are inflated row by row and halved per block of rows; JPEG tags go to the
// core's reduced decoder, and their alpha plane is averaged per block. The tag data is movie input: every
// size is checked against the level before a byte is written, and inflate never writes past the row buffer.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/bitmap/ExactInflater.h"
#include "render/bitmap/MipHalving.h"
#include "render/bitmap/SBitmapCore.h"

namespace render {

namespace {

enum : int32_t {
  kTagLossless = 20,
  kTagJpeg = 21,
  kTagJpegAlpha = 35,
  kTagLosslessAlpha = 36,
  kTagJpegDeblock = 90,
};

// A bounded little-endian reader over the tag.
struct TagReader {
  const uint8_t* p;
  const uint8_t* end;
  bool ok = true;
  uint32_t read(int bytes) {
    if (end - p < bytes) {
      ok = false;
      p = end;
      return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint32_t(p[i]) << (8 * i);
    p += bytes;
    return value;
  }
};

bool decodeLossless(SBitmapCore& level, const SBitmapCore& full, int32_t factor, int32_t tag, TagReader& in) {
  in.read(2);  // character id
  const int32_t format = int32_t(in.read(1));
  const int32_t width = int32_t(in.read(2));
  const int32_t height = int32_t(in.read(2));
  const int32_t colors = format == kBitmap8Bit ? int32_t(in.read(1)) + 1 : 0;
  if (!in.ok || format < kBitmap8Bit || format > kBitmap32Bit) return false;
  if (width != full.width || height != full.height || width / factor != level.width ||
      height / factor != level.height || level.width < 1 || level.height < 1)
    return false;
  ExactInflater inflater(in.p, size_t(in.end - in.p));
  if (!inflater.isOpen()) return false;

  BitmapColorTable table;
  if (format == kBitmap8Bit) {
    const int32_t entryBytes = tag == kTagLosslessAlpha ? 4 : 3;
    uint8_t raw[256 * 4];
    if (!inflater.read(raw, uint32_t(colors * entryBytes))) return false;
    table.count = colors;
    for (int32_t i = 0; i < colors; ++i) {
      const uint8_t* e = raw + i * entryBytes;
      const uint32_t alpha = entryBytes == 4 ? e[3] : 0xff;
      table.entries[i] = alpha << 24 | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
    }
  }

  const int32_t locks = level.lockCount;
  const int32_t users = level.userCount;
  const bool allocated = level.allocateBits(kBitmap32Bit, level.width, level.height, nullptr, true, false);
  level.lockCount = locks;
  level.userCount = users;
  if (!allocated) return false;
  level.hasAlpha = tag == kTagLosslessAlpha;

  const int32_t sourceRowBytes = int32_t(bitmapRowBytes(format, width, false));
  int32_t halvings = 0;
  while ((1 << halvings) < factor) ++halvings;
  std::vector<uint8_t> rows(size_t(sourceRowBytes) * size_t(factor));
  BlockHalver halver(halvings, level.width);
  level.lockBits();
  bool ok = true;
  for (int32_t y = 0; y < level.height && ok; ++y) {
    for (int32_t r = 0; r < factor && ok; ++r) {
      uint8_t* row = rows.data() + size_t(r) * sourceRowBytes;
      ok = inflater.read(row, uint32_t(sourceRowBytes));
      SBitmapCore::swapPixelBytes(row, sourceRowBytes, format);
      if (format == kBitmap32Bit && tag == kTagLossless)
        for (int32_t x = 0; x < width; ++x) row[4 * x + 3] = 0xff;  // the pad byte of opaque pixels
    }
    if (ok)
      halver.halve(rows.data(), sourceRowBytes, format, &table,
                   reinterpret_cast<uint32_t*>(level.bits + int64_t(y) * level.rowBytes));
  }
  level.unlockBits();
  if (!ok) level.freeBits(false);
  return ok;
}

// The level's alpha from the character's alpha plane (one byte per pixel of
// the full image, zlib data): each pixel takes the mean of its factor by
// factor block, and its colour channels are lowered to at most that alpha
// so that the level stays premultiplied. False when the plane is short.
bool applyAlphaPlane(SBitmapCore& level, int32_t fullWidth, int32_t factor, const uint8_t* data,
                     size_t length) {
  if (fullWidth / factor != level.width || level.bits == nullptr) return false;
  ExactInflater inflater(data, length);
  if (!inflater.isOpen()) return false;
  std::vector<uint8_t> rows(size_t(fullWidth) * size_t(factor));
  const uint32_t blockArea = uint32_t(factor * factor);
  for (int32_t y = 0; y < level.height; ++y) {
    if (!inflater.read(rows.data(), uint32_t(rows.size()))) return false;
    uint8_t* out = level.bits + int64_t(y) * level.rowBytes;
    for (int32_t x = 0; x < level.width; ++x) {
      uint32_t sum = 0;
      for (int32_t r = 0; r < factor; ++r)
        for (int32_t c = 0; c < factor; ++c) sum += rows[size_t(r) * fullWidth + size_t(x * factor + c)];
      const uint32_t alpha = sum / blockArea;
      uint32_t p;
      std::memcpy(&p, out + 4 * x, 4);
      uint32_t q = alpha << 24;
      for (int shift = 0; shift < 24; shift += 8) q |= std::min((p >> shift) & 0xff, alpha) << shift;
      std::memcpy(out + 4 * x, &q, 4);
    }
  }
  level.hasAlpha = true;
  return true;
}

bool hasImageSignature(const uint8_t* p, const uint8_t* end) {
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  static const uint8_t kGif[] = {'G', 'I', 'F', '8', '9', 'a'};
  const size_t length = size_t(end - p);
  return (length >= sizeof kPng && std::memcmp(p, kPng, sizeof kPng) == 0) ||
         (length >= sizeof kGif && std::memcmp(p, kGif, sizeof kGif) == 0);
}

}  // namespace

bool SBitmapCore::decodeReduced(SBitmapCore& level, const SBitmapCore& full, int32_t factor) {
  if ((factor != 2 && factor != 4 && factor != 8) || full.sourceData == nullptr || full.sourceLength < 2)
    return false;
  TagReader in{full.sourceData, full.sourceData + full.sourceLength};
  const uint32_t header = in.read(2);
  const int32_t tag = int32_t(header >> 6);
  uint32_t length = header & 0x3f;
  if (length == 0x3f) length = in.read(4);
  if (!in.ok || length > uint32_t(in.end - in.p)) return false;
  in.end = in.p + length;

  switch (tag) {
    case kTagLossless:
    case kTagLosslessAlpha:
      return decodeLossless(level, full, factor, tag, in);
    case kTagJpeg:
    case kTagJpegAlpha:
    case kTagJpegDeblock: {
      in.read(2);  // character id
      uint32_t jpegLength = uint32_t(in.end - in.p);
      if (tag != kTagJpeg) {
        jpegLength = in.read(4);
        if (tag == kTagJpegDeblock) in.read(2);
        if (!in.ok || jpegLength > uint32_t(in.end - in.p)) return false;
      }
      if (hasImageSignature(in.p, in.p + jpegLength) || full.reducedDecoder == nullptr) return false;
      if (!full.reducedDecoder->decodeJpegReduced(level, in.p, int32_t(jpegLength), factor)) return false;
      // Tag 35 always has an alpha plane after the image, tag 90 when data is left.
      const uint8_t* alpha = in.p + jpegLength;
      if (tag == kTagJpeg || (tag == kTagJpegDeblock && alpha == in.end)) return true;
      level.lockBits();
      const bool ok = applyAlphaPlane(level, full.width, factor, alpha, size_t(in.end - alpha));
      level.unlockBits();
      // A short plane leaves the level to halving, never half-written.
      if (!ok) level.freeBits(false);
      return ok;
    }
    default:
      return false;
  }
}

}  // namespace render
