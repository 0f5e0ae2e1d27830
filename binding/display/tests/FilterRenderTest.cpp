// Filters assigned through the script natives, drawn by the display list
// headless: a sprite of two opaque rectangles is drawn once bare, and the
// bare pixels go to the references, which filter them independently:
// ImageMagick's -color-matrix and -morphology Convolve, and numpy models of
// the blur's box passes and of the glow's mask (each line correlated with
// the box window, ends of the zero margin repeated, floored, pass after
// pass, x then y). The filtered drawing must match them within rounding.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/display/DisplayRenderStateClasses.h"
#include "binding/display/tests/DisplayFixture.h"
#include "binding/filters/BitmapFilterClasses.h"
#include "player/display/DisplayContext.h"
#include "player/testsupport/RectScene.h"
#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"

namespace velmora::test {
namespace {

using RS = DisplayRenderState;

constexpr int32_t kWidth = 32, kHeight = 24;

// Straight RGBA bytes of premultiplied ARGB words (0 alpha: 0).
std::vector<uint8_t> straightBytes(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words) {
    const uint32_t a = w >> 24;
    auto c = [&](int shift) -> uint8_t {
      return a ? uint8_t(std::min(255u, (((w >> shift) & 0xFF) * 255 + a / 2) / a)) : 0;
    };
    out.insert(out.end(), {c(16), c(8), c(0), uint8_t(a)});
  }
  return out;
}

std::string hexOf(const std::vector<uint8_t>& bytes) {
  std::string hex;
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

class FilterRenderTest : public DisplayTest {
 protected:
  class Context final : public player::DisplayContext {
   public:
    explicit Context(render::Canvas* canvas) : m_canvas(canvas) {}
    render::Canvas* canvas() override { return m_canvas; }

   private:
    render::Canvas* m_canvas;
  };

  void SetUp() override {
    DisplayTest::SetUp();
    host.draw = &shapes;
    host.raster.edges = &gc->heap()->fixedAllocs.allocs[gc::fixedSizeClass(sizeof(render::REdge))];
    inCore([&] {
      stageNode()->setMatrix({0x10000, 0, 0, 0x10000, 0, 0, player::kFixedForm});
      list->computeStageMatrix({0, kWidth * 20, 0, kHeight * 20}, {0, kWidth, 0, kHeight}, 0,
                               player::kShowAll);
      list->setDisplayContext(&context);
      sprite = object<DisplayObject>(stageNode(), p::cls::DisplayObject);
      sprite->coreObject()->setMatrix({0x10000, 0, 0, 0x10000, 8 * 20, 6 * 20, player::kFixedForm});
      // Two opaque rectangles side by side: 8 by 12 and 10 by 12 pixels.
      shape(2, {0, 160, 0, 240}, 0);
      shape(4, {0, 200, 0, 240}, 8);
    });
  }
  void TearDown() override {
    inCore([&] { list->setDisplayContext(nullptr); });
    DisplayTest::TearDown();
  }
  // A shape of the (even: opaque) character id under the sprite at x pixels.
  void shape(uint16_t id, const player::SRECT& bounds, int32_t x) {
    player::CharacterDefinition& c = characters.emplace_back();
    c.init(nullptr, id, player::kShapeCharacter, 0);
    c.bounds = c.edgeBounds = bounds;
    auto* made = new (gc) player::SObject();
    made->setCharacter(&c);
    made->setFlags(player::kVisible);
    made->setMatrix({0x10000, 0, 0, 0x10000, x * 20, 0, player::kFixedForm});
    list->insertChildAt(sprite->coreObject(), made, int32_t(id), false);
  }
  std::vector<uint32_t> draw() { return player::test::redrawStageInto(*list, canvas); }
  void assign(BitmapFilterObject* filter) {
    ArrayObject* one = top->arrayClass()->newArray(1);
    Atom a = filter->asAtom();
    one->push(&a, 1);
    RS::setFilters(nullptr, sprite, one);
  }
  ArrayObject* numbers(std::initializer_list<double> values) {
    ArrayObject* array = top->arrayClass()->newArray(uint32_t(values.size()));
    for (double v : values) {
      Atom a = core->doubleToAtom(v);
      array->push(&a, 1);
    }
    return array;
  }
  // The bare drawing filtered by ImageMagick, as straight RGBA bytes.
  std::vector<uint8_t> magick(const std::vector<uint32_t>& bare, const std::string& operation) {
    const std::string path = base::test::scratchPath("filter_render_source.rgba");
    const std::vector<uint8_t> bytes = straightBytes(bare);
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!f) return {};
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const auto lines = base::test::runToolLines(
        "convert -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -depth 8 rgba:" + path +
        " -virtual-pixel edge " + operation +
        " -depth 8 rgba:- | python3 -c \"import sys; print(sys.stdin.buffer.read().hex())\"");
    return lines.empty() ? std::vector<uint8_t>{} : base::test::bytesFromHex(lines[0]);
  }
  // Within tolerance channel by channel over the pixels of the rectangle
  // (pixels of the stage).
  void expectNear(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int tolerance,
                  player::SRECT area, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    int worst = 0, misses = 0;
    for (int32_t y = area.ymin; y < area.ymax; ++y)
      for (int32_t x = area.xmin; x < area.xmax; ++x)
        for (int k = 0; k < 4; ++k) {
          const size_t i = (size_t(y) * kWidth + size_t(x)) * 4 + size_t(k);
          const int d = std::abs(int(got[i]) - int(want[i]));
          worst = std::max(worst, d);
          if (d > tolerance && misses++ < 5)
            ADD_FAILURE() << what << " at " << x << "," << y << " channel " << k << ": " << int(got[i])
                          << " against " << int(want[i]);
        }
    EXPECT_LE(worst, tolerance) << what;
  }

  player::test::RectShapeDraw shapes;
  render::MemoryCanvas canvas{kWidth, kHeight, render::kFormat32Premultiplied, 4};
  Context context{&canvas};
  DisplayObject* sprite = nullptr;
};

// The sprite's rectangles on the stage: 18 by 12 pixels at (8, 6).
constexpr player::SRECT kSprite = {8, 26, 6, 18};

TEST_F(FilterRenderTest, ColorMatrixMatchesImageMagick) {
  inCore([&] {
    std::vector<uint32_t> bare, filtered;
    EXPECT_EQ(error([&] {
                bare = draw();
                auto* f = pin(dynamic_cast<ColorMatrixFilterObject*>(
                    top->constructWithSignature(top->getClassById(p::cls::ColorMatrixFilter))));
                f->setMatrix(numbers({0.5, 0.25, 0,   0, 20,   //
                                      0,   0.8,  0.3, 0, -10,  //
                                      0.2, 0.2,  0.2, 0, 40,   //
                                      0,   0,    0,   1, 0}));
                assign(f);
                filtered = draw();
              }),
              "");
    // ImageMagick's 6x6 form for RGBA: columns red, green, blue, alpha, black,
    // offset (normalised to 0..1); rows in the same order.
    const std::string matrix =
        "-color-matrix '6x6: 0.5 0.25 0 0 0 0.0784313725  0 0.8 0.3 0 0 -0.0392156863  "
        "0.2 0.2 0.2 0 0 0.156862745  0 0 0 1 0 0  0 0 0 0 1 0  0 0 0 0 0 1'";
    EXPECT_NE(bare, filtered) << "the filter changed the drawing";
    expectNear(straightBytes(filtered), magick(bare, matrix), 1, kSprite, "color matrix");
  });
}

TEST_F(FilterRenderTest, ConvolutionMatchesImageMagick) {
  inCore([&] {
    std::vector<uint32_t> bare, filtered;
    EXPECT_EQ(error([&] {
                bare = draw();
                auto* f = pin(dynamic_cast<ConvolutionFilterObject*>(
                    top->constructWithSignature(top->getClassById(p::cls::ConvolutionFilter))));
                f->setMatrixX(3);
                f->setMatrixY(3);
                f->setMatrix(numbers({1, 2, 1, 0, 4, 0, 1, 2, 1}));
                f->setDivisor(12);
                assign(f);
                filtered = draw();
              }),
              "");
    EXPECT_NE(bare, filtered);
    // Inside the sprite by one pixel, where every tap reads the rectangles.
    const player::SRECT inner = {kSprite.xmin + 1, kSprite.xmax - 1, kSprite.ymin + 1, kSprite.ymax - 1};
    expectNear(straightBytes(filtered),
               magick(bare,
                      "-morphology Convolve '3x3: 0.0833333333,0.1666666667,0.0833333333 0,0.3333333333,0 "
                      "0.0833333333,0.1666666667,0.0833333333'"),
               1, inner, "convolution");
  });
}

// The numpy model of the box passes over the sprite alone (premultiplied
// words on a zero margin): quality passes along each row, then along each
// column, each pass the line correlated with the window [l, e, ..., e, l]
// of 2h + 3 taps and floored by its weight (a pixel whose alpha sum is 0
// is 0). The drawing is that over the stage's background.
// With bytes set, each word's alpha alone is blurred as one byte a pixel
// (the glow's mask: 8 fraction bits, no zero rule) and comes back as the
// alpha of the word.
std::vector<uint32_t> numpyBlur(const std::vector<uint32_t>& sprite, double bx, double by, int quality,
                                bool bytes = false) {
  std::vector<uint8_t> input;
  for (uint32_t w : sprite)
    input.insert(input.end(), {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)});
  const std::string script =
      "import sys\n"
      "import numpy as np\n"
      "from scipy.ndimage import correlate1d\n"
      "byte = sys.argv[6] == 'byte'\n"
      "def window(b, count):\n"
      "  b = min(b, 254.0, count * 0.5)\n"
      "  if not b > 1.0: return None\n"
      "  e = 1\n"
      "  for i in range(1, 8):\n"
      "    if b < 2.0 ** i:\n"
      "      e = 2 ** ((8 if byte else 7) - i)\n"
      "      break\n"
      "  r = b * 0.5 - 0.5\n"
      "  h = int(r)\n"
      "  l = int(r * e - h * e)\n"
      "  return np.array([l] + [e] * (2 * h + 1) + [l], dtype=np.int64), e * (2 * h + 1) + 2 * l\n"
      "def passes(img, b, axis, n):\n"
      "  w = window(b, img.shape[axis])\n"
      "  if w is None: return img\n"
      "  for _ in range(n):\n"
      "    sums = correlate1d(img, w[0], axis=axis, mode='nearest')\n"
      "    out = sums // w[1]\n"
      "    if not byte: out[sums[:, :, 3] == 0] = 0\n"
      "    img = out\n"
      "  return img\n"
      "w, h, bx, by, q = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), "
      "int(sys.argv[5])\n"
      "img = np.frombuffer(bytes.fromhex(sys.stdin.read().strip()), dtype=np.uint8).reshape(h, w, "
      "4).astype(np.int64)\n"
      "if byte: img[:, :, 0:3] = 0\n"
      "img = passes(passes(img, bx, 1, q), by, 0, q)\n"
      "print(img.astype(np.uint8).tobytes().hex())\n";
  const std::string path = base::test::scratchPath("filter_render_blur.py");
  FILE* f = std::fopen(path.c_str(), "w");
  EXPECT_NE(f, nullptr);
  if (!f) return {};
  std::fputs(script.c_str(), f);
  std::fclose(f);
  const auto lines = base::test::runToolLines("echo " + hexOf(input) + " | /usr/bin/python3 " + path + " " +
                                              std::to_string(kWidth) + " " + std::to_string(kHeight) + " " +
                                              std::to_string(bx) + " " + std::to_string(by) + " " +
                                              std::to_string(quality) + (bytes ? " byte" : " pixel"));
  std::vector<uint32_t> words;
  if (lines.empty()) return words;
  const std::vector<uint8_t> out = base::test::bytesFromHex(lines[0]);
  for (size_t i = 0; i + 3 < out.size(); i += 4)
    words.push_back(uint32_t(out[i]) | uint32_t(out[i + 1]) << 8 | uint32_t(out[i + 2]) << 16 |
                    uint32_t(out[i + 3]) << 24);
  return words;
}

