// The GL canvas's drawing: which blend modes and colour transforms it
// composites by itself, the scissor and projection of a target, clears,
// outlines, tiled blits of large software surfaces, the filter of 3D
// quads, reading pixels back, operations in any order, and a table of
// blend modes on 2 x 2 textures held against the software compositing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "host/display/tests/GLTestSupport.h"
#include "player/display/DrawState.h"
#include "render/raster/Composite.h"
#include "render/raster/Surface3D.h"

namespace host::test {
namespace {

// Multipliers are in 256ths, so 256 with addition 0 leaves a channel as it is; green and blue stay
// that way. Both flags are set whatever the values are, so a caller's transform may carry the
// adding flag with nothing to add.
player::ColorTransform glTestTransform(int16_t alphaMultiplier, int16_t redMultiplier, int16_t redAddition) {
  player::ColorTransform t{};
  t.flags = player::kColorTransformScales | player::kColorTransformAdds;
  for (player::ColorPair& pair : t.pairs) pair = {256, 0};
  t.pairs[player::kAlphaChannel].multiplier = alphaMultiplier;
  t.pairs[player::kRedChannel] = {redMultiplier, redAddition};
  return t;
}

using OpenGLESCanvasTest = GLFixture;

TEST_F(OpenGLESCanvasTest, DirectCompositingAndTheBackBufferByMode) {
  auto canvas = makeCanvas(8, 8);
  const player::ColorTransform half = glTestTransform(128, 256, 0);
  const player::ColorTransform redAdd = glTestTransform(128, 256, 1);
  const player::ColorTransform redScale = glTestTransform(256, 128, 0);
  const player::ColorTransform overOne = glTestTransform(257, 256, 0);
  struct Row {
    uint8_t mode;
    const player::ColorTransform* transform;
    bool direct;
  };
  // The only transform that goes directly is the one that fades alpha and leaves the colours
  // alone. An addition of 1 on red, a red multiplier of 128 or an alpha multiplier of 257 each
  // rule it out, even in modes 8 and 1. Mode 3 is refused with or without a transform. The half
  // row passes although its adding flag is set, so the additions themselves decide.
  const Row rows[] = {{8, &half, true},      {8, &redAdd, false},  {3, nullptr, false}, {3, &half, false},
                      {1, &redScale, false}, {1, &overOne, false}, {0, nullptr, true},  {11, nullptr, true},
                      {12, &half, true},     {2, nullptr, false},  {14, nullptr, false}};
  for (const Row& r : rows)
    EXPECT_EQ(canvas->canCompositeDirectly(r.mode, r.transform), r.direct) << int(r.mode);
  // Each mode from 0 to 15 is checked, so a mode that gains or loses direct blending has to be
  // changed in this list as well as in the rows above.
  for (uint8_t mode = 0; mode < 16; ++mode) {
    const bool direct = mode == 0 || mode == 1 || mode == 8 || mode == 11 || mode == 12;
    EXPECT_EQ(canvas->needsBackBuffer(mode), !direct) << int(mode);
  }
}

TEST_F(OpenGLESCanvasTest, ScissorBoxInGLCoordinatesAndOffForTheWholeCanvas) {
  ASSERT_TRUE(display->restoreResources());
  OpenGLESCanvas& window = *display->mainCanvas();
  auto offscreen = makeCanvas(320, 480);
  struct Row {
    OpenGLESCanvas* canvas;
    player::SRECT clip;
    bool on;
    GLint box[4];
  };
  // Rectangles are xmin, xmax, ymin, ymax, while a GL box is x, y, width, height. On the window, y
  // counts from the top and GL counts from the bottom, so ymax 40 becomes 480 - 40 = 440. The
  // offscreen canvas keeps ymin 30 as it is. A clip that reaches past all the edges, such as -5 to
  // 400, counts as the whole canvas and leaves the scissor off.
  const Row rows[] = {{&window, {0, 320, 0, 480}, false, {}},
                      {&window, {-5, 400, -1, 500}, false, {}},
                      {&window, {10, 20, 30, 40}, true, {10, 440, 10, 10}},
                      {offscreen.get(), {10, 20, 30, 40}, true, {10, 30, 10, 10}}};
  for (const Row& r : rows) {
    r.canvas->bindAsTarget(1, &r.clip);
    EXPECT_EQ(r.canvas->scissorOn(), r.on);
    EXPECT_EQ(bool(gl().glIsEnabled(GL_SCISSOR_TEST)), r.on);
    // With the test off, the box GL holds has no effect, so it is not compared and those rows
    // leave theirs empty.
    if (!r.on) continue;
    GLint box[4] = {};
    gl().glGetIntegerv(GL_SCISSOR_BOX, box);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(box[i], r.box[i]) << i;
  }
}

TEST_F(OpenGLESCanvasTest, ProjectionFlipsTheWindowOnly) {
  ASSERT_TRUE(display->restoreResources());
  auto offscreen = makeCanvas(64, 32);
  display->mainCanvas()->bindAsTarget(1, nullptr);
  // Elements 5 and 13 are the y scale and y offset of a column-major matrix. Offscreen, y runs
  // from 0 * 2/32 - 1 = -1 to 32 * 2/32 - 1 = 1, so row 0 is GL's first row. The window has a
  // negative scale and offset 1, which puts y 0 at the top.
  EXPECT_LT(display->mainCanvas()->projection()[5], 0);
  EXPECT_EQ(display->mainCanvas()->projection()[13], 1);
  offscreen->bindAsTarget(1, nullptr);
  EXPECT_FLOAT_EQ(offscreen->projection()[5], 2.0f / 32);
  EXPECT_EQ(offscreen->projection()[13], -1);
  EXPECT_FLOAT_EQ(offscreen->projection()[0], 2.0f / 64);
  // Pixel (0, 0) of the window is its top-left corner: GL's last row.
  display->mainCanvas()->bindAsTarget(1, nullptr);
  display->mainCanvas()->fillRect(0, 0, 1, 1, 0xFFFFFFFF, nullptr);
  EXPECT_EQ(readWords(*display->mainCanvas(), 0, 479, 1, 1)[0], 0xFFFFFFFFu);
  EXPECT_EQ(readWords(*display->mainCanvas(), 0, 0, 1, 1)[0], 0u);
}

TEST_F(OpenGLESCanvasTest, ClearCoversTheWholeTargetWithoutAClip) {
  auto canvas = makeCanvas(32, 32);
  canvas->bindAsTarget(1, nullptr);
  // The rectangle passed here is small on purpose: without a clip it does not limit the clear, and
  // all 1024 pixels must change.
  canvas->clear({2, 4, 2, 4}, 0xFF102030);
  for (uint32_t word : readWords(*canvas, 0, 0, 32, 32)) ASSERT_EQ(word, 0xFF102030u);
  EXPECT_EQ(log.starting("[GPU-BLEND]Clearing buffer").size(), 1u);
  // With a clip only its box changes.
  const player::SRECT clip{0, 8, 0, 8};
  canvas->bindAsTarget(1, &clip);
  // The rectangle asks for one pixel, but the clip's 8 x 8 box decides: (7, 7) is cleared, and (8,
  // 8), the first pixel outside, keeps the earlier colour.
  canvas->clear({0, 1, 0, 1}, 0);
  EXPECT_EQ(readWords(*canvas, 7, 7, 1, 1)[0], 0u);
  EXPECT_EQ(readWords(*canvas, 8, 8, 1, 1)[0], 0xFF102030u);
}

TEST_F(OpenGLESCanvasTest, OutlinesAndBackgrounds) {
  auto canvas = makeCanvas(16, 16);
  canvas->bindAsTarget(1, nullptr);
  canvas->clear({0, 16, 0, 16}, 0xFF000000);
  // With a width of 0 and no background there is nothing to paint, yet the call still writes its
  // line to the log. The check for "Filling on " at position 0 tells this line from the "Filling
  // border & background on " one that follows.
  canvas->fillOrOutline({2, 10, 2, 10}, 0xFFFF0000, 0, 0, false);
  for (uint32_t word : readWords(*canvas, 0, 0, 16, 16)) ASSERT_EQ(word, 0xFF000000u);
  ASSERT_EQ(log.starting("[GPU-BLEND]Filling").size(), 1u);
  EXPECT_EQ(log.starting("[GPU-BLEND]Filling").at(0).rfind("[GPU-BLEND]Filling on ", 0), 0u);

  canvas->fillOrOutline({2, 10, 2, 10}, 0xFFFF0000, 0xFF0000FF, 2, true);
  EXPECT_EQ(readWords(*canvas, 2, 2, 1, 1)[0], 0xFFFF0000u);    // the border
  EXPECT_EQ(readWords(*canvas, 5, 5, 1, 1)[0], 0xFF0000FFu);    // the background inside it
  EXPECT_EQ(readWords(*canvas, 12, 12, 1, 1)[0], 0xFF000000u);  // outside
  EXPECT_NE(log.lines.back().find("Filling border & background on "), std::string::npos);
}

// A software surface larger than the canvas goes through the upload
// texture in canvas-sized tiles, row by row of tiles from the top left.
TEST_F(OpenGLESCanvasTest, LargeSoftwareSurfacesAreSentInTiles) {
  auto canvas = makeCanvas(320, 480);
  render::MemoryCanvas source(600, 600, 8, 4);
  auto* words = reinterpret_cast<uint32_t*>(source.getBits());
  // Red marks the columns left of 320, which is where the second tile begins. The row number is
  // added as a plain integer, so from row 256 on it runs over from blue into green: row 599 is
  // 0x257, green 2 and blue 0x57.
  for (int32_t y = 0; y < 600; ++y)
    for (int32_t x = 0; x < 600; ++x)
      words[y * 600 + x] = 0xFF000000u | uint32_t(x < 320 ? 0xFF : 0) << 16 | uint32_t(y);
  canvas->bindAsTarget(1, nullptr);
  const player::SRECT whole{0, 600, 0, 600};
  EXPECT_TRUE(canvas->blitSurface(whole, &whole, &source, nullptr));
  const std::vector<std::string> tiles = log.starting("[GPU-BLEND]Blitting Texture");
  ASSERT_EQ(tiles.size(), 4u);
  // 600 columns split into 320 + 280 and 600 rows into 480 + 120, which makes four tiles. The last
  // two numbers of a line are the tile's width and height, and the order shows that columns
  // advance before rows. Tiles that fall outside the 320 x 480 canvas are sent and logged too.
  const char* sizes[] = {" 0 0 320 480\n", " 0 0 280 480\n", " 0 0 320 120\n", " 0 0 280 120\n"};
  for (size_t i = 0; i < 4; ++i) EXPECT_NE(tiles[i].find(sizes[i]), std::string::npos) << tiles[i];
  // The blit may lock the source to read its pixels, but it must have given back each lock by the
  // time it returns.
  EXPECT_EQ(source.lockCount(), 0);
  // The first tile lands where it belongs.
  EXPECT_EQ(readWords(*canvas, 100, 50, 1, 1)[0], 0xFFFF0000u | 50u);
}

// This is a plain TEST and not one on the fixture: the check works on the quad's numbers alone, so
// it is not skipped where no GL context can be made.
TEST(OpenGLESQuadFilter, NearestOnlyForOneToOneQuads) {
  // Here f is 500 / 20 = 25 and modelView[14] is 20 * 3 = 60, which agrees with the depth of 3. In
  // float, the cosine of 90 degrees is not quite 0, so the quarter turn passes only if the check
  // tolerates rounding. Half a degree puts 25 * 0.0087, about 0.22, off the diagonal, which is too
  // much. Changing the depth to 4 alone breaks its match with the 60.
  const float focal = 500.0f, f = focal / 20.0f, depth = 3.0f;
  auto quadTurnedBy = [&](float degrees) {
    Quad3D quad{};
    const float radians = degrees * 3.14159265f / 180.0f;
    std::fill(std::begin(quad.modelView), std::end(quad.modelView), 0.0f);
    quad.modelView[0] = f * std::cos(radians);
    quad.modelView[1] = f * std::sin(radians);
    quad.modelView[4] = -f * std::sin(radians);
    quad.modelView[5] = f * std::cos(radians);
    quad.modelView[10] = f;
    quad.modelView[14] = 20.0f * depth;
    quad.modelView[15] = 1;
    quad.focalLength = focal;
    quad.depth = depth;
    return quad;
  };
  EXPECT_TRUE(quadMapsPixelsOneToOne(quadTurnedBy(0)));
  EXPECT_TRUE(quadMapsPixelsOneToOne(quadTurnedBy(90)));
  EXPECT_FALSE(quadMapsPixelsOneToOne(quadTurnedBy(0.5f)));
  Quad3D deeper = quadTurnedBy(0);
  deeper.depth = 4.0f;
  EXPECT_FALSE(quadMapsPixelsOneToOne(deeper));
}

TEST_F(OpenGLESCanvasTest, DrawQuad3DNamesItsFilter) {
  auto target = makeCanvas(64, 64);
  auto source = makeCanvas(16, 16);
  target->bindAsTarget(1, nullptr);
  Quad3D quad{};
  // 25 is focalLength / 20, the scale at which the quad maps pixels one to one, so the first draw
  // uses NEAREST. The 0.2 set off the diagonal below is enough to turn the second draw to LINEAR.
  for (int i : {0, 5, 10}) quad.modelView[i] = 25.0f;
  quad.modelView[15] = 1;
  for (int i : {0, 5, 10, 15}) quad.projection[i] = 1;
  quad.focalLength = 500;
  quad.bounds = {0, 16, 0, 16};
  quad.sourceWidth = quad.sourceHeight = 16;
  quad.source = source.get();
  EXPECT_TRUE(target->drawQuad3D(quad, nullptr));
  quad.modelView[1] = 0.2f;
  EXPECT_TRUE(target->drawQuad3D(quad, nullptr));
  const std::vector<std::string> lines = log.starting("[GPU-BLEND]Drawing 3D Quad");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("filter=NEAREST"), std::string::npos);
  EXPECT_NE(lines[1].find("filter=LINEAR"), std::string::npos);
  // A quad without a source canvas is not a failure: the call still returns true and logs the
  // software line in place of one that names a filter.
  quad.source = nullptr;
  EXPECT_TRUE(target->drawQuad3D(quad, nullptr));
  EXPECT_EQ(log.lines.back(), "[GPU-BLEND]Drawing SOFTWARE 3D Surface\n");
}

// A 3D surface handed to the canvas's 3D interface lands where its quad
// projects, its texture upright, on the window and on an offscreen canvas
// alike: twips (40, 20)-(120, 100) at z 100 under x' = 5x / z are the
// pixels (2, 1)-(6, 5), the source's top half (red) over its bottom half
// (green). The window's GL rows run bottom-up, an offscreen texture's
// top-down. A surface moved after its projection takes its quad along.
TEST_F(OpenGLESCanvasTest, ThreeDSurfaceDrawsItsTextureWhereItsQuadProjects) {
  ASSERT_TRUE(display->restoreResources());
  auto source = makeCanvas(4, 4);
  EXPECT_NE(source->texture(), nullptr);
  // The words run row by row, so the first eight are the upper two rows of the 4 x 4 source.
  std::vector<uint32_t> halves(16, 0xFFFF0000);
  std::fill(halves.begin() + 8, halves.end(), 0xFF00FF00);
  writePixels(*source, 0, 0, 4, halves);
  auto offscreen = makeCanvas(8, 8);
  const struct {
    const char* name;
    OpenGLESCanvas* target;
    int32_t firstGLRow;
    bool bottomUp;
    int32_t dx, dy;
  } rows[] = {{"window", display->mainCanvas(), 472, true, 0, 0},
              {"offscreen", offscreen.get(), 0, false, 0, 0},
              {"moved on the window", display->mainCanvas(), 472, true, 2, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    OpenGLESCanvas& target = *row.target;
    target.bindAsTarget(1, nullptr);
    // The window is the target of two rows of the table, so the first picture has to be cleared
    // before the moved one is drawn.
    target.clear({0, target.width(), 0, target.height()}, 0);

    render::Surface3D surface;
    surface.sourceCanvas = source.get();
    Quad3D& quad = surface.quad;
    for (int i : {0, 5}) quad.modelView[i] = 5;
    quad.modelView[10] = quad.modelView[15] = 1;
    quad.modelView[14] = 100;
    quad.depth = 5;
    // Element 11 puts z into w, so the division by w is by the 100 from modelView[14]: x 40
    // becomes 5 * 40 / 100 = 2 and x 120 becomes 6.
    for (int i : {0, 5, 10, 11}) quad.projection[i] = 1;
    quad.focalLength = 500;
    quad.bounds = {40, 120, 20, 100};
    quad.sourceWidth = quad.sourceHeight = 4;
    quad.source = source.get();
    // The offset is in target pixels, after projection: (2, 1) moves the quad to (4, 2)-(8, 6),
    // which still fits in the 8 x 8 block that is read back.
    surface.offsetProjectedPolygon(float(row.dx), float(row.dy));
    render::CanvasThreeD* threeD = target.gpuThreeD();
    ASSERT_NE(threeD, nullptr);
    EXPECT_EQ(threeD->draw(surface, {}), 1);

    const std::vector<uint32_t> words = readWords(target, 0, row.firstGLRow, 8, 8);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        // Undoing the move lets one set of bounds serve all rows. The quad is 4 pixels high for 4
        // texels, so v 1 and 2 show red and v 3 and 4 show green.
        const int32_t u = x - row.dx, v = y - row.dy;
        const bool inside = u >= 2 && u < 6 && v >= 1 && v < 5;
        const uint32_t expected = !inside ? 0 : v < 3 ? 0xFFFF0000 : 0xFF00FF00;
        const int32_t glRow = row.bottomUp ? 7 - y : y;
        EXPECT_TRUE(channelsWithin(words[size_t(glRow * 8 + x)], expected, 2)) << x << "," << y;
      }
  }
}

TEST_F(OpenGLESCanvasTest, ReadPixelsLeavesTheStrideGapAlone) {
  auto canvas = makeCanvas(4, 4);
  canvas->bindAsTarget(1, nullptr);
  canvas->clear({0, 4, 0, 4}, 0xFF336699);
  // A row takes 4 * 4 = 16 bytes of its 24, and the other 8 are the gap. 0xAB is the filler that
  // shows whether the read wrote there. Bytes come out as red, green, blue, alpha, so byte 0 is
  // 0x33 and byte 15 is the fourth pixel's alpha.
  std::vector<uint8_t> out(3 * 24, 0xAB);
  ASSERT_TRUE(canvas->readPixels(out.data(), 24, 0, 0, 4, 3));
  for (int32_t row = 0; row < 3; ++row) {
    const uint8_t* line = out.data() + row * 24;
    EXPECT_EQ(line[0], 0x33);
    EXPECT_EQ(line[15], 0xFF);
    for (int32_t gap = 16; gap < 24; ++gap) EXPECT_EQ(line[gap], 0xAB) << row << " " << gap;
  }
}

// The operations set every state they use: the same work in any order of
// the independent steps leaves the same pixels.
TEST_F(OpenGLESCanvasTest, OperationsInAnyOrderLeaveTheSamePixels) {
  auto a = makeCanvas(16, 16);
  auto b = makeCanvas(16, 16);
  const player::SRECT clip{0, 4, 0, 4};
  // The steps that draw on a do not bind it themselves, and another step leaves b bound with a 4 x
  // 4 clip. If that clip or target leaked, the 8 x 8 fill of a would be cut short or land on b.
  // The two drawings on a cover separate squares, so their own order cannot change the pixels.
  // Only a is compared.
  std::vector<std::function<void()>> steps = {
      [&] { a->fillRect(0, 0, 8, 8, 0xFF00FF00, nullptr); },
      [&] {
        b->bindAsTarget(1, &clip);
        b->clear({0, 16, 0, 16}, 0xFF0000FF);
      },
      [&] { readWords(*b, 0, 0, 2, 2); },
      [&] {
        a->fillOrOutline({8, 16, 8, 16}, 0xFFFF0000, 0xFFFFFF00, 1, true);
      },
      [&] {
        b->copyBackBuffer({0, 16, 0, 16});
      },
  };
  std::vector<uint32_t> first;
  // The fixed seed gives the same orders on each run of a build, so a failing round can be
  // repeated.
  std::mt19937 random(288);
  for (int round = 0; round < 6; ++round) {
    a->bindAsTarget(1, nullptr);
    a->clear({0, 16, 0, 16}, 0);
    std::vector<size_t> order = {0, 1, 2, 3, 4};
    std::shuffle(order.begin(), order.end(), random);
    for (size_t step : order) steps[step]();
    const std::vector<uint32_t> pixels = readWords(*a, 0, 0, 16, 16);
    if (round == 0) first = pixels;
    EXPECT_EQ(pixels, first) << round;
  }
  // Rounds that all left a blank canvas would agree as well, so one pixel is checked for the
  // fill's colour.
  EXPECT_EQ(first[0], 0xFF00FF00u);
}

// The software compositing of one premultiplied pixel over another.
uint32_t glTestSoftwareComposite(uint32_t source, uint32_t destination, uint8_t mode) {
  // RasterColor takes its lanes as blue, green, red, alpha, from the word's low byte up, and the
  // return below packs them back in the same places.
  auto lanes = [](uint32_t w) {
    return player::RasterColor{uint16_t(w & 0xFF), uint16_t((w >> 8) & 0xFF), uint16_t((w >> 16) & 0xFF),
                               uint16_t(w >> 24)};
  };
  const player::RasterColor src = lanes(source);
  player::RasterColor dst = lanes(destination);
  // Mode 1 is plain source-over and has its own routine; the other modes go through blendPixel.
  // Both write the result into dst.
  if (mode == 1) render::compositeOver(&src, &dst, 1);
  else render::blendPixel(src, &dst, mode, nullptr);
  return uint32_t(dst.alpha) << 24 | uint32_t(dst.red) << 16 | uint32_t(dst.green) << 8 | dst.blue;
}

// The words are premultiplied, so a fade scales the colour lanes along with alpha. Each product is
// truncated: 0xFF at 128 gives 32640 >> 8 = 127, and a multiplier of 256 returns the word
// unchanged.
uint32_t glTestScaledByAlpha(uint32_t word, int32_t multiplier) {
  uint32_t out = 0;
  for (int32_t shift = 0; shift < 32; shift += 8)
    out |= ((((word >> shift) & 0xFF) * uint32_t(multiplier)) >> 8) << shift;
  return out;
}

// Four source pixels blended over four destination pixels on the GPU, in
// each mode the fixed-function blending does, with and without an alpha
// transform: at most 1 a channel from the software result.
TEST_F(OpenGLESCanvasTest, BlendModesAgreeWithTheSoftwareCompositing) {
  const std::vector<uint32_t> sources = {0xFF804020, 0x80402010, 0x00000000, 0xC0C0C0C0};
  const std::vector<uint32_t> destinations = {0xFF10FF10, 0xFF204060, 0x80808080, 0x40102030};
  struct Row {
    uint8_t mode;
    int16_t alpha;
  };
  const Row rows[] = {{1, 256}, {8, 256}, {11, 256}, {12, 256}, {1, 128}, {8, 64}};
  for (const Row& r : rows) {
    auto source = makeCanvas(2, 2);
    auto target = makeCanvas(2, 2);
    source->bindAsTarget(1, nullptr);
    writePixels(*source, 0, 0, 2, sources);
    target->bindAsTarget(1, nullptr);
    writePixels(*target, 0, 0, 2, destinations);
    player::DrawState state;
    state.openLayer(r.mode);
    // At 256 the draw state keeps its own transform, so those rows test the mode alone.
    if (r.alpha != 256) state.colorTransform = glTestTransform(r.alpha, 256, 0);
    const player::SRECT whole{0, 2, 0, 2};
    ASSERT_TRUE(target->blitSurface(whole, &whole, source.get(), &state));
    const std::vector<uint32_t> drawn = readWords(*target, 0, 0, 2, 2);
    for (size_t i = 0; i < 4; ++i) {
      const uint32_t expected =
          glTestSoftwareComposite(glTestScaledByAlpha(sources[i], r.alpha), destinations[i], r.mode);
      EXPECT_TRUE(channelsWithin(drawn[i], expected, 1))
          << "mode " << int(r.mode) << " alpha " << r.alpha << " pixel " << i << ": " << std::hex << drawn[i]
          << " against " << expected;
    }
  }
}

// A GL canvas's texture faded by an alpha multiplier, copied 1:1 and
// turned a quarter (sampled at texel centres), over transparent black:
// every lane of every texel value as the software fade truncates it,
// (c * m) >> 8, not a unit apart.
TEST_F(OpenGLESCanvasTest, FadedTexturesTruncateAsTheSoftwareFade) {
  auto source = makeCanvas(16, 16);
  std::vector<uint32_t> texels(256);
  // Each of the 256 byte values appears once, in all four lanes, so every possible input to the
  // fade is tested. Colour never exceeds alpha, which keeps the words valid as premultiplied
  // pixels.
  for (uint32_t i = 0; i < 256; ++i) texels[i] = i * 0x01010101u;
  source->bindAsTarget(1, nullptr);
  writePixels(*source, 0, 0, 16, texels);
  const player::SRECT whole{0, 16, 0, 16};
  // 0x10000 is 1.0 in 16.16 fixed point. The matrix sends (x, y) to (16 - y, x), so the centre of
  // texel (x, y) lands at (15.5 - y, x + 0.5), which is pixel (15 - y, x). That is the index used
  // for the turned words below.
  const player::MATRIX turned{0, 0x10000, -0x10000, 0, 16, 0, player::kFixedForm};
  for (int16_t multiplier : {1, 77, 128, 193, 248, 255}) {
    auto target = makeCanvas(16, 16);
    target->bindAsTarget(1, nullptr);
    writePixels(*target, 0, 0, 16, std::vector<uint32_t>(256, 0));
    player::DrawState state;
    state.colorTransform = glTestTransform(multiplier, 256, 0);
    ASSERT_TRUE(target->blitSurface(whole, &whole, source.get(), &state));
    const std::vector<uint32_t> copied = readWords(*target, 0, 0, 16, 16);
    render::CanvasGpu* side = target->gpuInterface();
    side->setRenderTarget(1, whole);
    // The turned draw goes to the same target, so the first copy is wiped to transparent black;
    // otherwise it would show through the faded pixels.
    side->fillCanvasRect(whole, 0);
    side->compositeCanvas(source.get(), turned, state.colorTransform, whole);
    const std::vector<uint32_t> turnedWords = readWords(*target, 0, 0, 16, 16);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        // Truncation and rounding part here: 255 at multiplier 77 is 19635 / 256 = 76.7, which
        // must come out as 76 and not 77.
        const uint32_t expected = glTestScaledByAlpha(texels[size_t(y * 16 + x)], multiplier);
        EXPECT_EQ(copied[size_t(y * 16 + x)], expected)
            << "copied, multiplier " << multiplier << " " << x << "," << y;
        EXPECT_EQ(turnedWords[size_t(x * 16 + 15 - y)], expected)
            << "turned, multiplier " << multiplier << " " << x << "," << y;
      }
  }
}

// A software surface of the canvas's size goes in one upload and copies
// 1:1 without blending changes: equal pixels.
TEST_F(OpenGLESCanvasTest, OneToOneCopiesAreExact) {
  auto canvas = makeCanvas(8, 8);
  render::MemoryCanvas source(8, 8, 8, 4);
  auto* words = reinterpret_cast<uint32_t*>(source.getBits());
  // The largest product, 63 * 0x030507 = 0xBE3CB9, stays within 24 bits, so alpha remains 0xFF and
  // nothing of the target shows through. The 64 words all differ, so a shifted or swapped pixel is
  // noticed.
  for (int32_t i = 0; i < 64; ++i) words[i] = 0xFF000000u | uint32_t(i * 0x030507);
  canvas->bindAsTarget(1, nullptr);
  const player::SRECT whole{0, 8, 0, 8};
  ASSERT_TRUE(canvas->blitSurface(whole, &whole, &source, nullptr));
  EXPECT_EQ(readWords(*canvas, 0, 0, 8, 8), std::vector<uint32_t>(words, words + 64));
}

}  // namespace
}  // namespace host::test
