// The MP3 decoder of codec 0x20: finds the frames of a sound's data with the
// frame header parser, decodes them with one Mp3StreamDecoder into a fixed
// PCM store, and hands out 16-bit frames at the rate and channel count the
// sound's format word announces; skips seek by whole frames without decoding.
//
// Invariant: the store holds `m_pcmBytes` bytes of interleaved 16-bit PCM at
// `m_sourceRate` and `m_sourceChannels`; `decompress` allocates nothing
// (libmad's reservoir and a carry are set up by the stream decoder). Once
// the stream proves unusable the stream decoder is dropped for good and
// every later `decompress` answers 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "media/sound/CSoundDecomp.h"
#include "media/sound/MP3FrameHeader.h"
#include "media/sound/Mp3StreamDecoder.h"

namespace media {

class CMp3Decomp final : public CSoundDecomp {
 public:
  static constexpr int32_t kPcmBytes = 10240;

  CMp3Decomp();
  ~CMp3Decomp() override;

  // Binds the sound and rewinds; `countSamples` non-zero counts the frames
  // up to the first change of rate into the sound's sample count, at the
  // announced rate. Sounds without the 16-bit flag are decoded as 16-bit.
  void setup(const SoundData* sound, bool restart, int32_t countSamples) override;
  void restart(const SoundData* sound) override { setup(sound, true, 0); }
  // `out` null adds to a skip that the next call with an output performs.
  int32_t decompress(void* out, int32_t frames) override;
  bool isUsingRange(const uint8_t* start, size_t length) override;

  bool hasDecoder() const { return m_decoder != nullptr; }
  double sourceRate() const { return m_sourceRate; }

 private:
  int32_t work(uint8_t* out, int32_t count);
  int64_t seekByFrames(int32_t count, int32_t bytesPerFrame);
  int64_t drain(uint8_t* out, int64_t wanted);
  void clearRing();
  int64_t dataLength() const { return m_sound && m_sound->data ? int64_t{m_sound->length} : 0; }
  // The frame header at `at` with its whole frame inside the data.
  bool headerAt(int64_t at, MpegFrameInfo* info) const;

  std::unique_ptr<Mp3StreamDecoder> m_decoder;
  int64_t m_dataPosition = 0;
  int32_t m_pcmBytes = 0;
  int32_t m_pendingSkip = 0;
  double m_sourceRate = 44100.0;  // -1 while unknown
  int32_t m_sourceChannels = 2;
  double m_phase =
      0;  // the rate accumulator: minus the output rate a source frame, plus the source rate an output frame
  const uint8_t* m_lastData = nullptr;
  alignas(int16_t) uint8_t m_pcm[kPcmBytes] = {};
};

}  // namespace media
