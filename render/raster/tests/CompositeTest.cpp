// Run compositing: the over rule and its word-parallel form, the blend
// modes against cairo's operators and ImageMagick's -compose, the exact
// cases of each mode, colour-transform tables, blend layers, edge pixels,
// shader grouping and video-frame runs.
#include "render/raster/Composite.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "render/raster/RasterContext.h"

namespace render::test {
namespace {

// Test colours are written as premultiplied 0xAARRGGBB words and unpacked here into the four
// 16-bit lanes.
RunPixel px(uint32_t argb) { return unpackRunPixel(argb); }

// Each colour lane is drawn modulo alpha + 1, so it never exceeds alpha and the pixel is validly
// premultiplied; alpha 0 gives an all-zero pixel. The generator is seeded by the argument alone,
// so a failing run can be repeated from its seed.
std::vector<RunPixel> randomPremultiplied(uint32_t seed, int32_t count, bool opaque = false) {
  std::mt19937 rng(seed);
  std::vector<RunPixel> run(static_cast<size_t>(count));
  for (RunPixel& p : run) {
    const uint16_t a = opaque ? 255 : uint16_t(rng() % 256);
    p = {uint16_t(rng() % (a + 1u)), uint16_t(rng() % (a + 1u)), uint16_t(rng() % (a + 1u)), a};
  }
  return run;
}

// The largest difference over the four lanes. The 16-bit lanes are promoted to int before the
// subtraction, so a negative difference does not wrap.
int laneDistance(const RunPixel& p, const RunPixel& q) {
  return std::max({std::abs(p.blue - q.blue), std::abs(p.green - q.green), std::abs(p.red - q.red),
                   std::abs(p.alpha - q.alpha)});
}

TEST(CompositeOver, ExactCases) {
  struct Case {
    uint32_t src, dst, out;
  } cases[] = {
      {0x00000000, 0xFF123456, 0xFF123456},  // alpha 0 leaves the destination
      {0xFF654321, 0xFF123456, 0xFF654321},  // alpha 255 replaces it
      {0x80404040, 0xFFFFFFFF, 0xFFBFBFBF},  // alpha 128 over white: S + 127
      {0x80808080, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  // Both forms work in place, so the destination is reloaded before the second call. For
  // 0x80404040 over white each colour lane is 0x40 + (255 * 128 >> 8) = 64 + 127 = 0xBF, and alpha
  // is 128 + 127 = 255.
  for (const Case& c : cases) {
    RunPixel s = px(c.src), d = px(c.dst);
    compositeOver(&s, &d, 1);
    EXPECT_EQ(packRunPixel(d), c.out) << std::hex << c.src;
    d = px(c.dst);
    compositeOverWords(&c.src, &d, 1);
    EXPECT_EQ(packRunPixel(d), c.out) << std::hex << c.src;
  }
  // The single colour form has no shortcuts: (S * 256 + D * (256 - a)) >> 8.
  RunPixel d[2] = {px(0xFFFFFFFF), px(0x00000000)};
  // Over white a colour lane is (64 * 256 + 255 * 128) >> 8 = 49024 >> 8 = 191, or 0xBF. Over an
  // empty pixel the destination term vanishes and the colour comes through unchanged.
  compositeColorOver(px(0x80404040), d, 2);
  EXPECT_EQ(packRunPixel(d[0]), 0xFFBFBFBFu);
  EXPECT_EQ(packRunPixel(d[1]), 0x80404040u);
}

TEST(CompositeOver, WordFormEqualsThePerLaneForm) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    std::vector<RunPixel> src = randomPremultiplied(seed, kMaxRun);
    // Both shortcuts, and a colour left under alpha 0 (not premultiplied).
    for (size_t i = 0; i < src.size(); i += 7) src[i].alpha = i % 2 ? 255 : 0;
    std::vector<RunPixel> a = randomPremultiplied(seed + 100, kMaxRun), b = a;
    compositeOver(src.data(), a.data(), kMaxRun - int32_t(seed % 2));  // odd counts leave a tail
    compositeOverReference(src.data(), b.data(), kMaxRun - int32_t(seed % 2));
    // The whole run is compared even when an odd seed shortened the count by one, so a form that
    // wrote past its count would differ in the last pixel.
    ASSERT_EQ(0, std::memcmp(a.data(), b.data(), sizeof(RunPixel) * kMaxRun)) << seed;
  }
}

// Every mode number up to kBlendHardLight is compared bit for bit, with a source pixel per
// destination pixel and with one source colour for the whole run. A change to either form must be
// matched in the other.
TEST(BlendRuns, FastFormsEqualThePerLaneForms) {
  for (uint8_t mode = 0; mode <= kBlendHardLight; ++mode) {
    for (bool single : {false, true}) {
      const std::vector<RunPixel> src = randomPremultiplied(mode + 1, kMaxRun);
      std::vector<RunPixel> a = randomPremultiplied(mode + 30, kMaxRun), b = a;
      blendRuns(src.data(), a.data(), kMaxRun, mode, single, nullptr);
      blendRunsReference(src.data(), b.data(), kMaxRun, mode, single, nullptr);
      ASSERT_EQ(0, std::memcmp(a.data(), b.data(), sizeof(RunPixel) * kMaxRun)) << int(mode) << " " << single;
    }
  }
}

// --- blend modes against independent references ---

struct Reference {
  uint8_t mode;
  cairo_operator_t cairoOperator;
  // A null name skips the ImageMagick test. Alpha and erase have none and are compared with cairo
  // only.
  const char* compose;  // ImageMagick's name, or null
};
// Alpha keeps the destination in proportion to the source's alpha, which is cairo's DEST_IN, and
// erase keeps the remainder, which is DEST_OUT. Subtract and invert have no cairo operator, so
// they appear only among the exact cases.
const Reference kReferences[] = {
    {kBlendMultiply, CAIRO_OPERATOR_MULTIPLY, "Multiply"},
    {kBlendScreen, CAIRO_OPERATOR_SCREEN, "Screen"},
    {kBlendOverlay, CAIRO_OPERATOR_OVERLAY, "Overlay"},
    {kBlendDarken, CAIRO_OPERATOR_DARKEN, "Darken"},
    {kBlendLighten, CAIRO_OPERATOR_LIGHTEN, "Lighten"},
    {kBlendDifference, CAIRO_OPERATOR_DIFFERENCE, "Difference"},
    {kBlendHardLight, CAIRO_OPERATOR_HARD_LIGHT, "HardLight"},
    {kBlendAdd, CAIRO_OPERATOR_ADD, "Plus"},
    {kBlendAlpha, CAIRO_OPERATOR_DEST_IN, nullptr},
    {kBlendErase, CAIRO_OPERATOR_DEST_OUT, nullptr},
};

// ARGB32 surfaces hold premultiplied words in native byte order, the layout packRunPixel gives, so
// no conversion is needed. Cairo requires a flush before its pixels are touched directly and a
// mark_dirty after they are changed. The caller owns the surface and must destroy it.
cairo_surface_t* surfaceOf(const std::vector<RunPixel>& run) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(run.size()), 1);
  cairo_surface_flush(s);
  auto* words = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
  for (size_t i = 0; i < run.size(); ++i) words[i] = packRunPixel(run[i]);
  cairo_surface_mark_dirty(s);
  return s;
}

