// The combining operations against plain per-pixel references over seeded
// random bitmaps and rectangles, within one canvas in every direction too,
// and the masked copy against pixman's OVER with a mask.
#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "render/bitmap/PixelCombine.h"
#include "render/bitmap/PixelCopy.h"
#include "render/bitmap/tests/BitmapTestPixels.h"
#include "render/raster/Canvas.h"

namespace render {
namespace {

using player::SPOINT;
using player::SRECT;
using player::SRGB;

// Runs the canvas operations on small seeded canvases and compares the destination words with
// results worked out pixel by pixel. checkAgainstReference drives one test of each operation that
// takes two canvases: it fills them, takes snapshots, has reference() build the wanted words from
// a PixelRule, runs the Operation and compares. A rule receives words as stored, so rules that
// work on straight colour go through readWord and storeWord. The snapshots must come before the
// operation, because on odd rounds the source and the destination are one canvas. The other tests
// use fixed inputs for return values, row lengths, colour transforms and the comparison with
// pixman.
constexpr int32_t kSize = 16;

// The alpha travels as a separate argument, so the colour word goes in with its own alpha byte
// forced to 255.
uint32_t premultiply(uint32_t argb) {
  return player::premultiplyColor(SRGB::fromWord(argb | 0xFF000000u), uint8_t(argb >> 24)).word();
}
// Takes its rounding from the player's helper, so the rules below define no rounding of their own
// for straight colour.
uint32_t unpremultiply(uint32_t w) { return player::unpremultiplyColor(SRGB::fromWord(w)).word(); }

// Random valid pixels of the canvas's format.
void randomPixels(MemoryCanvas& canvas, std::mt19937& random) {
  // Draws one number per pixel whatever the format, so canvases of different formats use up the
  // same stretch of the random sequence.
  for (int32_t i = 0; i < canvas.width() * canvas.height(); ++i) {
    const uint32_t w = random();
    // Format 8 gets premultiplied words with random alpha; any other format gets alpha 255.
    words(canvas)[i] = canvas.formatCode() == 8 ? premultiply(w) : w | 0xFF000000u;
  }
}

// A per-pixel operation: the new destination word from the source word
// and the old destination word.
// sourceFormat is the source canvas's (the destination's within one canvas).
using PixelRule = std::function<uint32_t(uint32_t source, uint32_t destination, int32_t sourceFormat)>;

// What an operation must leave: every destination pixel covered by the
// clipped copy gets rule(snapshot source, old destination), every other
// pixel is unchanged.
std::vector<uint32_t> reference(const std::vector<uint32_t>& source, int32_t sw, int32_t sh,
                                const std::vector<uint32_t>& destination, int32_t dw, int32_t dh, SRECT from,
                                SPOINT to, int32_t sourceFormat, const PixelRule& rule) {
  // Starting from the old destination means that a pixel the loop skips is already right.
  std::vector<uint32_t> out = destination;
  for (int32_t y = 0; y < dh; ++y)
    for (int32_t x = 0; x < dw; ++x) {
      // Maps a destination pixel back to its source pixel, in 64 bits so that the differences
      // cannot overflow. With from.xmin = -3 and to.x = 2, column 5 reads source column 0, while
      // column 4 gives -1 and is skipped.
      const int64_t sx = int64_t(x) - to.x + from.xmin, sy = int64_t(y) - to.y + from.ymin;
      // The source pixel has to lie in both the rectangle and the source canvas. The loops
      // themselves confine the destination side.
      if (sx < std::max(0, from.xmin) || sx >= std::min(sw, from.xmax) || sy < std::max(0, from.ymin) ||
          sy >= std::min(sh, from.ymax))
        continue;
      // Reads the old destination and not out, so no result can depend on a pixel written earlier.
      out[size_t(y * dw + x)] =
          rule(source[size_t(sy * sw + sx)], destination[size_t(y * dw + x)], sourceFormat);
    }
  return out;
}

// The corner runs from -6 to 17 and the sides from 1 to 14, so on a 16 wide canvas a rectangle may
// hang over an edge or miss the canvas altogether, but is never empty. The braces fix the order of
// the draws, which keeps the sequence the same for a given seed.
SRECT randomRect(std::mt19937& random) {
  const int32_t x = int32_t(random() % 24) - 6, y = int32_t(random() % 24) - 6;
  return {x, x + int32_t(random() % 14) + 1, y, y + int32_t(random() % 14) + 1};
}
// The same -6 to 17 range as the rectangle's corner; 16 and 17 put the whole copy beyond the
// destination.
SPOINT randomPoint(std::mt19937& random) { return {int32_t(random() % 24) - 6, int32_t(random() % 24) - 6}; }

using Operation = std::function<void(Canvas* source, Canvas* destination, SRECT from, SPOINT to)>;

// Runs op over random cases between two canvases and within one, and
// compares with the reference built from rule.
void checkAgainstReference(const char* name, int32_t sourceFormat, int32_t destinationFormat,
                           const Operation& op, const PixelRule& rule) {
  // Seeded anew on each call, so a failing round number comes back with the same pixels and
  // rectangle when the test is run again.
  std::mt19937 random(99);
  for (int32_t round = 0; round < 60; ++round) {
    // Odd rounds use the destination as its own source, which gives 30 rounds of each kind.
    const bool same = round % 2 == 1;
    MemoryCanvas source(kSize, kSize, same ? destinationFormat : sourceFormat, 4),
        destination(kSize, kSize, destinationFormat, 4);
    // The separate source is filled even on rounds that use one canvas, so both kinds of round
    // draw equally many numbers.
    randomPixels(source, random);
    randomPixels(destination, random);
    Canvas* from = same ? static_cast<Canvas*>(&destination) : &source;
    // Taken before op runs. Within one canvas, an operation that reads a pixel it has already
    // overwritten then differs from the wanted words.
    const std::vector<uint32_t> s(words(*from), words(*from) + kSize * kSize);
    const std::vector<uint32_t> d(words(destination), words(destination) + kSize * kSize);
    const SRECT rect = randomRect(random);
    const SPOINT point = randomPoint(random);
    const std::vector<uint32_t> want =
        reference(s, kSize, kSize, d, kSize, kSize, rect, point, from->formatCode(), rule);
    op(from, &destination, rect, point);
    // Compares the whole canvas, so a write outside the clipped rectangle fails too. A failed
    // ASSERT leaves this function but not the test that called it, whose loops go on with the next
    // case.
    for (int32_t i = 0; i < kSize * kSize; ++i)
      ASSERT_EQ(words(destination)[i], want[size_t(i)])
          << name << " round " << round << " pixel " << i % kSize << "," << i / kSize;
  }
}

// By shift: 0 is blue, 8 green, 16 red and 24 alpha.
uint32_t channelOf(uint32_t w, int32_t shift) { return (w >> shift) & 0xFF; }
// Format 8 words are turned into straight colour; other formats are read as they are.
uint32_t readWord(uint32_t w, int32_t format) { return format == 8 ? unpremultiply(w) : w; }
// The counterpart of readWord: format 8 is premultiplied again, and other formats lose whatever
// alpha was computed and become opaque.
uint32_t storeWord(uint32_t colour, int32_t format) {
  return format == 8 ? premultiply(colour) : colour | 0xFF000000u;
}

TEST(BitmapMerge, BlendsEachChannelByItsMultiplierAsThePlainFormulaDoes) {
  // In turn: all source, all destination, a mix, and values above 256, for which 256 - multiplier
  // wraps below zero.
  const uint32_t multipliers[][4] = {
      {256, 256, 256, 256}, {0, 0, 0, 0}, {128, 64, 200, 30}, {300, 0x80000000u, 7, 512}};
  for (const auto& m : multipliers)
    for (int32_t format : {7, 8})
      checkAgainstReference(
          "merge", 8, format,
          [&](Canvas* s, Canvas* d, SRECT r, SPOINT p) { bitmapMerge(d, s, r, p, m[0], m[1], m[2], m[3]); },
          [&](uint32_t sw, uint32_t dw, int32_t sourceFormat) {
            const uint32_t s = readWord(sw, sourceFormat), d = readWord(dw, format);
            const uint32_t ms[4] = {m[2], m[1], m[0], m[3]};  // blue, green, red, alpha
            uint32_t out = 0;
            for (int32_t c = 0; c < 4; ++c) {
              // For a multiplier above 256 the unsigned 256u - m wraps, and keeping the low 32
              // bits of the 64-bit sum makes it act as a negative weight. With source 200,
              // destination 100 and multiplier 300 the low bits hold 60000 - 4400 = 55600, and
              // 55600 >> 8 is 217.
              const uint64_t v =
                  uint64_t(channelOf(s, c * 8)) * ms[c] + uint64_t(channelOf(d, c * 8)) * (256u - ms[c]);
              // The result is cut to a byte and not clamped: source 200 over 0 with multiplier 512
              // gives 400, which is stored as 144.
              out |= uint32_t((v & 0xFFFFFFFFu) >> 8 & 0xFF) << (c * 8);
            }
            return format == 8 ? premultiply(out) : out | 0xFF000000u;
          });
}

TEST(BitmapMerge, AllMultipliers256CopyTheColourOfAnOpaqueSource) {
  MemoryCanvas source(4, 4, 7, 4), destination(4, 4, 7, 4);
  std::fill(words(source), words(source) + 16, 0xFF123456u);
  std::fill(words(destination), words(destination) + 16, 0xFFABCDEFu);
  // A weight of 256 is exact, since 0x12 * 256 >> 8 is 0x12 again and the destination's weight is
  // 0.
  bitmapMerge(&destination, &source, {0, 4, 0, 4}, {0, 0}, 256, 256, 256, 256);
  EXPECT_EQ(words(destination)[5], 0xFF123456u);
  // The destination holds the copied colour by now, and zero multipliers have to leave it there.
  bitmapMerge(&destination, &source, {0, 4, 0, 4}, {0, 0}, 0, 0, 0, 0);
  EXPECT_EQ(words(destination)[5], 0xFF123456u);
}

TEST(BitmapCopyChannel, ReplacesOneChannelAndKeepsOpaqueBitmapsOpaque) {
  // Indexed by the channel flag: 1 is red, 2 green, 4 blue and 8 alpha. The zeros at the other
  // indexes are fillers that the knownFrom and knownTo tests keep from being used.
  const int32_t shifts[16] = {0, 16, 8, 0, 0, 0, 0, 0, 24};
  // The last two pairs name no single channel: 3 as a source and 5 as a target.
  const std::pair<int32_t, int32_t> channels[] = {{1, 4}, {8, 1}, {4, 8}, {2, 2}, {3, 1}, {1, 5}};
  for (const auto& channel : channels) {
    const int32_t from = channel.first, to = channel.second;
    for (int32_t format : {7, 8})
      checkAgainstReference(
          "copyChannel", 8, format,
          [&](Canvas* s, Canvas* d, SRECT r, SPOINT p) { bitmapCopyChannel(d, s, r, p, from, to); },
          [&](uint32_t sw, uint32_t dw, int32_t sourceFormat) {
            const bool knownFrom = from == 1 || from == 2 || from == 4 || from == 8;
            const bool knownTo = to == 1 || to == 2 || to == 4 || to == 8;
            // An unknown source channel counts as 0, so the pair {3, 1} clears red.
            const uint32_t value = knownFrom ? channelOf(readWord(sw, sourceFormat), shifts[from]) : 0;
            uint32_t d = readWord(dw, format);
            // An unknown target changes no channel, yet the pixel still passes through readWord
            // and storeWord. For the pair {4, 8} on format 7, storeWord puts alpha back to 255.
            if (knownTo) d = (d & ~(0xFFu << shifts[to])) | value << shifts[to];
            return storeWord(d, format);
          });
  }
}

TEST(BitmapPaletteMap, SumsTheLookedUpWordsUnsigned) {
  std::mt19937 random(5);
  std::vector<int32_t> tables[4];
  for (auto& t : tables) {
    t.resize(256);
    for (auto& e : t) e = int32_t(random());  // whole words that overlap and wrap
  }
  // Steps of 5 give the masks 0000, 0101, 1010 and 1111: no tables, red and blue, green and alpha,
  // all four.
  for (int32_t mask = 0; mask < 16; mask += 5)
    for (int32_t format : {7, 8}) {
      const int32_t* t[4];
      for (int32_t c = 0; c < 4; ++c) t[c] = mask & (1 << c) ? tables[c].data() : nullptr;
      checkAgainstReference(
          "paletteMap", 8, format,
          [&](Canvas* s, Canvas* d, SRECT r, SPOINT p) {
            // The source goes first here and in bitmapThreshold, while the calls of bitmapMerge
            // and bitmapCopyChannel put the destination first.
            bitmapPaletteMap(s, d, r, p, t[0], t[1], t[2], t[3]);
          },
          [&](uint32_t sw, uint32_t, int32_t sourceFormat) {
            const uint32_t s = readWord(sw, sourceFormat);
            const int32_t shift[4] = {16, 8, 0, 24};
            uint32_t sum = 0;
            // A looked-up word is added whole, so its bits may carry into other channels, and a
            // carry out of bit 31 is dropped. A channel without a table adds its own byte in
            // place.
            for (int32_t c = 0; c < 4; ++c)
              sum += t[c] ? uint32_t(t[c][channelOf(s, shift[c])]) : s & (0xFFu << shift[c]);
            return storeWord(sum, format);
          });
    }
}

TEST(BitmapThreshold, StoresTheColourOnAMatchAndTheSourceWordWhenCopying) {
  for (int32_t operation = 0; operation < 6; ++operation)
    for (bool copy : {false, true}) {
      // The mask leaves the red byte and the high half of the blue byte, so the threshold acts as
      // 0x00800080.
      const uint32_t threshold = 0x80808080u, mask = 0x00FF00F0u, colour = 0x40102030u;
      checkAgainstReference(
          "threshold", 8, 8,
          [&](Canvas* s, Canvas* d, SRECT r, SPOINT p) {
            bitmapThreshold(s, d, r, p, threshold, colour, mask, operation, copy);
          },
          [&](uint32_t sw, uint32_t dw, int32_t) {
            // Compares the stored words without unpremultiplying them. Source 0xFF901280 is masked
            // to 0x00900080, which is above 0x00800080 and so matches operations 1, 3 and 5.
            const uint32_t v = sw & mask, t = threshold & mask;
            const bool match[6] = {v<t, v> t, v == t, v != t, v <= t, v >= t};
            return match[operation] ? colour : copy ? sw : dw;
          });
    }
  MemoryCanvas canvas(4, 4, 8, 4);
  std::fill(words(canvas), words(canvas) + 16, 0x11223344u);
  // Operation 6 is past the last comparison and has to report no matches.
  EXPECT_EQ(bitmapThreshold(&canvas, &canvas, {0, 4, 0, 4}, {0, 0}, 0, 0, 0, 6, true), 0);
  // Clipping leaves source columns 0 and 1 over four rows. A mask of 0 makes both sides 0, so all
  // 8 pixels match and are counted.
  EXPECT_EQ(bitmapThreshold(&canvas, &canvas, {-2, 2, 0, 4}, {0, 0}, 0, 7, 0, kThresholdEqual, false), 8);
}

// The row form against its reference loop, the match count included, on
// seeded words that sit on, just beside and far from the threshold (high
// bit set too, which a signed compare would order wrongly), every length
// up to 37.
TEST(BitmapThreshold, TheRowMatchesTheReferenceLoop) {
  std::mt19937 random(198);
  const uint32_t masks[] = {0xFFFFFFFFu, 0x00FF0000u, 0xFF000000u, 0x80808080u};
  for (int32_t trial = 0; trial < 480; ++trial) {
    // Lengths 0 to 37 take in the empty row. The operation, mask and copy flag run through all 48
    // combinations ten times, with a different length each time.
    const int32_t operation = trial % 6, count = trial % 38;
    const uint32_t mask = masks[(trial / 6) % 4], centre = uint32_t(random());
    const ThresholdTest test{centre & mask, uint32_t(random()), mask, operation, (trial / 24) % 2 == 1};
    std::vector<uint32_t> from(static_cast<size_t>(count)), to(static_cast<size_t>(count));
    for (uint32_t& w : from) {
      // The neighbours matter once masked: under 0x00FF0000 a centre of 0x00120000 equals centre +
      // 1, but centre - 1 is 0x0011FFFF and falls below it.
      const uint32_t pick = random() % 4;
      w = pick == 0 ? centre : pick == 1 ? centre + 1 : pick == 2 ? centre - 1 : uint32_t(random());
    }
    for (uint32_t& w : to) w = uint32_t(random());
    // The row is written in place, so the reference loop needs its own copy of the old
    // destination.
    std::vector<uint32_t> expected = to;
    const int32_t expectedMatches = thresholdRowReference(from.data(), expected.data(), count, test);
    ASSERT_EQ(thresholdRow(from.data(), to.data(), count, test), expectedMatches) << "trial " << trial;
    ASSERT_EQ(to, expected) << "trial " << trial;
  }
}

// The pairs go in as alpha, red, green, blue. A multiplier of 256 with an addition of 0 leaves a
// channel alone, so a test names just the channels it changes.
player::ColorTransform transformOf(int16_t am, int16_t aa, int16_t rm = 256, int16_t ra = 0, int16_t gm = 256,
                                   int16_t ga = 0, int16_t bm = 256, int16_t ba = 0) {
  player::ColorTransform t{0, {{am, aa}, {rm, ra}, {gm, ga}, {bm, ba}}};
  player::colorTransformUpdateFlags(&t);
  return t;
}

TEST(BitmapColorTransform, TheIdentityAndTheAlphaCasesOfTransparentBitmaps) {
  MemoryCanvas canvas(kSize, kSize, 8, 4);
  std::mt19937 random(3);
  randomPixels(canvas, random);
  // Guarantees one fully transparent pixel for the alpha addition case below.
  words(canvas)[0] = 0;
  const std::vector<uint32_t> before(words(canvas), words(canvas) + kSize * kSize);
  bitmapColorTransform(&canvas, {0, kSize, 0, kSize}, transformOf(256, 0));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), words(canvas)));
  // An alpha multiplier of 128 halves every byte.
  bitmapColorTransform(&canvas, {-4, 4, 0, 100}, transformOf(128, 0));
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) {
      const uint32_t b = before[size_t(y * kSize + x)];
      uint32_t want = b;
      // The pixels are premultiplied, so colour drops along with alpha: 0x80402011 becomes
      // 0x40201008. The rectangle is clipped to columns 0 to 3 and all rows.
      if (x < 4)
        want = (b & 0xFF) >> 1 | ((b >> 8) & 0xFF) >> 1 << 8 | ((b >> 16) & 0xFF) >> 1 << 16 |
               (b >> 24) >> 1 << 24;
      ASSERT_EQ(words(canvas)[y * kSize + x], want) << x << "," << y;
    }
  // An alpha addition of 255 makes every visible pixel opaque; transparent
  // pixels stay 0.
  std::copy(before.begin(), before.end(), words(canvas));
  bitmapColorTransform(&canvas, {0, kSize, 0, kSize}, transformOf(256, 255));
  for (int32_t i = 0; i < kSize * kSize; ++i) {
    const uint32_t b = before[size_t(i)];
    ASSERT_EQ(words(canvas)[i] >> 24, (b >> 24) ? 0xFFu : 0u) << i;
    // Transparent black must not turn into opaque black.
    if (b == 0) {
      ASSERT_EQ(words(canvas)[i], 0u);
    }
  }
}

