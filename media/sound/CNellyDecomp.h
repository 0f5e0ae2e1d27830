// The Nellymoser decoder front end (codec codes 0x40, 0x50 and 0x60): the
// sound's data is a run of 64-byte blocks, each 256 mono 16-bit samples.
// One block decoder handle lives as long as the front end; its overlap is
// not cleared when the sound starts over, only the block position is.
//
// Invariant: the core never reads past the sound's data. A block cut short
// by the data's end is completed with zero bytes in a copy of its own;
// past the data's end the samples are silence. Nothing allocates in
// `decompress`.
#pragma once

#include "media/sound/CSoundDecomp.h"
#include "media/sound/NellyDecoder.h"

namespace media {

class CNellyDecomp final : public CSoundDecomp {
 public:
  CNellyDecomp();
  ~CNellyDecomp() override;

  // Answers `frames`: blocks are decoded as the samples are asked for, and
  // a skip of more than one block's samples drops whole blocks undecoded.
  int32_t decompress(void* out, int32_t frames) override;

  // The block decoder's handle (null when it could not be made), so tests
  // can seed its sign generator.
  NellyDecoder* handle() const { return m_handle; }

 protected:
  void prepare(const SoundData* sound, bool reset) override;

 private:
  void loadBlock(bool decode);

  NellyDecoder* m_handle = nullptr;
  int16_t m_samples[kNellyBlockSamples] = {};
  int32_t m_position = kNellyBlockSamples;  // the next unread sample; 256 = empty
  uint32_t m_inputOffset = 0;               // bytes of the data used so far
};

}  // namespace media