// The destination is copied into a surface and painted there, so the caller's run stays as it was
// and can then be blended by blendRuns.
std::vector<RunPixel> cairoBlend(const std::vector<RunPixel>& src, const std::vector<RunPixel>& dst,
                                 cairo_operator_t op) {
  cairo_surface_t* d = surfaceOf(dst);
  cairo_surface_t* s = surfaceOf(src);
  cairo_t* cr = cairo_create(d);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_set_operator(cr, op);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Pending drawing must reach the image before its words are read, and they must be copied out
  // before the surface that owns them is destroyed.
  cairo_surface_flush(d);
  const auto* words = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(d));
  std::vector<RunPixel> out(dst.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = unpackRunPixel(words[i]);
  cairo_surface_destroy(s);
  cairo_surface_destroy(d);
  return out;
}

TEST(BlendRuns, RandomPremultipliedRunsAgainstCairo) {
  for (const Reference& r : kReferences) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      const std::vector<RunPixel> src = randomPremultiplied(seed, kMaxRun);
      std::vector<RunPixel> ours = randomPremultiplied(seed + 50, kMaxRun);
      // Cairo's result has to be taken first, because blendRuns overwrites ours, which is the
      // backdrop for both.
      const std::vector<RunPixel> theirs = cairoBlend(src, ours, r.cairoOperator);
      blendRuns(src.data(), ours.data(), kMaxRun, r.mode, false, nullptr);
      for (int32_t i = 0; i < kMaxRun; ++i)
        ASSERT_LE(laneDistance(ours[size_t(i)], theirs[size_t(i)]), 2)
            << "mode " << int(r.mode) << " pixel " << i << std::hex << " ours "
            << packRunPixel(ours[size_t(i)]) << " cairo " << packRunPixel(theirs[size_t(i)]);
    }
  }
}

