// libFuzzer target of the screen-video decoder (codecs 3 and 6): an input
// is two frames (a big-endian 16-bit length, the first frame's bytes, then
// the second's), each a stream's video message with its video byte. They
// are decoded in turn into a frame bitmap, the first again decode-only and
// both once more without a target, so a later frame meets the blocks,
// palette and primed streams an earlier one left. No inflation may write
// past its buffer nor the copy past the bitmap (the address sanitizer
// catches either), and a decoded frame leaves every pixel of the bitmap
// opaque.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "media/video/ZLibVideoDecompressor.h"
#include "media/video/tests/RecordingVideoDecoders.h"

namespace {

// Every pixel of a bitmap the decoder filled is opaque.
void requireOpaque(const render::SBitmapCore& bitmap) {
  if (!bitmap.bits) return;
  for (int32_t y = 0; y < bitmap.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(bitmap.bits + ptrdiff_t(y) * bitmap.rowBytes);
    for (int32_t x = 0; x < bitmap.width; ++x)
      if (row[x] >> 24 != 0xFF) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t firstLength = std::min(size - 2, size_t(data[0]) << 8 | data[1]);
  const struct {
    const uint8_t* bytes;
    size_t length;
  } frames[] = {{data + 2, firstLength}, {data + 2 + firstLength, size - 2 - firstLength}};

  auto* decoder = new media::ZLibVideoDecompressor(nullptr, nullptr);
  decoder->addRef();
  {
    media::test::RecordingFrameTarget target;
    for (const auto& frame : frames) {
      decoder->isKeyFrame(frame.bytes, frame.length);
      if (decoder->decodeFrame(&target, frame.bytes, frame.length, false)) requireOpaque(target.bitmap);
    }
    decoder->decodeFrame(&target, frames[0].bytes, frames[0].length, true);
    for (const auto& frame : frames) decoder->decodeFrame(nullptr, frame.bytes, frame.length, false);
    if (decoder->decodeFrame(&target, frames[1].bytes, frames[1].length, false)) requireOpaque(target.bitmap);
  }
  decoder->release();
  return 0;
}
