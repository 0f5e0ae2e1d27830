// Pixel formats: the conversion table (pairs, dither, the over rule), the
// mask multiply and the span procedures the raster context picks by format.
#include "render/raster/PixelFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "render/raster/RasterContext.h"

namespace render::test {
namespace {

uint32_t convert(int32_t dst, int32_t src, uint32_t srcPixel, uint32_t dstPixel = 0, int32_t row = 0,
                 int32_t column = 0) {
  const PixelBlit blit = pixelBlit(dst, src);
  EXPECT_NE(blit, nullptr) << dst << " <- " << src;
  if (!blit) return 0;
  uint8_t in[4], out[4];
  std::memcpy(in, &srcPixel, 4);
  std::memcpy(out, &dstPixel, 4);
  blit({out, in, 1, row, column});
  uint32_t result = 0;
  std::memcpy(&result, out, size_t(pixelFormatBytes(dst)));
  return result;
}

TEST(PixelBlits, Conversions) {
  struct Case {
    int32_t dst, src;
    uint32_t in, before, out;
    const char* what;
  } cases[] = {
      {4, 5, 0xFFFF, 0, 0x7FFF, "565 white to 555"},
      {5, 4, 0x7FFF, 0, 0xFFFF, "555 white to 565"},
      {5, 4, 0x0200, 0, 0x0420, "555 green 16: the low green bit repeats the top one"},
      {7, 4, 12 << 10 | 28 << 5 | 31, 0, 0xFF5FDFFF, "555 fields 12, 28, 31 expand to 95, 223, 255"},
      {8, 4, 0, 0, 0xFF000000, "555 black"},
      {7, 5, 1 << 5, 0, 0xFF000700, "565 green 1 widens to 7"},
      {8, 5, 0xF81F, 0, 0xFFFF00FF, "565 red and blue"},
      {4, 7, 0xFFFAFAFA, 0, 0x7FFF, "250 + dither 7 saturates to 31"},
      {5, 7, 0xFFFAFAFA, 0, 0xFFFF, "565 dither saturates"},
      {6, 7, 0x80123456, 0, 0x123456, "alpha dropped"},
      {8, 7, 0x00123456, 0, 0xFF123456, "alpha set"},
      {7, 7, 0x12345678, 0, 0x12345678, "copy"},
      {4, 4, 0x1234, 0, 0x1234, "copy"},
      // premultiplied sources: alpha 0 leaves the destination, 255 replaces it
      {4, 8, 0x00FFFFFF, 0x1234, 0x1234, "alpha 0 over 555"},
      {5, 8, 0x00FFFFFF, 0x1234, 0x1234, "alpha 0 over 565"},
      {6, 8, 0x00FFFFFF, 0x123456, 0x123456, "alpha 0 over 24-bit"},
      {8, 8, 0x00FFFFFF, 0x12345678, 0x12345678, "alpha 0 over 32-bit"},
      {4, 8, 0xFFF9F9F9, 0x1234, 0x7FFF, "alpha 255 over 555, dithered"},
      {5, 8, 0xFFF9F9F9, 0x1234, 0xFFFF, "alpha 255 over 565, dithered"},
      {7, 8, 0xFF102030, 0xFFFFFFFF, 0xFF102030, "alpha 255 over 32-bit"},
      // S + ((D * (256 - a)) >> 8) per byte: 0x40 + 127 and 0x80 + 127
      {7, 8, 0x80404040, 0xFFFFFFFF, 0xFFBFBFBF, "half over white"},
      {6, 8, 0x80404040, 0xFFFFFF, 0xBFBFBF, "half over 24-bit white"},
      // 555 white widens to 248 (no low-bit fill): 0x40 + 124 + 7 = 195 -> 24
      {4, 8, 0x80404040, 0x7FFF, 24 << 10 | 24 << 5 | 24, "half over 555 white"},
  };
  for (const Case& c : cases) EXPECT_EQ(convert(c.dst, c.src, c.in, c.before), c.out) << c.what;
}

TEST(PixelBlits, ExactlyTheListedPairsAreFilled) {
  int filled = 0;
  for (int32_t dst = 0; dst < 9; ++dst)
    for (int32_t src = 0; src < 9; ++src) filled += pixelBlit(dst, src) != nullptr;
  EXPECT_EQ(filled, 18);
  for (auto [dst, src] : {std::pair{6, 4}, {6, 5}, {3, 8}, {8, 3}, {0, 0}, {4, 6}, {9, 8}, {-1, 4}})
    EXPECT_EQ(pixelBlit(dst, src), nullptr) << dst << " <- " << src;
}

// The dithered 555 pixels by position: 0x7E08 and 0x7DE8 by the dither of
// row 0, columns 0 and 1; a premultiplied pixel over white at row 1,
// column 1; an opaque premultiplied pixel as the opaque one.
TEST(PixelBlits, Dithered555PixelsByPosition) {
  const struct {
    int32_t src;
    uint32_t in, before;
    int32_t row, column;
    uint32_t out;
    const char* what;
  } cases[] = {
      {7, 0xFFFF7C40, 0, 0, 0, 0x7E08, "255, 124, 64 at dither 7: 31, 16, 8"},
      {7, 0xFFFF7C40, 0, 0, 1, 0x7DE8, "255, 124, 64 at dither 0: 31, 15, 8"},
      {8, 0x80402000, 0x7FFF, 1, 1, 0x6290, "alpha 128 over white at dither 6: 24, 20, 16"},
      {8, 0xFF102030, 0x1234, 0, 0, 0x0886, "alpha 255: the opaque pixel, whatever lies under it"},
      {7, 0xFF102030, 0, 0, 0, 0x0886, "the same opaque pixel"},
  };
  for (const auto& c : cases) EXPECT_EQ(convert(4, c.src, c.in, c.before, c.row, c.column), c.out) << c.what;
  for (int32_t row = 0; row < 4; ++row)
    for (int32_t column = 0; column < 4; ++column)
      for (int32_t src : {7, 8}) {
        EXPECT_EQ(convert(4, src, 0xFFFFFFFF, 0x1234, row, column), 0x7FFFu) << "white saturates";
        EXPECT_EQ(convert(4, src, 0xFF000000, 0x1234, row, column), 0u) << "black stays black";
      }
}

// A span that starts 2 bytes past a 4-byte boundary writes exactly its
// pixels, the same as one that starts on the boundary.
TEST(PixelBlits, Unaligned555SpansMatchAlignedOnes) {
  std::vector<uint32_t> src(7);
  for (size_t i = 0; i < src.size(); ++i) src[i] = 0xFF000000u | uint32_t(i * 0x1F2D3B);
  for (int32_t format : {kFormat32Opaque, kFormat32Premultiplied}) {
    alignas(4) uint16_t aligned[10] = {}, unaligned[10] = {};
    std::fill(std::begin(unaligned), std::end(unaligned), 0xABCD);
    pixelBlit(kFormat555, format)({aligned, src.data(), 7, 3, 5});
    pixelBlit(kFormat555, format)({unaligned + 1, src.data(), 7, 3, 5});
    EXPECT_EQ(unaligned[0], 0xABCD) << "nothing before the span";
    EXPECT_EQ(unaligned[8], 0xABCD) << "nothing after it";
    EXPECT_TRUE(std::equal(aligned, aligned + 7, unaligned + 1)) << format;
  }
}

TEST(PixelBlits, DitherFollowsRowAndColumn) {
  // Row 2 of the matrix is 4 3 7 2: a channel of 4 shows which cells reach 8.
  std::vector<uint32_t> src(6, 0xFF040404);
  std::vector<uint16_t> dst(6);
  pixelBlit(kFormat555, kFormat32Opaque)({dst.data(), src.data(), 6, 6, 1});
  const uint16_t one = 1 << 10 | 1 << 5 | 1;
  EXPECT_EQ(dst, (std::vector<uint16_t>{0, one, 0, one, 0, one}));  // columns 1 2 3 0 1 2: 3 7 2 4 3 7
}

// Seeded rows of any bytes (saturating channels among them) converted to
// 555 in one call against dither555 pixel by pixel, for every length up to
// 37, every start in the dither matrix and both 32-bit sources.
TEST(PixelBlits, Dithered555RowsMatchThePixelByPixelForm) {
  std::mt19937 random(555);
  std::vector<uint32_t> src(37);
  for (uint32_t& w : src) w = random() | (random() & 1 ? 0xF8F8F8u : 0);
  for (int32_t format : {kFormat32Opaque, kFormat32Premultiplied}) {
    if (format == kFormat32Premultiplied)
      for (uint32_t& w : src) w |= 0xFF000000u;  // opaque, so the over rule stores the pixel
    for (int32_t count = 0; count <= 37; ++count)
      for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 4; ++column) {
          std::vector<uint16_t> dst(38, 0xABCD), expected(38, 0xABCD);
          pixelBlit(kFormat555, format)({dst.data(), src.data(), count, row, column});
          for (int32_t i = 0; i < count; ++i)
            expected[size_t(i)] = dither555(src[i] & 0xFF, (src[i] >> 8) & 0xFF, (src[i] >> 16) & 0xFF,
                                            kDitherMatrix[row][(column + i) & 3]);
          ASSERT_EQ(dst, expected) << "format " << format << " count " << count << " at " << row << ","
                                   << column;
        }
  }
}

// Seeded rows whose alphas run in blocks of four or eight (clear, opaque,
// mixed), so both the whole-block shortcuts and the mixed lanes are taken,
// with colour bytes above the alpha too; every length up to 37 covers the
// tails.
TEST(PixelBlits, OverWordsMatchesTheReferenceLoop) {
  std::mt19937 random(198);
  for (int32_t trial = 0; trial < 400; ++trial) {
    const int32_t count = trial % 38;
    std::vector<uint32_t> src(size_t(count) + 1), dst(src.size());
    for (int32_t i = 0; i < count + 1; ++i) {
      const uint32_t kind = (uint32_t(i) / (trial % 2 ? 4 : 8) + uint32_t(trial / 2)) % 4;
      const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : random() % 256;
      src[size_t(i)] = a << 24 | (random() & 0xFFFFFFu);
      dst[size_t(i)] = random();
    }
    std::vector<uint32_t> expected = dst, fast = dst, table = dst;
    overWordsReference(src.data(), expected.data(), count);
    overWords(src.data(), fast.data(), count);
    pixelBlit(kFormat32Premultiplied, kFormat32Premultiplied)({table.data(), src.data(), count, 0, 0});
    ASSERT_EQ(fast, expected) << "trial " << trial;
    ASSERT_EQ(table, expected) << "trial " << trial;
  }
}

// Every length to 70 words at each of the four word offsets of either
// side against a 16-byte boundary: the copy's unaligned ends, aligned
// middle and four-vector steps, and nothing written past the range.
TEST(PixelBlits, CopyWordsCopiesEveryLengthAndAlignmentAndNothingMore) {
  std::mt19937 random(193);
  for (size_t count = 0; count <= 70; ++count) {
    for (size_t to = 0; to < 4; ++to) {
      for (size_t from = 0; from < 4; ++from) {
        std::vector<uint32_t> src(count + 8), dst(count + 8), expected;
        for (uint32_t& w : src) w = random();
        for (uint32_t& w : dst) w = random();
        expected = dst;
        std::copy_n(src.begin() + ptrdiff_t(from), count, expected.begin() + ptrdiff_t(to));
        copyWords(dst.data() + to, src.data() + from, count);
        ASSERT_EQ(dst, expected) << count << " words, at " << to << " from " << from;
      }
    }
  }
}

TEST(PixelFormats, MaskAlphaMultiply) {
  uint32_t pixels[] = {0xFF804020, 0xFF804020, 0xFF804020};
  const uint32_t mask[] = {0x00FFFFFF, 0xFF000000, 0x80000000};
  multiplyByMaskAlpha(pixels, mask, 3);
  EXPECT_EQ(pixels[0], 0u);
  EXPECT_EQ(pixels[1], 0xFF804020u);
  EXPECT_EQ(pixels[2], 0x7F402010u);
}

TEST(PixelFormats, BytesPerPixel) {
  const int32_t expected[] = {0, 0, 0, 1, 2, 2, 3, 4, 4, 0};
  for (int32_t f = 0; f < 10; ++f) EXPECT_EQ(pixelFormatBytes(f), expected[f]) << f;
}

// A one-row canvas with a context attached and its row begun.
struct SpanRow {
  SpanRow(int32_t format, int32_t width, int32_t row = 0)
      : canvas(width, 4, format, pixelFormatBytes(format)) {
    context.attach(&canvas, nullptr, 1);
    context.beginRow(row);
  }
  uint16_t* row16() { return reinterpret_cast<uint16_t*>(context.m_rowPointer); }
  uint32_t* row32() { return reinterpret_cast<uint32_t*>(context.m_rowPointer); }
  MemoryCanvas canvas;
  RasterContext context;
};

TEST(Spans, DitherColumnsOfOddAndEvenRuns) {
  // On row 0 (7 0 5 1) blue 1, green 3, red 7 tell the four cells apart.
  const uint16_t byColumn[4] = {1 << 10 | 1 << 5 | 1, 0, 1 << 10 | 1 << 5, 1 << 10};
  struct Case {
    int32_t n;
    std::vector<int> columns;
  } cases[] = {
      {1, {1}}, {2, {2, 3}}, {3, {3, 2, 3}}, {4, {0, 1, 2, 3}}, {5, {1, 0, 1, 2, 3}}, {6, {2, 3, 0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SpanRow row(kFormat555, 8);
    std::vector<RunPixel> run(size_t(c.n), RunPixel{1, 3, 7, 255});
    row.context.m_spans.write(&row.context, 1, 1 + c.n, run.data(), 0);
    for (int32_t i = 0; i < c.n; ++i)
      EXPECT_EQ(row.row16()[1 + i], byColumn[c.columns[size_t(i)]]) << "run of " << c.n << ", pixel " << i;
  }
}

TEST(Spans, ReadAndWriteByFormat) {
  {
    SpanRow row(kFormat555, 4);
    row.row16()[2] = 12 << 10 | 28 << 5 | 31;
    RunPixel p;
    row.context.m_spans.read(&row.context, 2, 3, &p);
    EXPECT_EQ((std::array{p.blue, p.green, p.red, p.alpha}), (std::array<uint16_t, 4>{255, 223, 95, 255}));
    row.context.m_spans.solid(&row.context, 0, 4, 0x1234, 0);
    EXPECT_EQ(row.row16()[3], 0x1234);
  }
  {
    SpanRow row(kFormat24Bit, 4);
    const RunPixel in = {0x10, 0x20, 0x30, 0x80};
    row.context.m_spans.write(&row.context, 1, 2, &in, 0);
    RunPixel out;
    row.context.m_spans.read(&row.context, 1, 2, &out);
    EXPECT_EQ(packRunPixel(out), 0xFF302010u);
    row.context.m_spans.solid(&row.context, 3, 4, 0xAA010203, 0);
    EXPECT_EQ(row.context.m_rowPointer[9], 3);
    EXPECT_EQ(row.context.m_rowPointer[11], 1);
  }
  for (int32_t format : {kFormat32Opaque, kFormat32Premultiplied}) {
    SpanRow row(format, 4);
    const RunPixel in = {0x10, 0x20, 0x30, 0x80};
    row.context.m_spans.write(&row.context, 0, 1, &in, 0);
    row.context.m_spans.write(&row.context, 1, 2, &in, 1);
    EXPECT_EQ(row.row32()[0], 0x80302010u);
    EXPECT_EQ(row.row32()[1], 0xFF302010u);
    row.context.m_hasLayers = 1;  // an opaque canvas then reads alpha 255
    RunPixel out;
    row.context.m_spans.read(&row.context, 0, 1, &out);
    EXPECT_EQ(out.alpha, format == kFormat32Opaque ? 255 : 0x80);
    row.context.m_spans.solid(&row.context, 2, 4, 0x11223344, 1);
    EXPECT_EQ(row.row32()[3], 0xFF223344u);
  }
  // A format without pixel access reads transparent black and writes nothing.
  SpanRow none(kFormat565, 4);
  none.row16()[0] = 0xBEEF;
  RunPixel p = {1, 2, 3, 4};
  none.context.m_spans.read(&none.context, 0, 1, &p);
  none.context.m_spans.write(&none.context, 0, 1, &p, 1);
  EXPECT_EQ(packRunPixel(p), 0u);
  EXPECT_EQ(none.row16()[0], 0xBEEF);
}

}  // namespace
}  // namespace render::test
