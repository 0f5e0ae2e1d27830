// JPEG test helpers: decoding a byte string, and the marker surgery the tests
// use to make abbreviated streams, deblocking segments and patched sizes.
#pragma once

#include "media/image/JPEGDecoder.h"
#include "media/image/tests/ImageTestSupport.h"

namespace media::test {

struct JpegResult {
  bool ok = false;
  uint8_t corrupt = 0;
  Picture picture;
};

inline JpegResult decodeJpeg(const Bytes& data, int32_t scale = 1, uint16_t deblocking = 0,
                             const ImagePlayer& player = MoviePlayer()) {
  JpegResult result;
  MemoryByteSource source(data);
  JPEGDecoder decoder(player);
  if (!decoder.open(source, &result.corrupt)) return result;
  render::SBitmapCore bitmap;
  result.ok = decoder.decode(bitmap, &result.corrupt, deblocking, scale);
  result.picture = picture32(bitmap);
  return result;
}

// One marker segment of a stream: its marker byte and where it lies; the
// scan's segment runs to the end of the stream.
struct JpegSegment {
  uint8_t marker;
  size_t start, end;
};

inline std::vector<JpegSegment> jpegSegments(const Bytes& data) {
  std::vector<JpegSegment> segments;
  size_t position = 2;  // after SOI
  while (position + 4 <= data.size() && data[position] == 0xff) {
    const uint8_t marker = data[position + 1];
    if (marker == 0xda) {
      segments.push_back({marker, position, data.size()});
      break;
    }
    const size_t end = position + 2 + (data[position + 2] << 8 | data[position + 3]);
    segments.push_back({marker, position, end});
    position = end;
  }
  return segments;
}

// A tables-only stream (SOI, the DQT and DHT segments, EOI) and the image
// stream without them.
struct AbbreviatedJpeg {
  Bytes tables, image;
};

inline AbbreviatedJpeg abbreviate(const Bytes& data) {
  AbbreviatedJpeg parts{{0xff, 0xd8}, {0xff, 0xd8}};
  for (const JpegSegment& s : jpegSegments(data)) {
    Bytes& into = s.marker == 0xdb || s.marker == 0xc4 ? parts.tables : parts.image;
    into.insert(into.end(), data.begin() + s.start, data.begin() + s.end);
  }
  parts.tables.insert(parts.tables.end(), {0xff, 0xd9});
  return parts;
}

// The stream with a deblocking segment right after its SOI.
inline Bytes withDeblockingSegment(const Bytes& data, uint8_t version0, uint8_t version1, uint16_t factor) {
  Bytes out(data.begin(), data.begin() + 2);
  const Bytes segment = {
      0xff, 0xee, 0, 11, 'P', 'l', 'u', 'm', 'o', version0, version1, uint8_t(factor >> 8), uint8_t(factor)};
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), data.begin() + 2, data.end());
  return out;
}

// The offset of the frame header's height field (the width follows).
inline size_t jpegFrameSizeOffset(const Bytes& data) {
  for (const JpegSegment& s : jpegSegments(data))
    if (s.marker >= 0xc0 && s.marker <= 0xc2) return s.start + 5;
  return 0;
}

}  // namespace media::test
