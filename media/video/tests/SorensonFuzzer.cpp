// libFuzzer target of the Sorenson H.263 core and its conversion: an input
// is two pictures (a big-endian 16-bit length, the first picture's bytes,
// then the second's), decoded in turn and again into a core of the first
// picture's size, each decoded one converted into pixels. The reader must
// stop at the end of each picture and motion compensation inside the
// bordered buffers (the address sanitizer catches either), and every answer
// must be one of the core's codes.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "media/video/SorensonDecoder.h"

namespace {

bool knownResult(int32_t result) {
  return result == 0 || result == 4 || result == 12 || result == media::kSorensonErrorSize ||
         result == media::kSorensonErrorMacroblock;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t firstLength = std::min(size - 2, size_t(data[0]) << 8 | data[1]);
  const uint8_t* first = data + 2;
  const uint8_t* second = first + firstLength;
  const size_t secondLength = size - 2 - firstLength;
  // A core of the first picture's size while it stays small, else of a
  // common one (the second picture then mostly answers 30).
  media::VideoCodecHandle* probe = media::createSorensonCore(16, 16);
  if (!probe) return 0;
  media::SorensonPictureInfo info;
  const bool readable = media::probeSorensonPicture(probe, first, firstLength, &info) == 0;
  media::destroySorensonCore(probe);
  const bool small = readable && info.width > 0 && int64_t(info.width) * info.height <= 352 * 288;
  media::VideoCodecHandle* core =
      media::createSorensonCore(small ? info.width : 176, small ? info.height : 144);
  if (!core) return 0;
  std::vector<uint32_t> pixels(size_t(core->width) * size_t(core->height));
  const media::FrameOutput output{media::kFrameOutputArgb32,
                                  core->width,
                                  core->height,
                                  true,
                                  core->width * 4,
                                  reinterpret_cast<uint8_t*>(pixels.data())};
  const struct {
    const uint8_t* bytes;
    size_t length;
  } pictures[] = {{first, firstLength}, {second, secondLength}, {first, firstLength}};
  for (const auto& picture : pictures) {
    const int32_t result = media::decodeSorensonPicture(core, picture.bytes, picture.length, &output);
    if (!knownResult(result)) std::abort();
    if (result != 0) continue;
    for (uint32_t pixel : pixels)
      if (pixel >> 24 != 0xFF) std::abort();
    uint32_t row[8];
    media::fetchRowArgb(core, 0, 0, 8, row);
  }
  media::destroySorensonCore(core);
  return 0;
}
