// Drives the sound decoders over hostile data: the first byte picks the
// format, the second the pattern of decodes and skips, the rest is the
// sound's data. The decoders must stay inside the data and the output.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/sound/CSoundDecomp.h"
#include "media/sound/SoundData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 2) return 0;
  const std::vector<uint8_t> data(bytes + 2, bytes + size);
  media::SoundData sound{.format = bytes[0],
                         .sampleCount = uint32_t(bytes[1]) << 6,
                         .data = data.data(),
                         .length = uint32_t(data.size())};
  media::clampSampleCount(&sound);
  std::unique_ptr<media::CSoundDecomp> decoder = media::createSoundDecomp(media::soundCodec(sound.format));
  if (!decoder) return 0;
  std::vector<int16_t> out(2 * 5000);
  decoder->setup(&sound, true, 0);
  for (int32_t step = 0; step < 8; ++step) {
    const int32_t frames = 1 + ((bytes[1] >> (step % 8)) & 1) * 4999 + step * 97;
    decoder->decompress((bytes[1] >> step) & 1 ? nullptr : out.data(), frames);
  }
  return 0;
}
