// The decoder of uncompressed PCM: frames are copied as stored (16-bit
// little-endian signed or 8-bit unsigned), interleaved left then right.
#pragma once

#include "media/sound/CSoundDecomp.h"

namespace media {

class CPCMDecomp final : public CSoundDecomp {
 public:
  // With a sample count, at most the frames that remain; the position moves
  // on by the frames answered even where the data holds fewer bytes (those
  // frames are left as they were in `out`).
  int32_t decompress(void* out, int32_t frames) override;

 protected:
  void prepare(const SoundData* sound, bool reset) override;

 private:
  int64_t m_position = 0;  // frames
  uint32_t m_sampleCount = 0;
  int32_t m_bytesPerFrame = 1;
};

}  // namespace media
