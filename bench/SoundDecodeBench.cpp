// The sound decoders over one mixing buffer's worth of frames at a time (2048
// frames, 16-bit stereo): ADPCM decoding and skipping set against the PCM
// copy, the cheapest decoder the mix runs; and a looping sound's skip to its
// in point, which jumps whole ADPCM blocks. Nellymoser (mono, 64-byte
// blocks of 256 samples through an inverse MDCT) beside them. Every byte pattern is valid ADPCM,
// so the stream is a deterministic pseudo-random one behind a 4-bit width
// field.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "media/sound/CAdpcmDecomp.h"
#include "media/sound/CNellyDecomp.h"
#include "media/sound/CPCMDecomp.h"

namespace {

constexpr int32_t kBufferFrames = 2048;
constexpr int32_t kSoundFrames = 44100 * 10;

std::vector<uint8_t> noiseBytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = 0x2545f491u;
  for (uint8_t& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = uint8_t(state >> 24);
  }
  return bytes;
}

void decodeSound(benchmark::State& state, media::CSoundDecomp& decoder, const media::SoundData& sound,
                 bool skip) {
  std::vector<int16_t> out(kBufferFrames * 2);
  int64_t frames = 0;
  for (auto _ : state) {
    decoder.setup(&sound, true, 0);
    if (skip) {
      frames += decoder.decompress(nullptr, kSoundFrames - 1);
      continue;
    }
    for (int32_t done = 0; done + kBufferFrames <= kSoundFrames; done += kBufferFrames)
      frames += decoder.decompress(out.data(), kBufferFrames);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(frames);
}

void BM_AdpcmDecode(benchmark::State& state) {
  std::vector<uint8_t> data = noiseBytes(size_t(kSoundFrames) * 2 * 4 / 8 + 64);
  data[0] = uint8_t((data[0] & 0x3f) | 0x80);  // 4-bit codes
  const media::SoundData sound{.format = 0x1f, .data = data.data(), .length = uint32_t(data.size())};
  media::CAdpcmDecomp decoder;
  decodeSound(state, decoder, sound, false);
}
BENCHMARK(BM_AdpcmDecode)->Unit(benchmark::kMillisecond);

void BM_AdpcmSkip(benchmark::State& state) {
  std::vector<uint8_t> data = noiseBytes(size_t(kSoundFrames) * 2 * 4 / 8 + 64);
  data[0] = uint8_t((data[0] & 0x3f) | 0x80);
  const media::SoundData sound{.format = 0x1f, .data = data.data(), .length = uint32_t(data.size())};
  media::CAdpcmDecomp decoder;
  decodeSound(state, decoder, sound, true);
}
BENCHMARK(BM_AdpcmSkip)->Unit(benchmark::kMillisecond);

void BM_PcmCopy(benchmark::State& state) {
  const std::vector<uint8_t> data = noiseBytes(size_t(kSoundFrames) * 4);
  const media::SoundData sound{.format = 0x0f, .data = data.data(), .length = uint32_t(data.size())};
  media::CPCMDecomp decoder;
  decodeSound(state, decoder, sound, false);
}
BENCHMARK(BM_PcmCopy)->Unit(benchmark::kMillisecond);

// 10 s of mono Nellymoser at 44.1 kHz: every bit pattern is a block.
void BM_NellyDecode(benchmark::State& state) {
  const std::vector<uint8_t> data = noiseBytes(size_t(kSoundFrames) / 256 * 64 + 64);
  const media::SoundData sound{.format = 0x6e, .data = data.data(), .length = uint32_t(data.size())};
  media::CNellyDecomp decoder;
  decodeSound(state, decoder, sound, false);
}
BENCHMARK(BM_NellyDecode)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
