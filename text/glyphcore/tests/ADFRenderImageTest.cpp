// The glyph core's handle, the clearing and refusal cases of the two render
// operations, stroke shifts and restored cutoffs, and DejaVu glyph images
// against FreeType's anti-aliased unhinted rendering of the same outlines
// at the same pen positions, compared by coverage overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "text/glyphcore/ADFCoverage.h"
#include "text/glyphcore/ADFRenderImage.h"
#include "text/glyphcore/tests/GlyphTestFonts.h"
#include "text/glyphcore/tests/GlyphTestGrids.h"

namespace text {
namespace {

using testing::attributes;
using testing::DejaVuFace;
using testing::GlyphPathPtr;
using testing::rawGlyphPath;
using testing::TestOutline;

struct ImageDeleter {
  void operator()(ADFGlyphImage* image) const { ADFImageFree(nullptr, image); }
};
using ImagePtr = std::unique_ptr<ADFGlyphImage, ImageDeleter>;

ImagePtr filledImage(uint16_t format, uint16_t w, uint16_t h) {
  ImagePtr image(ADFImageCreate(nullptr, format, w, h, 0));
  std::memset(image->pixels, 0xAB, size_t(w) * h * (format ? 4 : 1));
  return image;
}

bool allZero(const ADFGlyphImage& image) {
  const size_t n = size_t(image.width) * image.height * (image.format ? 4 : 1);
  return std::all_of(image.pixels, image.pixels + n, [](uint8_t b) { return b == 0; });
}

// A filled square over [lo, hi] in the path's own units.
GlyphPathPtr square(float lo, float hi, int32_t kind = 0, float strokeWidth = 0.0f) {
  return rawGlyphPath({{kADFMoveTo, lo, lo, 0, 0},
                       {kADFLineTo, hi, lo, 0, 0},
                       {kADFLineTo, hi, hi, 0, 0},
                       {kADFLineTo, lo, hi, 0, 0},
                       {kADFLineTo, lo, lo, 0, 0}},
                      kind, strokeWidth);
}

TEST(ADFCore, HandleHoldsItsContext) {
  EXPECT_EQ(ADFCoreGetContext(nullptr), nullptr);
  ADFCore* empty = ADFCoreCreate(nullptr);
  ASSERT_TRUE(empty);
  EXPECT_EQ(ADFCoreGetContext(empty), nullptr);
  int word = 0;
  ADFCore* core = ADFCoreCreate(&word);
  EXPECT_EQ(ADFCoreGetContext(core), &word);
  ADFCoreDestroy(core);
  ADFCoreDestroy(empty);
  ADFCoreDestroy(nullptr);
}

TEST(ADFRenderGlyphImage, RefusedRendersLeaveTheImageCleared) {
  GlyphPathPtr path = square(2, 6);
  ADFRenderAttributes a = attributes({1, 0, 0, 0, 1, 0}, 0.5f);
  a.exponent = 1.0f;
  // Width 0: nothing is touched.
  ImagePtr none = filledImage(0, 4, 4);
  none->width = 0;
  ADFRenderGlyphImage(nullptr, path.get(), &a, none.get());
  EXPECT_EQ(none->pixels[0], 0xAB);
  // 3 x 2 of four bytes a pixel: all 24 bytes cleared for a null path.
  ImagePtr small = filledImage(1, 3, 2);
  ADFRenderGlyphImage(nullptr, nullptr, &a, small.get());
  EXPECT_TRUE(allZero(*small));

  struct Case {
    const char* what;
    int32_t renderType;
    uint16_t format;
    bool badMagic;
  } cases[] = {{"render type 5", 5, 1, false},
               {"negative render type", -1, 0, false},
               {"wrong magic", 0, 0, true},
               {"sub-pixels into a byte image", 1, 0, false}};
  for (const Case& c : cases) {
    ImagePtr image = filledImage(c.format, 8, 8);
    a.renderType = c.renderType;
    path->magic = c.badMagic ? 0x12345678 : kADFGlyphPathMagic;
    ADFRenderGlyphImage(nullptr, path.get(), &a, image.get());
    EXPECT_TRUE(allZero(*image)) << c.what;
  }
  // The same square renders once the record and type are sound.
  path->magic = kADFGlyphPathMagic;
  a.renderType = 0;
  ImagePtr image = filledImage(0, 8, 8);
  ADFRenderGlyphImage(nullptr, path.get(), &a, image.get());
  EXPECT_EQ(image->pixels[4 * 8 + 4], 255);
  EXPECT_EQ(image->pixels[0], 0);
  EXPECT_EQ(image->pixels[2 * 8 + 4], 127);  // on the edge
}

TEST(ADFRenderGlyphImage, StrokeCutoffsComeBackBitForBit) {
  // A stroke of width 2 along y = 4: covered within a pixel of the line.
  GlyphPathPtr line =
      rawGlyphPath({{kADFMoveTo, 1, 4, 0, 0}, {kADFLineTo, 7, 4, 0, 0}}, kADFStrokeGlyph, 2.0f);
  for (int32_t type : {0, 1, 3}) {
    ADFRenderAttributes a = attributes({1, 0, 0, 0, 1, 0}, 0.3f);
    a.outsideCutoff = -0.3f;
    a.insideCutoff = 0.7f;
    a.exponent = 1.0f;
    a.renderType = type;
    const ADFRenderAttributes before = a;
    ImagePtr image = filledImage(type ? 1 : 0, 8, 8);
    ADFRenderGlyphImage(nullptr, line.get(), &a, image.get());
    EXPECT_EQ(std::memcmp(&a, &before, sizeof a), 0) << type;
    if (type == 0) {
      EXPECT_EQ(image->pixels[4 * 8 + 4], 255);
      EXPECT_EQ(image->pixels[1 * 8 + 4], 0);
    } else {
      EXPECT_NE(reinterpret_cast<uint32_t*>(image->pixels)[4 * 8 + 4], 0u) << type;
    }
  }
}

TEST(ADFRenderDistanceImage, NullPathsZerosAndSignedDistances) {
  std::vector<float> out(12, 7.0f);
  ADFRenderDistanceImage(nullptr, nullptr, 0.25f, out.data(), 4, 3);
  EXPECT_EQ(out, std::vector<float>(12, 0.0f));
  std::vector<float> untouched(4, 7.0f);
  ADFRenderDistanceImage(nullptr, nullptr, 0.25f, untouched.data(), 0, 3);
  EXPECT_EQ(untouched, std::vector<float>(4, 7.0f));

  // The unit square spreads over the smaller side: 8 pixels of a 12 x 8 image.
  GlyphPathPtr path = square(0.25f, 0.75f);
  std::vector<float> d(12 * 8, 7.0f);
  ADFRenderDistanceImage(nullptr, path.get(), 4.0f, d.data(), 12, 8);
  // The 12 columns step by 8 / 12 of a pixel: the square spans them all.
  EXPECT_NEAR(d[4 * 12 + 4], 0.6667f, 0.01f);  // x = 2.67, inside by 0.67
  EXPECT_NEAR(d[4 * 12 + 0], -2.0f, 0.01f);    // two pixels left of the square
  EXPECT_NEAR(d[4 * 12 + 9], 0.0f, 0.01f);     // x = 6, on its right edge
  EXPECT_NEAR(d[1 * 12 + 6], -1.0f, 0.01f);    // a pixel above it
  EXPECT_NEAR(d[4 * 12 + 6], 2.0f, 0.01f);     // its centre
  // Beyond the cutoff radius the far value stays, negated inside.
  std::vector<float> near(12 * 8);
  ADFRenderDistanceImage(nullptr, path.get(), 0.25f, near.data(), 12, 8);
  EXPECT_EQ(near[4 * 12 + 4], 128.0f);
  EXPECT_EQ(near[4 * 12 + 1], -128.0f);
  EXPECT_NEAR(near[4 * 12 + 3], 0.0f, 0.01f);
}

TEST(ADFRenderDistanceImage, StrokeShiftStopsAt108) {
  // Width 1.0 over 300 pixels is a stroke of 300 pixels: half would be 150.
  GlyphPathPtr line =
      rawGlyphPath({{kADFMoveTo, 0, 0.5f, 0, 0}, {kADFLineTo, 1, 0.5f, 0, 0}}, kADFStrokeGlyph, 1.0f);
  std::vector<float> d(300 * 300);
  ADFRenderDistanceImage(nullptr, line.get(), 0.5f, d.data(), 300, 300);
  EXPECT_NEAR(d[150 * 300 + 150], 108.0f, 0.01f);
  EXPECT_NEAR(d[140 * 300 + 150], 98.0f, 0.01f);
}

// ---- DejaVu glyphs against FreeType ---------------------------------------

struct Overlap {
  double ours = 0, reference = 0, intersection = 0, unionSum = 0;
  void add(double a, double b) {
    ours += a, reference += b, intersection += std::min(a, b), unionSum += std::max(a, b);
  }
  void add(const Overlap& o) {
    ours += o.ours, reference += o.reference, intersection += o.intersection, unionSum += o.unionSum;
  }
  double iou() const { return unionSum > 0 ? intersection / unionSum : 1.0; }
  double totalRatio() const { return reference > 0 ? ours / reference : 1.0; }
};

// FreeType's grey rendering of the glyph at `ppem` into a bitmap of
// width x height: FreeType's pixel (i, j) covers [i, i + 1] x [j, j + 1]
// while our samples sit at whole image coordinates, hence the half pixel;
// `thirds` triples the horizontal resolution with four spare columns left.
std::vector<uint8_t> freeTypeGrey(const DejaVuFace& font, uint32_t code, int ppem, double penX, double baseY,
                                  int width, int height, bool thirds) {
  FT_Face face = font.face();
  EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem)), 0);
  EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
  FT_Outline* outline = &face->glyph->outline;
  double dx = penX + 0.5;
  if (thirds) {
    FT_Matrix triple{3 * 0x10000, 0, 0, 0x10000};
    FT_Outline_Transform(outline, &triple);
    dx = 3 * penX + 4.5;
  }
  FT_Outline_Translate(outline, FT_Pos(std::lround(dx * 64)),
                       FT_Pos(std::lround((height - 0.5 - baseY) * 64)));
  std::vector<uint8_t> buffer(size_t(width) * height, 0);
  EXPECT_EQ(testing::drawOutline(font.library(), outline, width, height, width, false, buffer.data()), 0);
  return buffer;
}

