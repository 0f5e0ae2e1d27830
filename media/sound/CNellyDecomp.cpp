// The Nellymoser front end: one block at a time into a 256-sample buffer.
#include "media/sound/CNellyDecomp.h"

#include <algorithm>
#include <cstring>

namespace media {

CNellyDecomp::CNellyDecomp() { createNellyDecoder(&m_handle); }

CNellyDecomp::~CNellyDecomp() {
  if (m_handle) destroyNellyDecoder(&m_handle);
}

void CNellyDecomp::prepare(const SoundData* /*sound*/, bool /*reset*/) {
  m_inputOffset = 0;
  // Position 256 marks the buffer as empty, so the next read loads block 0 instead of handing out
  // samples left from before.
  m_position = kNellyBlockSamples;
}

void CNellyDecomp::loadBlock(bool decode) {
  const uint32_t offset = m_inputOffset;
  m_inputOffset += kNellyBlockBytes;
  m_position = 0;
  // The old samples may stay, because the caller drops an undecoded block whole.
  if (!decode) return;
  // Zeroed first, so the early return below leaves silence.
  std::memset(m_samples, 0, sizeof m_samples);
  if (!m_handle || !m_sound || !m_sound->data || offset >= m_sound->length) return;
  uint8_t block[kNellyBlockBytes] = {};
  std::memcpy(block, m_sound->data + offset, std::min<uint32_t>(kNellyBlockBytes, m_sound->length - offset));
  NellyBlockIO request{.output = m_samples, .input = block, .inputLength = kNellyBlockBytes};
  decodeNellyBlock(m_handle, &request);
}

int32_t CNellyDecomp::decompress(void* out, int32_t frames) {
  int16_t* to = static_cast<int16_t*>(out);
  for (int32_t left = frames; left > 0;) {
    // A skip decodes only the block it ends in: from empty, skipping 600 drops two blocks, then
    // decodes the third and leaves its last 168 samples for the next read.
    if (m_position >= kNellyBlockSamples) loadBlock(to != nullptr || left <= kNellyBlockSamples);
    const int32_t n = std::min(left, kNellyBlockSamples - m_position);
    if (to) {
      std::memcpy(to, m_samples + m_position, size_t(n) * sizeof(int16_t));
      to += n;
    }
    m_position += n;
    left -= n;
  }
  return frames;
}

}  // namespace media