// ImageMagick composes straight RGBA files: opaque runs keep the test
// free of its premultiplication rounding.
std::vector<RunPixel> magickCompose(const std::vector<RunPixel>& src, const std::vector<RunPixel>& dst,
                                    const char* compose) {
  // The process id keeps test processes running at the same time from sharing files.
  const std::string base = testing::TempDir() + "plumo_compose_" + std::to_string(::getpid());
  auto save = [](const std::string& path, const std::vector<RunPixel>& run) {
    std::ofstream f(path, std::ios::binary);
    for (const RunPixel& p : run) {
      const char rgba[4] = {char(p.red), char(p.green), char(p.blue), char(p.alpha)};
      f.write(rgba, 4);
    }
  };
  save(base + "_dst.rgba", dst);
  save(base + "_src.rgba", src);
  // Raw RGBA files have no header, so each input needs its size and depth in front of it. The
  // destination is named first, as convert composites the second image over the first.
  const std::string size = "-size " + std::to_string(dst.size()) + "x1 -depth 8 ";
  const std::string command = "convert " + size + "rgba:" + base + "_dst.rgba " + size + "rgba:" + base +
                              "_src.rgba -compose " + compose + " -composite -depth 8 rgba:" + base +
                              "_out.rgba";
  std::vector<RunPixel> out;
  // A failed command returns an empty run, which the caller's size check turns into a test
  // failure.
  if (std::system(command.c_str()) != 0) return out;
  std::ifstream f(base + "_out.rgba", std::ios::binary);
  // The file's order is red, green, blue, alpha, while RunPixel starts with blue, so the first and
  // third bytes change places on reading.
  unsigned char rgba[4];
  while (f.read(reinterpret_cast<char*>(rgba), 4)) out.push_back({rgba[2], rgba[1], rgba[0], rgba[3]});
  for (const char* part : {"_dst.rgba", "_src.rgba", "_out.rgba"}) std::remove((base + part).c_str());
  return out;
}

TEST(BlendRuns, OpaqueRunsAgainstImageMagick) {
  // At alpha 255 straight and premultiplied colours are the same, so both sides start from
  // identical pixels without a conversion.
  const std::vector<RunPixel> src = randomPremultiplied(7, kMaxRun, true);
  const std::vector<RunPixel> dst = randomPremultiplied(8, kMaxRun, true);
  for (const Reference& r : kReferences) {
    if (!r.compose) continue;
    const std::vector<RunPixel> theirs = magickCompose(src, dst, r.compose);
    ASSERT_EQ(theirs.size(), dst.size()) << "convert failed for " << r.compose;
    // Each mode starts from a fresh copy of the backdrop, since the blend is done in place.
    std::vector<RunPixel> ours = dst;
    blendRuns(src.data(), ours.data(), kMaxRun, r.mode, false, nullptr);
    for (int32_t i = 0; i < kMaxRun; ++i)
      ASSERT_LE(laneDistance(ours[size_t(i)], theirs[size_t(i)]), 2)
          << r.compose << " pixel " << i << std::hex << " ours " << packRunPixel(ours[size_t(i)])
          << " magick " << packRunPixel(theirs[size_t(i)]);
  }
}

TEST(BlendRuns, ExactCases) {
  // In the subtract case alpha is 0x40 + 0x80 = 0xC0, red 0x40 - 0x60 and green 0x60 - 0x80 stop
  // at 0, and blue is 0x80 - 0x20 = 0x60. The overlay and hard light cases swap 127 and 200
  // between source and destination and both give 2 * 200 * 127 / 255 = 199, or 0xC7.
  struct Case {
    uint8_t mode;
    uint32_t src, dst, out;
    const char* what;
  } cases[] = {
      {kBlendMultiply, 0xFFFFFFFF, 0xFF123456, 0xFF123456, "multiply by white leaves"},
      {kBlendMultiply, 0xFF000000, 0xFF123456, 0xFF000000, "multiply by black is black"},
      {kBlendAdd, 0xC0C0C0C0, 0xC0808080, 0xFFFFFFFF, "add saturates, alpha too"},
      {kBlendSubtract, 0x40608020, 0x80406080, 0xC0000060, "subtract floors at 0 and adds alphas"},
      {kBlendAlpha, 0x00000000, 0xFF123456, 0x00000000, "alpha 0 clears"},
      {kBlendErase, 0xFF000000, 0xFF123456, 0x00000000, "erase 255 clears"},
      {kBlendErase, 0x00000000, 0xFF123456, 0xFF123456, "erase 0 leaves"},
      // overlay at Dc = 127 (Da 255) still multiplies: 2 * 200 * 127 / 255
      {kBlendOverlay, 0xFF0000C8, 0xFF00007F, 0xFF0000C7, "overlay takes the first formula at Dc 127"},
      {kBlendHardLight, 0xFF00007F, 0xFF0000C8, 0xFF0000C7, "hard light decides by the source"},
      {kBlendInvert, 0xFF000000, 0xFF00FF40, 0xFFFF00BF, "invert"},
      {kBlendShader, 0x80404040, 0xFFFFFFFF, 0xFFBFBFBF, "shader mode without a shader is normal"},
      {kBlendLayer, 0x80404040, 0xFFFFFFFF, 0xFFBFBFBF, "layer mode is normal"},
  };
  for (const Case& c : cases) {
    const RunPixel s = px(c.src);
    RunPixel d = px(c.dst);
    blendRuns(&s, &d, 1, c.mode, false, nullptr);
    EXPECT_EQ(packRunPixel(d), c.out) << c.what << std::hex << " got " << packRunPixel(d);
    d = px(c.dst);
    // The single-pixel form must agree with a run of one, for every mode in the table.
    blendPixel(s, &d, c.mode, nullptr);
    EXPECT_EQ(packRunPixel(d), c.out) << c.what << " (pixel)";
  }
  // One colour over a whole run.
  std::vector<RunPixel> run(5, px(0xFF808080));
  const RunPixel black = px(0xFF000000);
  // The source is a single pixel, so the single flag has to be true; otherwise the run would read
  // four pixels past it.
  blendRuns(&black, run.data(), 5, kBlendMultiply, true, nullptr);
  for (const RunPixel& p : run) EXPECT_EQ(packRunPixel(p), 0xFF000000u);
}

