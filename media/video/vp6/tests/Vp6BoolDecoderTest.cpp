// The boolean decoder against its test encoder (seeded random decisions of
// every kind), on hand-made bytes, and on data that ends early.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "media/video/vp6/Vp6BoolDecoder.h"
#include "media/video/vp6/tests/Vp6BoolEncoder.h"

namespace media::vp6 {
namespace {

// One decision of a round trip: kind 0 bit(p), 1 bit(), 2 literal, 3 prob7.
struct Decision {
  int kind;
  uint32_t probability;  // or the literal's width
  uint32_t value;
};

std::vector<Decision> randomDecisions(uint32_t seed, size_t count) {
  std::mt19937 random(seed);
  std::vector<Decision> decisions;
  for (size_t i = 0; i < count; ++i) {
    Decision d{int(random() % 4), 0, 0};
    if (d.kind == 0) {
      d.probability = 1 + random() % 255;
      // Skewed toward the likely side, as real streams are.
      d.value = (random() % 256) >= d.probability ? 1 : 0;
    } else if (d.kind == 1) {
      d.value = random() & 1;
    } else if (d.kind == 2) {
      d.probability = 1 + random() % 16;
      d.value = random() & ((1u << d.probability) - 1);
    } else {
      d.value = random() % 128;
      d.value = d.value == 0 ? 1 : d.value << 1;
    }
    decisions.push_back(d);
  }
  return decisions;
}

TEST(Vp6BoolDecoderTest, RoundTripsEveryKindOfDecision) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const auto decisions = randomDecisions(seed, 3000);
    test::Vp6BoolEncoder encoder;
    for (const Decision& d : decisions) {
      if (d.kind == 0) encoder.bit(d.probability, int(d.value));
      if (d.kind == 1) encoder.bit(int(d.value));
      if (d.kind == 2) encoder.literal(int(d.probability), d.value);
      if (d.kind == 3) encoder.prob7(uint8_t(d.value));
    }
    const std::vector<uint8_t> bytes = encoder.bytes();
    VP6BoolDecoder decoder(bytes);
    for (size_t i = 0; i < decisions.size(); ++i) {
      const Decision& d = decisions[i];
      uint32_t got = 0;
      if (d.kind == 0) got = uint32_t(decoder.bit(d.probability));
      if (d.kind == 1) got = uint32_t(decoder.bit());
      if (d.kind == 2) got = decoder.literal(int(d.probability));
      if (d.kind == 3) got = decoder.prob7();
      ASSERT_EQ(got, d.value) << "seed " << seed << " decision " << i;
    }
  }
}

TEST(Vp6BoolDecoderTest, DecodesHandMadeBytes) {
  // 0x80 in the top byte is exactly the half split of 255: a 1, and the
  // remainder 0 then gives zeros.
  const std::vector<uint8_t> half = {0x80, 0, 0, 0};
  VP6BoolDecoder decoder(half);
  EXPECT_EQ(decoder.bit(), 1);
  EXPECT_EQ(decoder.literal(8), 0u);
  // 0x7f just below it: a 0, then the window is 0xfe.. of range 128*2.
  const std::vector<uint8_t> below = {0x7f, 0xff, 0xff, 0xff};
  VP6BoolDecoder second(below);
  EXPECT_EQ(second.bit(), 0);
  // value 0xfffffffe against range 256: with p = 128 the split is 128.
  EXPECT_EQ(second.bit(128), 1);
  // prob7 of literal 0 is 1.
  VP6BoolDecoder zeros(std::span<const uint8_t>{});
  EXPECT_EQ(zeros.prob7(), 1);
}

TEST(Vp6BoolDecoderTest, DataThatEndsEarlyReadsAsZeroBytes) {
  const auto decisions = randomDecisions(7, 400);
  test::Vp6BoolEncoder encoder;
  for (const Decision& d : decisions) encoder.literal(8, d.value & 0xff);
  std::vector<uint8_t> bytes = encoder.bytes();
  for (size_t cut : {size_t(0), size_t(1), size_t(3), bytes.size() / 2}) {
    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + long(cut));
    std::vector<uint8_t> padded = truncated;
    padded.resize(truncated.size() + 600, 0);
    VP6BoolDecoder a(truncated);
    VP6BoolDecoder b(padded);
    for (int i = 0; i < 2000; ++i) {
      const uint32_t p = 1 + uint32_t(i * 37) % 255;
      ASSERT_EQ(a.bit(p), b.bit(p)) << "cut " << cut << " decision " << i;
      ASSERT_EQ(a.bit(), b.bit());
    }
    EXPECT_GT(a.position(), truncated.size());
  }
}

}  // namespace
}  // namespace media::vp6