TEST_F(FilterRenderTest, BlurMatchesTheNumpyModelOfTheBoxPasses) {
  inCore([&] {
    std::vector<uint32_t> bare, filtered;
    EXPECT_EQ(error([&] {
                bare = draw();
                auto* f = pin(dynamic_cast<BlurFilterObject*>(
                    top->constructWithSignature(top->getClassById(p::cls::BlurFilter))));
                f->setBlurX(5);
                f->setBlurY(3.5);
                f->setQuality(2);
                assign(f);
                filtered = draw();
              }),
              "");
    const uint32_t background = bare[0];
    std::vector<uint32_t> sprite(bare.size(), 0);
    for (int32_t y = kSprite.ymin; y < kSprite.ymax; ++y)
      for (int32_t x = kSprite.xmin; x < kSprite.xmax; ++x)
        sprite[size_t(y * kWidth + x)] = bare[size_t(y * kWidth + x)];
    const std::vector<uint32_t> model = numpyBlur(sprite, 5, 3.5, 2);
    ASSERT_EQ(model.size(), bare.size());
    // The model over the background, source-over in premultiplied words.
    std::vector<uint8_t> want, got;
    for (size_t i = 0; i < model.size(); ++i) {
      const uint32_t m = model[i], a = m >> 24;
      for (int shift : {16, 8, 0, 24}) {
        const uint32_t under = (background >> shift) & 0xFF;
        want.push_back(uint8_t(std::min(255u, ((m >> shift) & 0xFF) + (under * (255 - a) + 127) / 255)));
        got.push_back(uint8_t(filtered[i] >> shift));
      }
    }
    EXPECT_NE(bare, filtered);
    expectNear(got, want, 2, {0, kWidth, 0, kHeight}, "blur");
  });
}