// --- colour-transform tables ---

ColorTransform transformOf(std::array<std::pair<int16_t, int16_t>, 4> argb) {
  // Pairs go in the order alpha, red, green, blue, each a multiplier, where 256 is one, and an
  // addition. Writing them directly leaves the flags stale, so these are updated before the
  // transform is handed to a table builder.
  ColorTransform x;
  for (int i = 0; i < 4; ++i) x.pairs[i] = {argb[size_t(i)].first, argb[size_t(i)].second};
  player::colorTransformUpdateFlags(&x);
  return x;
}

TEST(ColorTables, ChannelTableClamps) {
  // Entry 40 is 80 - 64 = 16, entry 0 would be -64 and stops at 0, and entry 200 would be 336 and
  // stops at 255.
  uint8_t table[256];
  buildChannelTable(512, -64, table);  // 2c - 64
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[40], 16);
  EXPECT_EQ(table[200], 255);
  buildChannelTable(-256, 255, table);  // 255 - c: a negative multiplier of movie data
  EXPECT_EQ(table[0], 255);
  EXPECT_EQ(table[255], 0);
}

TEST(ColorTables, LayerTables) {
  struct Case {
    ColorTransform transform;
    uint32_t in, out;
    const char* what;
  } cases[] = {
      {transformOf({{{128, 0}, {256, 0}, {256, 0}, {256, 0}}}), 0xFF8181FF, 0x7F40407F,
       "alpha 128 alone halves every lane, rounding down"},
      {transformOf({{{256, 40}, {256, 0}, {256, 0}, {256, 0}}}), 0x00000000, 0x00000000,
       "alpha 0 stays 0 whatever the addition"},
      {transformOf({{{-256, 0}, {256, 0}, {256, 0}, {256, 0}}}), 0xFF102030, 0x00000000,
       "a negative alpha multiplier clamps to 0 through the table"},
      {transformOf({{{256, 0}, {0, 255}, {256, 0}, {256, 0}}}), 0x80000000, 0x80800000,
       "red set to 255 straight, premultiplied by alpha 128: 255 * 129 >> 8"},
  };
  for (const Case& c : cases) {
    // The record holds only a pointer to this layer, so the table built through the record turns
    // up in layer.table, which starts null. The layer must outlive the use of the record.
    LayerTransform layer{c.transform, nullptr};
    LayerRecord record;
    record.count = 1;
    record.transforms[0] = &layer;
    buildLayerTransformTable(&record, 0);
    ASSERT_NE(layer.table, nullptr) << c.what;
    RunPixel p = px(c.in);
    applyColorTransformToRun(*layer.table, &p, 1);
    EXPECT_EQ(packRunPixel(p), c.out) << c.what << std::hex << " got " << packRunPixel(p);
  }
}

