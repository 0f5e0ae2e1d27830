// The decoder of the movie format's ADPCM: a 2-bit field gives the code
// width (2 to 5 bits), then blocks of 4096 frames per channel, each opening
// with a header frame (per channel, left first: a 16-bit initial sample and a
// 6-bit step index) followed by one code per channel per frame. Output is
// 16-bit, interleaved for stereo.
//
// Invariant: the read pointer never moves past the end pointer; bits beyond
// the data read as zero, and the frame counter stays on the block structure
// (a skip lands on the frame it names, block headers included).
#pragma once

#include "media/sound/CSoundDecomp.h"

namespace media {

class CAdpcmDecomp final : public CSoundDecomp {
 public:
  static constexpr int32_t kBlockFrames = 4096;

  // Answers `frames` (the rest of `out` stays as it was once the data runs
  // out at a code boundary); 0 from every call after a skip that passed the
  // data's end.
  int32_t decompress(void* out, int32_t frames) override;

 protected:
  void prepare(const SoundData* sound, bool reset) override;

 private:
  void fill();
  int32_t readBits(int32_t bits);
  void skipBits(int64_t bits);
  bool exhausted() const { return m_readPointer == m_end && m_bitCount == 0; }
  void decodeFrames(int16_t* out, int32_t frames);
  void skipFrames(int32_t frames);
  int32_t decodeCode(int32_t channel, int32_t code);

  uint8_t m_stereo = 0;
  uint8_t m_pastEnd = 0;   // a skip ran off the data
  int32_t m_codeBits = 0;  // 0 until the stream's header field is read
  int32_t m_value[2] = {};
  int32_t m_index[2] = {};
  int64_t m_frames = 0;  // decoded (or skipped) since set-up
  uint32_t m_bitBuffer = 0;
  int32_t m_bitCount = 0;
  const uint8_t* m_end = nullptr;
};

}  // namespace media