// Our image of the glyph with its pen at (penX, baseY) pixels, cutoffs of
// half a pixel either side (a pixel-wide box of coverage across an edge).
ImagePtr ourImage(const DejaVuFace& font, uint32_t code, int ppem, double penX, double baseY, int width,
                  int height, int32_t renderType) {
  TestOutline o(0, 0, 0, 0);
  EXPECT_TRUE(font.load(code, &o));
  GlyphPathPtr glyph(ADFBuildGlyphPath(nullptr, o.get()));
  EXPECT_TRUE(glyph);
  const float k = float(ppem) / glyph->emSize;
  ADFRenderAttributes a =
      attributes({k, 0, float(penX - k * glyph->offsetX), 0, -k, float(baseY + k * glyph->offsetY)}, 0.5f, 0,
                 float(ppem));
  a.exponent = 1.0f;
  a.coverageOne = 1.0f;
  a.renderType = renderType;
  ImagePtr image(ADFImageCreate(nullptr, renderType ? 1 : 0, uint16_t(width), uint16_t(height), 0));
  ADFRenderGlyphImage(nullptr, glyph.get(), &a, image.get());
  return image;
}

// The cutoffs widen features thinner than a pixel (serifs and hairlines at
// 9 ppem gain up to a tenth of their coverage); from 12 ppem on the totals
// agree within 3 % and the overlap grows with the size.
double ratioTolerance(int ppem) { return ppem < 12 ? 0.10 : 0.03; }
double minimumOverlap(int ppem) { return ppem < 12 ? 0.85 : ppem < 16 ? 0.90 : 0.94; }