TEST(ColorTables, FillTablesByVersion) {
  // The second and third cases use the same transform: alpha scaling alone gets the plain scale
  // table at version 7 but the unpremultiplying one at version 6.
  struct Case {
    ColorTransform transform;
    int32_t version;
    int mode;  // -1: no table
  } cases[] = {
      {transformOf({{{256, 0}, {256, 0}, {256, 0}, {256, 0}}}), 10, -1},
      {transformOf({{{128, 0}, {256, 0}, {256, 0}, {256, 0}}}), 7, kTableAlphaScale},
      {transformOf({{{128, 0}, {256, 0}, {256, 0}, {256, 0}}}), 6, kTableUnpremultiply},
      {transformOf({{{256, 0}, {128, 0}, {256, 0}, {256, 0}}}), 10, 0},   // the straight flag
      {transformOf({{{256, -1}, {128, 0}, {256, 0}, {256, 0}}}), 10, 1},  // negative alpha addition
  };
  for (const Case& c : cases) {
    // The pointer stays null when no table is needed, as for the identity transform, and is then
    // reported as -1. A table that is built belongs to the caller, and deleting null does nothing.
    ColorTransformTable* table = nullptr;
    buildFillTransformTable(c.transform, c.version, &table, 0);
    EXPECT_EQ(table ? table->mode : -1, c.mode);
    delete table;
  }
}

// --- fill run procedures ---

void sampleGrey(RColor*, int32_t x1, int32_t x2, RunPixel* out) {
  // The output starts at index 0 for pixel x1, and x2 is exclusive, so exactly x2 - x1 pixels are
  // written.
  std::fill(out, out + (x2 - x1), px(0xFF808080));
}

TEST(FillRuns, TablesThenBlendOrOver) {
  RasterContext context;
  const MATRIX identity{65536, 0, 0, 65536, 0, 0, 0};
  const ColorTransform halfAlpha = transformOf({{{128, 0}, {256, 0}, {256, 0}, {256, 0}}});
  // A bitmap fill: its sampler, its own table (alpha halved), then over.
  RColor bitmap(&context);
  // The bitmap pointer is not a real bitmap. The sampler installed below ignores the colour it is
  // given, so it never follows the pointer.
  bitmap.setBitmapFill(halfAlpha, reinterpret_cast<SBitmapCore*>(uintptr_t(0x1000)), false, identity, false,
                       true);
  bitmap.bitmapCache()->sample = sampleGrey;
  buildFillTransformTable(halfAlpha, 10, &bitmap.bitmapCache()->transformTable, 0);
  RunPixel run[3] = {px(0xFFFFFFFF), px(0xFFFFFFFF), px(0xFFFFFFFF)};
  bitmapRunProcedure(&bitmap, 0, 3, run);
  EXPECT_EQ(packRunPixel(run[2]), 0xFFC0C0C0u);  // 0x40 under alpha 0x7F over white: 0x40 + 0x80
  // A solid colour in a multiply layer with a transform: the layer's table
  // applies to the colour before it is blended.
  LayerTransform layer{halfAlpha, nullptr};
  LayerRecord record;
  record.count = 1;
  record.modes[0] = kBlendMultiply;
  record.transforms[0] = &layer;
  record.current = kLayerInUse | 0;
  RColor solid(&context);
  // The layer's table turns this opaque black into 0x7F000000 before the multiply. Without that
  // step the result would be solid black instead of 0x40 in each colour lane.
  solid.pixel = px(0xFF000000);
  solid.blend = kBlendMultiply;
  solid.layerRecord = &record;
  RunPixel grey = px(0xFF808080);
  solidRunProcedure(&solid, 0, 1, &grey);
  // Black at alpha 127 multiplies grey to 128 * 128 / 255.
  EXPECT_EQ(packRunPixel(grey), 0xFF404040u);
}

// --- blend layers ---

// A row of an 8-pixel premultiplied canvas with colours to stack on it.
struct LayerFixture {
  // beginRow has to come before the fill, which writes through the row pointer. Every test then
  // starts from a row of opaque grey.
  LayerFixture() : canvas(8, 1, kFormat32Premultiplied, 4) {
    context.attach(&canvas, nullptr, 1);
    context.beginRow(0);
    std::fill_n(reinterpret_cast<uint32_t*>(context.m_rowPointer), 8, 0xFF808080u);
  }
  // The fixture owns the colours. Each is allocated separately, so the returned pointers stay
  // valid when the vector grows. The layer record is only borrowed and must live until the stack
  // has been composited.
  RColor* solid(uint32_t argb, LayerRecord* record) {
    auto colour = std::make_unique<RColor>(&context);
    colour->pixel = px(argb);
    colour->blend = (argb >> 24) == 255 ? kBlendOpaque : kBlendTransparent;
    colour->runProcedure = solidRunProcedure;
    colour->layerRecord = record;
    colours.push_back(std::move(colour));
    return colours.back().get();
  }
  uint32_t pixel(int x) { return reinterpret_cast<uint32_t*>(context.m_rowPointer)[x]; }
  // Members are destroyed in reverse order, so the colours go before the context they point to,
  // and the context before the canvas attached to it.
  MemoryCanvas canvas;
  RasterContext context;
  std::vector<std::unique_ptr<RColor>> colours;
};

