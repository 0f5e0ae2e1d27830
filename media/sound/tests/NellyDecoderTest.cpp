// The Nellymoser block decoder and its front end. Against ffmpeg: sounds
// of its nellymoser encoder at 8, 16 and 22.05 kHz, decoded by its decoder
// and by ours, agree block by block in the energy of each frequency band
// (the noise-filled coefficients' signs are random in both, so samples
// cannot agree). The transform against the inverse MDCT summed directly in
// double precision; the bit allocation's budget and the skip of its unused
// bits, noise filling, the sample conversion, the error codes, and the
// front end's blocks (restart, skips, a cut last block).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "media/sound/CNellyDecomp.h"
#include "media/sound/NellyDecoder.h"
#include "media/sound/SoundData.h"
#include "media/sound/tests/FlvAudioTags.h"
#include "media/sound/tests/SoundScratch.h"

namespace media {
namespace {

using test::Bytes;
using test::Scratch;
using Samples = std::vector<int16_t>;

constexpr double kPi = 3.14159265358979323846;

Bytes randomBytes(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = uint8_t(generator());
  return bytes;
}

// The core over consecutive blocks of `data` with a fresh handle.
Samples decodeBlocks(const Bytes& data, size_t blocks, size_t first = 0) {
  NellyDecoder* handle = nullptr;
  EXPECT_EQ(createNellyDecoder(&handle), kNellyOk);
  Samples out(blocks * kNellyBlockSamples);
  for (size_t b = 0; b < blocks; ++b) {
    NellyBlockIO request{.output = out.data() + b * kNellyBlockSamples,
                         .input = data.data() + (first + b) * kNellyBlockBytes,
                         .inputLength = kNellyBlockBytes};
    EXPECT_EQ(decodeNellyBlock(handle, &request), kNellyOk);
    EXPECT_EQ(request.outputCount, kNellyBlockSamples);
  }
  destroyNellyDecoder(&handle);
  return out;
}

// The energy of each of `bands` equal frequency bands of one block.
std::vector<double> bandEnergies(const int16_t* block, int32_t bands) {
  std::vector<double> energy(size_t(bands), 0.0);
  const int32_t bins = kNellyBlockSamples / 2;
  for (int32_t bin = 1; bin < bins; ++bin) {
    std::complex<double> sum = 0;
    for (int32_t n = 0; n < kNellyBlockSamples; ++n)
      sum += double(block[n]) * std::polar(1.0, -2 * kPi * bin * n / kNellyBlockSamples);
    energy[size_t(bin * bands / bins)] += std::norm(sum);
  }
  return energy;
}

struct FfmpegCase {
  int32_t rate;
  uint32_t codec;  // what the FLV muxer marks the rate with
};

TEST(NellyDecoder, FfmpegsSoundsDecodeToTheSameBandEnergiesAsFfmpegsDecoder) {
  // Three tones, one of them swelling, over faint noise: low bands well
  // coded, high bands mostly noise-filled.
  const char* signal =
      "aevalsrc='0.3*sin(2*PI*330*t)+0.2*sin(2*PI*1250*t)*(0.5+0.5*sin(2*PI*3*t))"
      "+0.1*sin(2*PI*2900*t)+0.02*(random(0)-0.5)'";
  for (const FfmpegCase c :
       {FfmpegCase{8000, kSoundNelly8k}, FfmpegCase{16000, kSoundNelly16k}, FfmpegCase{22050, kSoundNelly}}) {
    SCOPED_TRACE(c.rate);
    Scratch scratch;
    const std::string rate = std::to_string(c.rate);
    scratch.run("ffmpeg -v error -y -f lavfi -i \"" + std::string(signal) + ":s=" + rate +
                ":d=1\" -c:a nellymoser -ac 1 -ar " + rate + " sound.flv");
    scratch.run("ffmpeg -v error -y -i sound.flv -f s16le -c:a pcm_s16le decoded.raw");
    uint8_t format = 0;
    const std::vector<Bytes> packets = test::flvPackets(scratch.read("sound.flv"), &format);
    EXPECT_EQ(soundCodec(format), c.codec);
    Bytes data;
    for (const Bytes& packet : packets) data.insert(data.end(), packet.begin(), packet.end());
    ASSERT_EQ(data.size() % kNellyBlockBytes, 0u);
    const size_t blocks = data.size() / kNellyBlockBytes;
    ASSERT_GT(blocks, size_t(c.rate / 256 - 2));

    const Bytes raw = scratch.read("decoded.raw");
    ASSERT_EQ(raw.size(), blocks * kNellyBlockSamples * 2);
    Samples reference(raw.size() / 2);
    for (size_t i = 0; i < reference.size(); ++i) reference[i] = int16_t(raw[2 * i] | raw[2 * i + 1] << 8);

    SoundData sound{.format = format, .data = data.data(), .length = uint32_t(data.size())};
    CNellyDecomp decoder;
    decoder.setup(&sound, true, 0);
    Samples ours(reference.size());
    ASSERT_EQ(decoder.decompress(ours.data(), int32_t(blocks * kNellyBlockSamples)),
              int32_t(blocks * kNellyBlockSamples));

    // Each block's bands holding at least a thousandth of its energy agree
    // within 0.5 dB (the largest difference seen is 0.33 dB), and the
    // block's whole energy within 0.2 dB. The last block holds the
    // signal's end and the encoder's flush,
    // nearly silent, where the noise-filled bands' random signs decide its
    // few bands' energies (up to 5 dB apart).
    constexpr int32_t kBands = 16;
    int32_t compared = 0;
    for (size_t b = 0; b + 1 < blocks; ++b) {
      const std::vector<double> want = bandEnergies(reference.data() + b * kNellyBlockSamples, kBands);
      const std::vector<double> got = bandEnergies(ours.data() + b * kNellyBlockSamples, kBands);
      double wantTotal = 0, gotTotal = 0;
      for (int32_t band = 0; band < kBands; ++band) {
        wantTotal += want[size_t(band)];
        gotTotal += got[size_t(band)];
      }
      ASSERT_GT(wantTotal, 0.0);
      EXPECT_NEAR(10 * std::log10(gotTotal / wantTotal), 0.0, 0.2) << "block " << b;
      for (int32_t band = 0; band < kBands; ++band) {
        if (want[size_t(band)] < wantTotal / 1000) continue;
        ++compared;
        EXPECT_NEAR(10 * std::log10(got[size_t(band)] / want[size_t(band)]), 0.0, 0.5)
            << "block " << b << " band " << band;
      }
    }
    EXPECT_GT(compared, int32_t(blocks) * 2);
  }
}

// x[n] of one half's inverse MDCT, summed directly.
std::vector<double> inverseMdct(const float* c) {
  std::vector<double> x(256);
  for (int32_t n = 0; n < 256; ++n) {
    double sum = 0;
    for (int32_t k = 0; k < 128; ++k) sum += c[k] * std::cos(kPi / 128 * (n + 64.5) * (k + 0.5));
    x[size_t(n)] = 0.125 * sum;
  }
  return x;
}

TEST(NellyDecoder, TheTransformIsTheWindowedInverseMdctOverlappingTheHalfBefore) {
  std::mt19937 generator(5);
  std::uniform_real_distribution<float> value(-3000.0f, 3000.0f);
  float first[128], second[128];
  for (int32_t k = 0; k < 128; ++k) {
    first[k] = k < 124 ? value(generator) : 0.0f;
    second[k] = k < 124 ? value(generator) : 0.0f;
  }
  const std::vector<double> x1 = inverseMdct(first), x2 = inverseMdct(second);
  auto window = [](int32_t n) { return std::sin((n + 0.5) * kPi / 256); };
  float overlap[64] = {};
  float out[128];
  // A fresh overlap is zero: the first half is x[n] w[n] alone.
  nelly::transformHalf(first, overlap, out);
  for (int32_t n = 0; n < 128; ++n) EXPECT_NEAR(out[n], x1[size_t(n)] * window(n), 0.05) << n;
  nelly::transformHalf(second, overlap, out);
  for (int32_t n = 0; n < 128; ++n)
    EXPECT_NEAR(out[n], x2[size_t(n)] * window(n) + x1[size_t(128 + n)] * window(128 + n), 0.05) << n;
  for (int32_t n = 0; n < 128; ++n) EXPECT_FLOAT_EQ(nelly::sineWindow()[n], float(window(n)));
}

// Reads a block's coefficients with a fresh sign generator; the bits of
// each coefficient and where the reading ended (in bits).
struct BlockReading {
  float coefficients[2][kNellyHalfSamples];
  uint8_t bits[kNellyCoefficients];
  int32_t endBit;
};

BlockReading readBlock(const Bytes& block, uint32_t seed = 1) {
  BlockReading reading;
  NellyBlockIO request{.input = block.data(), .inputLength = uint16_t(block.size())};
  nelly::readCoefficients(&request, &seed, reading.coefficients, reading.bits);
  reading.endBit = request.bytePosition * 8 + request.bitPosition;
  return reading;
}

TEST(NellyDecoder, EachHalfSpendsAtMostItsBudgetAndTheSecondStartsAtBit314) {
  // Equal levels give every coefficient the same bits, a multiple of 124:
  // the nearest count, 248, is over the budget and is cut back, so 99
  // coefficients get 2 bits and the later ones none.
  float levels[kNellyCoefficients];
  uint8_t bits[kNellyCoefficients];
  std::fill(levels, levels + kNellyCoefficients, 20000.0f);
  EXPECT_EQ(nelly::allocateBits(levels, kNellyHalfBits, bits), 0);
  for (int32_t k = 0; k < kNellyCoefficients; ++k) EXPECT_EQ(bits[k], k < 99 ? 2 : 0) << k;

  // Random blocks: at most 6 bits a coefficient and 198 a half; the second
  // half's bits start at bit 314 whatever the first half left unused, so
  // the reading ends 314 + spent bits into the block (wrapping at 512).
  int32_t exact = 0, under = 0;
  for (uint32_t seed = 0; seed < 300; ++seed) {
    SCOPED_TRACE(seed);
    const BlockReading reading = readBlock(randomBytes(kNellyBlockBytes, seed));
    int32_t spent = 0;
    for (uint8_t b : reading.bits) {
      EXPECT_LE(b, 6);
      spent += b;
    }
    EXPECT_LE(spent, kNellyHalfBits);
    EXPECT_EQ(reading.endBit, (314 + spent) % 512);
    (spent == kNellyHalfBits ? exact : under)++;
  }
  EXPECT_GT(exact, 0);
  EXPECT_GT(under, 0);
}

TEST(NellyDecoder, UncodedCoefficientsAreNoiseOfTheBandGainWithEitherSign) {
  // Band 0 at its loudest and every later band 11,725 quieter: the top
  // bands get no bits.
  Bytes block(kNellyBlockBytes, 0);
  block[0] = 63;
  const BlockReading reading = readBlock(block);
  static const int32_t edges[] = {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 21,  24,
                                  28, 32, 37, 43, 49, 56, 64, 73, 83, 95, 109, 124};
  int32_t positive = 0, negative = 0;
  for (int32_t band = 0; band < kNellyBands; ++band) {
    const float level = 31355.0f - 11725.0f * float(band);
    const float gain = float(std::pow(2.0, double(level) / 2048));
    for (int32_t k = edges[band]; k < edges[band + 1]; ++k) {
      if (reading.bits[k] != 0) continue;
      for (int32_t half = 0; half < 2; ++half) {
        const float c = reading.coefficients[half][k];
        EXPECT_EQ(std::fabs(c), 0.7071f * gain) << k;
        (c > 0 ? positive : negative)++;
      }
    }
  }
  EXPECT_GT(positive, 20);
  EXPECT_GT(negative, 20);
  EXPECT_EQ(reading.bits[kNellyCoefficients - 1], 0);
  for (int32_t half = 0; half < 2; ++half)
    for (int32_t k = kNellyCoefficients; k < kNellyHalfSamples; ++k)
      EXPECT_EQ(reading.coefficients[half][k], 0.0f);

  // The signs follow the generator's seed.
  const BlockReading again = readBlock(block, 1);
  const BlockReading other = readBlock(block, 2);
  EXPECT_EQ(std::memcmp(reading.coefficients, again.coefficients, sizeof reading.coefficients), 0);
  EXPECT_NE(std::memcmp(reading.coefficients, other.coefficients, sizeof reading.coefficients), 0);
}

TEST(NellyDecoder, SamplesSaturateAndTruncateTowardZero) {
  const struct {
    float value;
    int16_t sample;
  } cases[] = {{-0.9f, 0},
               {1.9f, 1},
               {-1.9f, -1},
               {32767.0f, 32767},
               {32767.5f, 32767},
               {1e9f, 32767},
               {-32768.0f, -32768},
               {-32768.5f, -32768},
               {-1e9f, -32768},
               {std::numeric_limits<float>::infinity(), 32767},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) EXPECT_EQ(nelly::toSample(c.value), c.sample) << c.value;
}

TEST(NellyDecoder, ArgumentsAreCheckedInOrderBeforeAnythingIsWritten) {
  NellyDecoder* handle = nullptr;
  ASSERT_EQ(createNellyDecoder(&handle), kNellyOk);
  EXPECT_EQ(handle->magic, kNellyMagic);
  EXPECT_EQ(handle->state, kNellyUsable);
  const Bytes block = randomBytes(kNellyBlockBytes, 9);
  Samples out(kNellyBlockSamples, 77);
  const NellyBlockIO good{.output = out.data(), .input = block.data(), .inputLength = kNellyBlockBytes};
  NellyDecoder wrongMagic = *handle;
  wrongMagic.magic = 0;
  NellyDecoder unusable = *handle;
  unusable.state = 0;
  struct Case {
    const char* name;
    NellyDecoder* handle;
    bool request;
    void (*change)(NellyBlockIO&);
    uint16_t code;
  } cases[] = {
      {"null handle", nullptr, true, [](NellyBlockIO&) {}, kNellyBadHandle},
      {"wrong magic", &wrongMagic, true, [](NellyBlockIO&) {}, kNellyBadHandle},
      {"unusable", &unusable, true, [](NellyBlockIO&) {}, kNellyUnusableDecode},
      {"no request", handle, false, [](NellyBlockIO&) {}, kNellyNoRequest},
      {"no input", handle, true, [](NellyBlockIO& r) { r.input = nullptr; }, kNellyNoInput},
      {"no output though the input is there", handle, true, [](NellyBlockIO& r) { r.output = nullptr; },
       kNellyNoOutput},
      {"byte position at the length", handle, true, [](NellyBlockIO& r) { r.bytePosition = 64; },
       kNellyBadBytePosition},
      {"second byte position", handle, true, [](NellyBlockIO& r) { r.bytePosition2 = 64; },
       kNellyBadBytePosition2},
      {"bit position 8", handle, true, [](NellyBlockIO& r) { r.bitPosition = 8; }, kNellyBadBitPosition},
      {"second bit position 8", handle, true, [](NellyBlockIO& r) { r.bitPosition2 = 8; },
       kNellyBadBitPosition2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NellyBlockIO request = good;
    c.change(request);
    EXPECT_EQ(decodeNellyBlock(c.handle, c.request ? &request : nullptr), c.code);
    EXPECT_EQ(request.outputCount, 0);
    EXPECT_EQ(out, Samples(kNellyBlockSamples, 77));
  }
  for (float v : std::span<const float>(handle->overlap, 64)) EXPECT_EQ(v, 0.0f);

  EXPECT_EQ(destroyNellyDecoder(nullptr), kNellyNoRequest);
  EXPECT_EQ(destroyNellyDecoder(&handle), kNellyOk);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(destroyNellyDecoder(&handle), kNellyNoRequest);
  NellyDecoder* cleared = &wrongMagic;
  EXPECT_EQ(destroyNellyDecoder(&cleared), kNellyBadHandle);
  NellyDecoder* notUsable = &unusable;
  EXPECT_EQ(destroyNellyDecoder(&notUsable), kNellyUnusableDestroy);
}

TEST(NellyDecomp, BlocksComeInOrderFromTheFirstAfterEverySetup) {
  const Bytes data = randomBytes(5 * kNellyBlockBytes + 10, 3);
  SoundData sound{.format = kSoundNelly8k | 2, .data = data.data(), .length = uint32_t(data.size())};
  const Samples blocks = decodeBlocks(data, 5);

  // In pieces that cross blocks, then set up again: block 0 again, though
  // the overlap carries on (block 0 after blocks 0 and 1 of one handle).
  CNellyDecomp decoder;
  decoder.setup(&sound, true, 0);
  Samples out(700);
  EXPECT_EQ(decoder.decompress(out.data(), 100), 100);
  EXPECT_EQ(decoder.decompress(out.data() + 100, 200), 200);
  EXPECT_EQ(Samples(out.begin(), out.begin() + 300), Samples(blocks.begin(), blocks.begin() + 300));
  decoder.setup(&sound, true, 0);
  EXPECT_EQ(decoder.decompress(out.data(), 256), 256);
  Bytes replay(data.begin(), data.begin() + 2 * kNellyBlockBytes);
  replay.insert(replay.end(), data.begin(), data.begin() + kNellyBlockBytes);
  const Samples replayed = decodeBlocks(replay, 3);
  EXPECT_EQ(Samples(out.begin(), out.begin() + 256), Samples(replayed.begin() + 512, replayed.end()));

  // A skip of more than a block drops whole blocks undecoded: after 1,000
  // frames the samples are block 3's from 232 on, decoded by a fresh handle.
  CNellyDecomp skipping;
  skipping.setup(&sound, true, 0);
  EXPECT_EQ(skipping.decompress(nullptr, 1000), 1000);
  EXPECT_EQ(skipping.decompress(out.data(), 24), 24);
  const Samples alone = decodeBlocks(data, 1, 3);
  EXPECT_EQ(Samples(out.begin(), out.begin() + 24), Samples(alone.begin() + 232, alone.end()));

  // The last block holds 10 bytes: it decodes as those bytes and zeros;
  // past the data the samples are silence, and every count is answered.
  CNellyDecomp cut;
  cut.setup(&sound, true, 0);
  Samples all(7 * kNellyBlockSamples, 55);
  EXPECT_EQ(cut.decompress(all.data(), int32_t(all.size())), int32_t(all.size()));
  Bytes padded = data;
  padded.resize(6 * kNellyBlockBytes, 0);
  const Samples whole = decodeBlocks(padded, 6);
  EXPECT_EQ(Samples(all.begin(), all.begin() + 6 * kNellyBlockSamples), whole);
  EXPECT_EQ(Samples(all.begin() + 6 * kNellyBlockSamples, all.end()), Samples(kNellyBlockSamples, 0));
}

}  // namespace
}  // namespace media