constexpr uint32_t kGlyphs[] = {U'a', U'B', U'g', U'O', U'@', U'&', U'8', U'e', U'W', U'i', U'%', U'ж'};
constexpr int kSizes[] = {9, 12, 16, 24, 48};
constexpr double kPens[][2] = {{0.0, 0.0}, {0.25, 0.5}, {0.75, 0.25}};

TEST(ADFRenderGlyphImage, DejaVuGreyImagesOverlapFreeType) {
  for (const char* file : {testing::kDejaVuSans, testing::kDejaVuSerif}) {
    const DejaVuFace font(file);
    ASSERT_TRUE(font.face()) << file;
    for (int ppem : kSizes) {
      Overlap size;
      for (uint32_t code : kGlyphs) {
        for (const auto& pen : kPens) {
          const int w = 2 * ppem + 4, h = 2 * ppem + 4;
          const double penX = 2 + pen[0], baseY = std::floor(1.4 * ppem) + 2 + pen[1];
          ImagePtr ours = ourImage(font, code, ppem, penX, baseY, w, h, 0);
          const std::vector<uint8_t> ref = freeTypeGrey(font, code, ppem, penX, baseY, w, h, false);
          Overlap glyph;
          for (size_t i = 0; i < ref.size(); ++i) glyph.add(ours->pixels[i], ref[i]);
          EXPECT_GT(glyph.iou(), 0.78) << file << " " << code << " at " << ppem;
          size.add(glyph);
        }
      }
      EXPECT_NEAR(size.totalRatio(), 1.0, ratioTolerance(ppem)) << file << " at " << ppem;
      EXPECT_GT(size.iou(), minimumOverlap(ppem)) << file << " at " << ppem;
    }
  }
}