// The record has no layer number yet; numberLayer has to assign one before two records can be told
// apart by id.
LayerRecord layerOf(uint8_t mode) {
  LayerRecord r;
  r.count = 1;
  r.modes[0] = mode;
  return r;
}

TEST(Layers, TwoShapesOfOneMultiplyLayerAreComposedOnce) {
  // In one layer the blue hides the red, and blue times grey is 0xFF000080. As two layers, grey
  // times red is 0xFF800000, and that times blue leaves no colour at all.
  struct Case {
    bool sameLayer;
    uint32_t out;
  } cases[] = {
      // blue over red in the layer, then the layer multiplied into grey once
      {true, 0xFF000080},
      // each shape multiplied on its own: red, then blue over the red
      {false, 0xFF000000},
  };
  for (const Case& c : cases) {
    LayerFixture f;
    LayerRecord lower = layerOf(kBlendMultiply), upper = layerOf(kBlendMultiply);
    f.context.numberLayer(&lower);
    if (!c.sameLayer) f.context.numberLayer(&upper);
    // Copying after the numbering gives both records the same id, which makes the two shapes one
    // layer. With separate numbers each would be blended on its own.
    if (c.sameLayer) upper = lower;
    RColor* stack[] = {f.solid(0xFF0000FF, &upper), f.solid(0xFFFF0000, &lower)};  // topmost first
    // The range is half open: pixels 2 to 5 are painted, so pixel 3 shows the result and pixel 1
    // must stay grey.
    f.context.compositeColorStack(2, 6, stack, 2);
    EXPECT_EQ(f.pixel(3), c.out) << std::hex << f.pixel(3);
    EXPECT_EQ(f.pixel(1), 0xFF808080u);  // outside the range
    // The pixel form composes the same way.
    RunPixel target = px(0xFF808080);
    // Each call composes one part of the stack and returns how many entries are left, so it is
    // repeated until none remain.
    for (int32_t left = 2; left > 0;) left = compositeLayersPixel(&f.context, stack, left, 3, &target, 0);
    EXPECT_EQ(packRunPixel(target), c.out);
  }
}

TEST(Layers, StackBottomAndLayerSkips) {
  LayerFixture f;
  // Opaque solids at the bottom are combined once: red, then half black.
  RColor* stack[] = {f.solid(0x80000000, nullptr), f.solid(0xFFFF0000, nullptr)};
  f.context.compositeColorStack(0, 2, stack, 2);
  // Red under black at alpha 128 keeps 255 * 128 >> 8 = 127, or 0x7F, and alpha adds up to 128 +
  // 127 = 255.
  EXPECT_EQ(f.pixel(0), 0xFF7F0000u);
  // An erase layer has nothing to erase without a backdrop: not painted.
  LayerRecord erase = layerOf(kBlendErase);
  RColor* erased[] = {f.solid(0xFF00FF00, &erase)};
  f.context.compositeColorStack(4, 6, erased, 1);
  EXPECT_EQ(f.pixel(4), 0xFF808080u);
  // With a backdrop the same stack is painted: the erase colour's alpha of 255 removes the pixel
  // completely, and its green plays no part.
  f.context.m_layerBackdrop = 1;
  f.context.compositeColorStack(4, 6, erased, 1);
  EXPECT_EQ(f.pixel(4), 0u);
}

TEST(Layers, NumberingAdvancesTheCounter) {
  RasterContext context;
  LayerRecord a = layerOf(kBlendMultiply), b = layerOf(kBlendScreen);
  b.count = 2;
  context.numberLayer(&a);
  // A null record is accepted and uses up no number.
  context.numberLayer(nullptr);
  context.numberLayer(&b);
  EXPECT_EQ(a.ids[0], 0);
  EXPECT_EQ(b.ids[1], 2);  // the innermost layer
  // The count is kept in the upper 16 bits: one layer from the first record and two from the last
  // make 3.
  EXPECT_EQ(context.m_layerCounter, 3 << 16);
}

// --- edge pixels ---

