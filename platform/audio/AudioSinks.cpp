/*
 * Paces playback from a clock instead of a device. Each pump works out the total frames due since
 * the first one, then renders the shortfall piece by piece, passing each piece to `played` before
 * its done callbacks run. The WAV output overrides `played` to append samples, and rewrites the
 * header once the pump's pieces are written.
 */
#include "platform/audio/AudioSinks.h"

#include <algorithm>

namespace platform::audio {

void NullAudioOutput::pump() {
  const int64_t now = m_clock();
  if (!m_started) {
    m_started = true;
    m_clockStart = now;
    m_framesDue = kFirstPumpFrames;
  } else {
    // Multiplied before dividing, in 128 bits: no tick is lost to rounding.
    const __int128 elapsed = __int128(std::max<int64_t>(now - m_clockStart, 0)) * kOutputRate / 1000000000;
    // A total since the start, not a step: one second after the first pump it is 2,048 + 44,100 =
    // 46,148.
    m_framesDue = kFirstPumpFrames + int64_t(elapsed);
  }
  while (m_framesPlayed < m_framesDue) {
    const int64_t want = m_framesDue - m_framesPlayed;
    const int32_t toDone = framesToNextDone();
    const int32_t frames = int32_t(std::min<int64_t>(toDone > 0 ? toDone : want, want));
    m_scratch.resize(size_t(frames) * kOutputChannels);
    render(m_scratch.data(), frames);
    played(m_scratch.data(), frames);
    m_framesPlayed += frames;
    deliverDone();
  }
}

namespace {

void put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

void put16(uint8_t* at, uint16_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
}

}  // namespace

WavAudioOutput::WavAudioOutput(const std::string& path, Clock clock) : NullAudioOutput(std::move(clock)) {
  m_file = std::fopen(path.c_str(), "wb");
  if (m_file) writeHeader(0);
}

WavAudioOutput::~WavAudioOutput() {
  if (!m_file) return;
  writeHeader(m_dataBytes);
  std::fclose(m_file);
}

void WavAudioOutput::pump() {
  NullAudioOutput::pump();
  if (!m_file) return;
  writeHeader(m_dataBytes);
  std::fflush(m_file);
}

void WavAudioOutput::writeHeader(uint32_t dataBytes) {
  uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  // The RIFF length leaves out its own first 8 bytes: 44 - 8 = 36, so 2,048 frames give 36 + 8,192
  // = 8,228.
  put32(h + 4, 36 + dataBytes);
  put32(h + 16, 16);
  put16(h + 20, 1);  // PCM
  put16(h + 22, kOutputChannels);
  put32(h + 24, kOutputRate);
  put32(h + 28, kBytesPerSecond);
  put16(h + 32, kBytesPerFrame);
  put16(h + 34, 16);
  h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
  put32(h + 40, dataBytes);
  std::fseek(m_file, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, m_file);
  // Back to the end, or the next samples would overwrite the first ones after the header.
  std::fseek(m_file, 0, SEEK_END);
}

void WavAudioOutput::played(const int16_t* frames, int32_t count) {
  // Without a file the queues still play and report their buffers at the clock's pace.
  if (!m_file) return;
  // Little-endian samples, as the file format has them.
  uint8_t bytes[4];
  for (int32_t i = 0; i < count * kOutputChannels; ++i) {
    put16(bytes, uint16_t(frames[i]));
    std::fwrite(bytes, 1, 2, m_file);
  }
  m_dataBytes += uint32_t(count) * kBytesPerFrame;
}

}  // namespace platform::audio