TEST(BitmapColorTransform, ChannelsGoThroughTheirTablesOnOpaqueBitmaps) {
  MemoryCanvas canvas(kSize, kSize, 7, 4);
  std::mt19937 random(4);
  randomPixels(canvas, random);
  const std::vector<uint32_t> before(words(canvas), words(canvas) + kSize * kSize);
  // Red is halved plus 20, green doubled minus 30, and blue is 255 whatever it was.
  bitmapColorTransform(&canvas, {0, kSize, 0, kSize}, transformOf(256, 0, 128, 20, 512, -30, 0, 255));
  // Clamps while still signed, or a negative result would become a huge unsigned one. Green 200
  // gives (-7680 + 102400) >> 8 = 370, clamped to 255; green 10 gives -10, clamped to 0.
  auto channel = [](uint32_t c, int32_t m, int32_t a) {
    return uint32_t(std::clamp((a * 256 + int32_t(c) * m) >> 8, 0, 255));
  };
  for (int32_t i = 0; i < kSize * kSize; ++i) {
    const uint32_t b = before[size_t(i)];
    const uint32_t want = 0xFF000000u | channel(channelOf(b, 16), 128, 20) << 16 |
                          channel(channelOf(b, 8), 512, -30) << 8 | channel(channelOf(b, 0), 0, 255);
    ASSERT_EQ(words(canvas)[i], want) << i;
  }
}