TEST(EdgePixels, Flush) {
  // The sums are in the order blue, green, red, alpha, and dividing by the 16 sub-samples gives
  // the lanes. In the 555 case blue 255 >> 3 is 31, green 71 >> 3 is 8 and red 15 >> 3 is 1,
  // packed as 1 << 10 | 8 << 5 | 31 = 0x051F.
  struct Case {
    int32_t format;
    uint32_t sums[4];  // of 16 sub-samples (factor 4)
    uint32_t before, after;
  } cases[] = {
      {kFormat555, {16 * 255, 16 * 0x47, 16 * 0x0F, 16 * 255}, 0, 0x051F},  // undithered: green 71 >> 3
      {kFormat32Premultiplied, {16 * 1, 16 * 2, 16 * 3, 16 * 255}, 0x12345678, 0xFF030201},
      {kFormat32Premultiplied, {16 * 0x40, 16 * 0x40, 16 * 0x40, 16 * 0x80}, 0xFFFFFFFF, 0xFFBFBFBF},
      {kFormat32Premultiplied, {16, 16, 16, 0}, 0x12345678, 0x12345678},  // alpha 0: only cleared
  };
  for (const Case& c : cases) {
    MemoryCanvas canvas(4, 1, c.format, pixelFormatBytes(c.format));
    RasterContext context;
    context.attach(&canvas, nullptr, 4);
    context.beginRow(0);
    std::memcpy(context.m_rowPointer + 2 * pixelFormatBytes(c.format), &c.before,
                size_t(pixelFormatBytes(c.format)));
    EdgePixelAccumulator acc{&context, {c.sums[0], c.sums[1], c.sums[2], c.sums[3]}, 2};
    flushEdgePixel(&acc);
    // Zeroed first because a 555 pixel fills only two of the four bytes, and the comparison is on
    // the whole word.
    uint32_t after = 0;
    std::memcpy(&after, context.m_rowPointer + 2 * pixelFormatBytes(c.format),
                size_t(pixelFormatBytes(c.format)));
    EXPECT_EQ(after, c.after) << std::hex << after;
    // The sums must be cleared on every flush, even when nothing was painted, or they would leak
    // into the next edge pixel.
    EXPECT_EQ(acc.sums[3], 0u);
  }
}

TEST(ColorPixels, AnEraseColourClearsItsCanvasPixelAndOthersLeaveTheCanvas) {
  for (int32_t format : {kFormat555, kFormat565, kFormat32Opaque, kFormat32Premultiplied}) {
    const int32_t bytes = pixelFormatBytes(format);
    MemoryCanvas canvas(4, 2, format, bytes);
    // Every byte starts as 0xFF, so a single cleared pixel shows up in any of the four formats.
    // Row 1 is the current row, and the loops below also check that row 0 is untouched.
    std::memset(canvas.getBits(), 0xff, size_t(canvas.getRowBytes()) * 2);
    RasterContext context;
    context.attach(&canvas, nullptr, 1);
    context.beginRow(1);
    RColor solid(&context), erase(&context);
    solid.setType(kFillSolid);
    erase.setType(kFillErase);
    fetchColorPixel(&solid, 1);
    fetchColorPixel(&erase, 2);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 4; ++x) {
        const uint8_t* p = canvas.getBits() + y * canvas.getRowBytes() + x * bytes;
        const bool cleared = y == 1 && x == 2;
        for (int32_t i = 0; i < bytes; ++i)
          EXPECT_EQ(p[i], cleared ? 0 : 0xff) << "format " << format << " at " << x << "," << y;
      }
  }
}

// --- shaders ---

struct RecordingShader final : FillShader {
  // Instead of shading, these overrides note the scale, lane starts and group sizes they are
  // given, and write fixed colours. The test can then check how a run was split.
  void bindFill(int32_t scale) override { boundScale = scale; }
  void setLanes(double x, double, double dx, double) override { laneStarts.push_back(x), laneStep = dx; }
  void runFill(RunPixel* out, int32_t count, int32_t lanes) override {
    runs.push_back({count, lanes});
    std::fill(out, out + count, RunPixel{1, 2, 3, 255});
  }
  void runBlend(RunPixel* background, const RunPixel*, bool single, int32_t count, int32_t lanes) override {
    runs.push_back({count, lanes});
    singles += single;
    std::fill(background, background + count, RunPixel{9, 9, 9, 255});
  }
  int32_t boundScale = 0;
  std::vector<double> laneStarts;
  double laneStep = 0;
  std::vector<std::pair<int32_t, int32_t>> runs;
  int singles = 0;
};

TEST(Shaders, RunsGoInGroupsOfFourThenTheRest) {
  RecordingShader shader;
  RasterContext context;
  RColor colour(&context);
  ColorTransform none;
  player::colorTransformSetIdentity(&none);
  colour.setShaderFill(none, MATRIX{65536, 0, 0, 65536, 0, 0, 0}, &shader);
  EXPECT_EQ(shader.boundScale, 256);
  EXPECT_EQ(colour.blend, kBlendTransparent);
  // The inverse matrix is set by hand to the identity, so the lane positions the shader receives
  // are plain pixel centres.
  colour.shaderCache()->inverse = {65536, 0, 0, 65536, 0, 0, 0};
  alignas(16) RunPixel run[kMaxRun];
  // Ten pixels from x = 5 split into eight in groups of four lanes and two more in two lanes. The
  // second part starts at 5 + 8 + 0.5 = 13.5.
  shaderRun(&colour, 5, 15, run);
  EXPECT_EQ(shader.runs, (std::vector<std::pair<int32_t, int32_t>>{{8, 4}, {2, 2}}));
  EXPECT_EQ(shader.laneStarts, (std::vector<double>{5.5, 13.5}));  // pixel centres, reloaded for the rest
  EXPECT_EQ(shader.laneStep, 1.0);
  // The groups recorded by the fill are dropped so that the next comparison sees only those of the
  // blend.
  shader.runs.clear();
  const RunPixel src = px(0xFF000000);
  blendRuns(&src, run, 6, kBlendShader, true, &shader);
  EXPECT_EQ(shader.runs, (std::vector<std::pair<int32_t, int32_t>>{{4, 4}, {2, 2}}));
  // The single flag has to reach both calls, the group of four and the rest of two.
  EXPECT_EQ(shader.singles, 2);
}