// The sub-pixel channels (filter off) against FreeType at three times the
// horizontal resolution, each channel a pixel-wide box around its third.
TEST(ADFRenderGlyphImage, DejaVuSubPixelImagesOverlapFreeType) {
  for (const char* file : {testing::kDejaVuSans, testing::kDejaVuSerif}) {
    const DejaVuFace font(file);
    ASSERT_TRUE(font.face()) << file;
    for (int ppem : {9, 16, 32}) {
      Overlap size;
      for (uint32_t code : kGlyphs) {
        const int w = 2 * ppem + 4, h = 2 * ppem + 4, wide = 3 * w + 8;
        const double penX = 2.25, baseY = std::floor(1.4 * ppem) + 2.5;
        ImagePtr ours = ourImage(font, code, ppem, penX, baseY, w, h, 1);
        const std::vector<uint8_t> ref = freeTypeGrey(font, code, ppem, penX, baseY, wide, h, true);
        const auto* px = reinterpret_cast<const uint32_t*>(ours->pixels);
        for (int j = 0; j < h; ++j) {
          for (int i = 0; i < w; ++i) {
            const uint32_t p = px[size_t(j) * w + i];
            for (int o = -1; o <= 1; ++o) {
              const int c = 3 * i + o + 3;
              const double box = (ref[size_t(j) * wide + c] + ref[size_t(j) * wide + c + 1] +
                                  ref[size_t(j) * wide + c + 2]) /
                                 3.0;
              const uint32_t channel = (p >> (8 * (1 - o))) & 0xFF;  // R, G, B
              size.add(channel, box);
            }
          }
        }
      }
      EXPECT_NEAR(size.totalRatio(), 1.0, ratioTolerance(ppem)) << file << " at " << ppem;
      EXPECT_GT(size.iou(), minimumOverlap(ppem)) << file << " at " << ppem;
    }
  }
}

}  // namespace
}  // namespace text