TEST(BitmapCopyPixels, AWithinCanvasCopyEqualsACopyFromASnapshotInEveryDirection) {
  for (bool exact : {true, false})
    checkAgainstReference(
        "copyPixels", 8, 8,
        [&](Canvas* s, Canvas* d, SRECT r, SPOINT p) {
          BitmapAccess access;
          bitmapAccessInit(&access, s);
          bitmapCopyPixels(&access, d, r, p, exact);
        },
        [&](uint32_t sw, uint32_t dw, int32_t) {
          if (exact) return sw;
          // The conversion table's over rule for premultiplied pixels.
          const uint32_t a = sw >> 24;
          // An opaque source replaces and a transparent one leaves the destination, both without
          // arithmetic.
          if (a == 255 || a == 0) return a ? sw : dw;
          uint32_t out = 0;
          // With alpha 128, source 64 over destination 200 gives 64 + (200 * 128 >> 8) = 164.
          // While a source channel is no larger than its alpha the sum stays within 255, so the
          // byte mask cuts nothing off.
          for (int32_t c = 0; c < 32; c += 8)
            out |= ((channelOf(sw, c) + ((channelOf(dw, c) * (256 - a)) >> 8)) & 0xFF) << c;
          return out;
        });
}

// Copies with an alpha bitmap compared with pixman's OVER through a mask:
// every channel within 2 (the mask scale and the over rule each truncate
// where pixman rounds).
TEST(BitmapCopyPixels, AnAlphaBitmapMasksTheSourceAsPixmanDoes) {
  std::mt19937 random(7);
  MemoryCanvas source(kSize, kSize, 8, 4), destination(kSize, kSize, 8, 4), alpha(kSize / 2, kSize, 8, 4);
  randomPixels(source, random);
  randomPixels(destination, random);
  randomPixels(alpha, random);
  // pixman writes into this copy, so both results start from the same destination.
  std::vector<uint32_t> expected(words(destination), words(destination) + kSize * kSize);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, words(source), kSize * 4);
  pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize / 2, kSize, words(alpha), kSize * 2);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, expected.data(), kSize * 4);
  // The alpha bitmap is only 8 wide: from alpha point (2, 1) it covers 6
  // columns, so the copy shrinks to them.
  pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 1, 0, 2, 1, 3, 4, 6, 10);
  pixman_image_unref(src);
  pixman_image_unref(mask);
  pixman_image_unref(dst);
  BitmapAccess access;
  bitmapAccessInit(&access, &source);
  const CopyAlphaSource alphaSource{&alpha, {2, 1}};
  SRECT changed;
  // The 10 x 10 rectangle lands at (3, 4) and keeps 6 columns and 10 rows, hence the changed
  // rectangle 3 to 9 by 4 to 14.
  bitmapCopyPixels(&access, &destination, {1, 11, 0, 10}, {3, 4}, false, &changed, &alphaSource);
  EXPECT_TRUE(changed.xmin == 3 && changed.xmax == 9 && changed.ymin == 4 && changed.ymax == 14);
  for (int32_t i = 0; i < kSize * kSize; ++i)
    for (int32_t c = 0; c < 32; c += 8)
      ASSERT_LE(
          std::abs(int32_t(channelOf(words(destination)[i], c)) - int32_t(channelOf(expected[size_t(i)], c))),
          2)
          << i % kSize << "," << i / kSize;
}

}  // namespace
}  // namespace render