// --- video frames ---

struct FakeVideo final : VideoFrameSource {
  // Each pixel encodes its own position, x in blue and y in green, so a fetched value tells where
  // it was read. This holds for coordinates below 256.
  static uint32_t at(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(y) << 8 | uint32_t(x); }
  void writeRow(int32_t row, int32_t column, int32_t count, uint32_t* out) override {
    ++rowWrites;
    for (int32_t i = 0; i < count; ++i) out[i] = at(column + i, row);
  }
  // Null means no row is available, and the sampler must then fetch pixel by pixel. The returned
  // pointer refers to a buffer that the next call refills.
  const uint32_t* rowBuffer(int32_t row, int32_t column, int32_t count) override {
    if (!available) return nullptr;
    buffer.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) buffer[size_t(i)] = at(column + i, row);
    ++bufferFetches;
    return buffer.data();
  }
  uint32_t pixelAt(int32_t x, int32_t y) override {
    ++singleFetches;
    return at(x, y);
  }
  bool available = true;
  std::vector<uint32_t> buffer;
  int rowWrites = 0, bufferFetches = 0, singleFetches = 0;
};

TEST(VideoFrames, RowsSpansAndSinglePixels) {
  // An unscaled row is written straight to the output, a scaled one goes through a row buffer, and
  // a step in y falls back to single pixels. Positions are truncated: from 1 in steps of 1.5 the
  // columns 1, 2.5, 4 and 5.5 read 1, 2, 4 and 5.
  struct Case {
    VideoSamplerState state;
    bool available;
    std::vector<uint32_t> xy;  // expected (x, y) per pixel as y << 8 | x
    int rowWrites, bufferFetches, singleFetches;
  } cases[] = {
      {{3 << 16, 2 << 16, 1 << 16, 0}, true, {0x203, 0x204, 0x205, 0x206}, 1, 0, 0},   // one to one
      {{1 << 16, 5 << 16, 0x18000, 0}, true, {0x501, 0x502, 0x504, 0x505}, 0, 1, 0},   // scaled row
      {{1 << 16, 5 << 16, 0x18000, 0}, false, {0x501, 0x502, 0x504, 0x505}, 0, 0, 4},  // no buffer
      {{0, 0, 1 << 16, 1 << 16}, true, {0x000, 0x101, 0x202, 0x303}, 0, 0, 4},         // diagonal
  };
  for (const Case& c : cases) {
    FakeVideo video;
    video.available = c.available;
    // The run advances the state it is given, so a copy is passed and the original is kept for the
    // checks below.
    VideoSamplerState state = c.state;
    RunPixel run[4];
    videoFrameRun(&video, &state, 4, run);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(packRunPixel(run[i]), 0xFF000000u | c.xy[size_t(i)]) << i;
    EXPECT_EQ(video.rowWrites, c.rowWrites);
    EXPECT_EQ(video.bufferFetches, c.bufferFetches);
    EXPECT_EQ(video.singleFetches, c.singleFetches);
    EXPECT_EQ(state.u, c.state.u + 4 * c.state.du);  // advanced past the run
    EXPECT_EQ(state.v, c.state.v + 4 * c.state.dv);
  }
  FakeVideo video;
  VideoSamplerState state{8 << 16, 0, 1 << 16, 0};
  uint16_t out555[2];
  videoFrameSpan555(&video, &state, 2, out555);
  EXPECT_EQ(out555[1], 1);  // blue 9 >> 3
  uint32_t out32[2];
  // The 555 span has moved the state on by two pixels, so it is set back to column 8, this time on
  // row 1.
  state = {8 << 16, 1 << 16, 1 << 16, 0};
  videoFrameSpan32(&video, &state, 2, out32);
  EXPECT_EQ(out32[1], FakeVideo::at(9, 1));
}

}  // namespace
}  // namespace render::test
