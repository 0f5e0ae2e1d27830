// A PNG writer for the tests: chunks with their CRCs, rows given raw (each
// with its filter byte) and deflated by zlib, so a test can bend any field.
#pragma once

#include <zlib.h>

#include "media/image/tests/ImageTestSupport.h"

namespace media::test {

inline void putBigEndian32(Bytes& out, uint32_t value) {
  out.insert(out.end(), {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
}

inline Bytes pngChunk(const char* type, const Bytes& data) {
  Bytes chunk;
  putBigEndian32(chunk, uint32_t(data.size()));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  putBigEndian32(chunk, uint32_t(crc32(0, chunk.data() + 4, uInt(chunk.size() - 4))));
  return chunk;
}

inline Bytes deflated(const Bytes& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  Bytes out(size);
  compress(out.data(), &size, raw.data(), uLong(raw.size()));
  out.resize(size);
  return out;
}

struct PngLayout {
  uint32_t width = 1, height = 1;
  uint8_t depth = 8, colorType = 0, interlace = 0;
  std::vector<Bytes> before;  // chunks between IHDR and the image data
  Bytes raw;                  // filtered rows, inflated
  size_t idatPieces = 1;      // IDAT chunks the compressed data is cut into
};

inline Bytes pngIhdr(const PngLayout& layout) {
  Bytes data;
  putBigEndian32(data, layout.width);
  putBigEndian32(data, layout.height);
  data.insert(data.end(), {layout.depth, layout.colorType, 0, 0, layout.interlace});
  return data;
}

inline Bytes pngFile(const PngLayout& layout) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  const auto append = [&](const Bytes& chunk) { out.insert(out.end(), chunk.begin(), chunk.end()); };
  append(pngChunk("IHDR", pngIhdr(layout)));
  for (const Bytes& chunk : layout.before) append(chunk);
  const Bytes compressed = deflated(layout.raw);
  const size_t piece = (compressed.size() + layout.idatPieces - 1) / layout.idatPieces;
  for (size_t i = 0; i < compressed.size(); i += piece)
    append(pngChunk(
        "IDAT", Bytes(compressed.begin() + i, compressed.begin() + std::min(compressed.size(), i + piece))));
  append(pngChunk("IEND", {}));
  return out;
}

}  // namespace media::test