// The glow's mask (the sprite's alpha through the box passes) scaled by the
// strength in 8.8 and coloured, the sprite drawn over it, the whole over
// the stage's background.
TEST_F(FilterRenderTest, GlowMatchesTheNumpyModelOfItsMask) {
  inCore([&] {
    std::vector<uint32_t> bare, filtered;
    EXPECT_EQ(error([&] {
                bare = draw();
                auto* f = pin(dynamic_cast<GlowFilterObject*>(
                    top->constructWithSignature(top->getClassById(p::cls::GlowFilter))));
                f->setColor(0x3366CC);
                f->setAlpha(1);
                f->setBlurX(4);
                f->setBlurY(6);
                f->setStrength(1.5);
                f->setQuality(1);
                assign(f);
                filtered = draw();
              }),
              "");
    const uint32_t background = bare[0];
    std::vector<uint32_t> sprite(bare.size(), 0);
    auto inSprite = [](size_t i) {
      const int32_t x = int32_t(i % kWidth), y = int32_t(i / kWidth);
      return x >= kSprite.xmin && x < kSprite.xmax && y >= kSprite.ymin && y < kSprite.ymax;
    };
    for (size_t i = 0; i < bare.size(); ++i)
      if (inSprite(i)) sprite[i] = bare[i];
    const std::vector<uint32_t> mask = numpyBlur(sprite, 4, 6, 1, true);
    ASSERT_EQ(mask.size(), bare.size());
    std::vector<uint8_t> want, got;
    for (size_t i = 0; i < mask.size(); ++i) {
      const uint32_t alpha = std::min<uint32_t>(((mask[i] >> 24) * 384) >> 8, 255);
      const uint32_t glow = alpha << 24 | ((0x33 * alpha + 127) / 255) << 16 |
                            ((0x66 * alpha + 127) / 255) << 8 | (0xCC * alpha + 127) / 255;
      const uint32_t m = inSprite(i) ? bare[i] : glow, a = m >> 24;
      for (int shift : {16, 8, 0, 24}) {
        const uint32_t under = (background >> shift) & 0xFF;
        want.push_back(uint8_t(std::min(255u, ((m >> shift) & 0xFF) + (under * (255 - a) + 127) / 255)));
        got.push_back(uint8_t(filtered[i] >> shift));
      }
    }
    expectNear(got, want, 2, {0, kWidth, 0, kHeight}, "glow");
  });
}

}  // namespace
}  // namespace velmora::test
