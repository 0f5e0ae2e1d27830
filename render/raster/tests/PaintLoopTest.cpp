// The paint loop and its coverage runs: analytic areas of random outlines at
// every factor, the aligned band, fill rules, paint order, hand-worked edge
// pixels, layer limits, clip colours, lost run records and shape numbering.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "render/raster/tests/PaintTestSupport.h"

namespace render::test {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

// A random convex outline around (32, 32) with, when curved, each side
// bulging out through a control point; its area from the rounded points.
struct RandomOutline {
  std::vector<PathPoint> points, controls;
  double area = 0, perimeter = 0;
};

RandomOutline randomOutline(std::mt19937& rng, bool curved, const Scene& scene) {
  std::uniform_real_distribution<double> unit(0, 1);
  RandomOutline o;
  const int n = 3 + int(unit(rng) * 6);
  std::vector<double> angles(n);
  for (double& a : angles) a = unit(rng) * 2 * std::numbers::pi;
  std::sort(angles.begin(), angles.end());
  const double rx = 8 + unit(rng) * 20, ry = 8 + unit(rng) * 20;
  for (double a : angles) o.points.push_back({32.3 + rx * std::cos(a), 31.7 + ry * std::sin(a)});
  const double f = scene.context.m_antialiasFactor;
  auto snap = [&](PathPoint p) {
    const SPOINT s = scene.subpixel(p);
    return PathPoint{s.x / f, s.y / f};
  };
  for (size_t i = 0; i < o.points.size(); ++i) {
    const PathPoint a = snap(o.points[i]), b = snap(o.points[(i + 1) % n]);
    o.area += (a.x * b.y - b.x * a.y) / 2;
    o.perimeter += std::hypot(b.x - a.x, b.y - a.y);
    if (!curved) continue;
    // Outward (the points run clockwise on screen, so the outside is to the left of a->b).
    const double h = 0.15 * unit(rng);
    const PathPoint c = snap({(a.x + b.x) / 2 + h * (b.y - a.y), (a.y + b.y) / 2 - h * (b.x - a.x)});
    o.controls.push_back(c);
    o.area += (2.0 / 3.0) * std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
  }
  o.area = std::abs(o.area);
  return o;
}

TEST(PaintLoop, RandomOutlinesCoverTheirAnalyticArea) {
  std::mt19937 rng(66);
  for (int32_t factor : {1, 2, 4}) {
    for (bool curved : {false, true}) {
      for (int trial = 0; trial < 20; ++trial) {
        Scene scene;
        scene.begin(factor);
        const RandomOutline o = randomOutline(rng, curved, scene);
        scene.outline(scene.solid(255, 255, 255), o.points, o.controls, 1);
        scene.context.paintShapes();
        // Each boundary crossing is off by at most half a sub-pixel; along a closed
        // outline the errors mostly cancel, so a fraction of that bound holds. A curve
        // whose control point lies within a sub-pixel of its chord is stepped as the
        // chord, losing up to a third of a sub-pixel of area per unit of length.
        const double tolerance = (curved ? 0.6 : 0.25) * o.perimeter / factor + 1;
        EXPECT_NEAR(scene.alphaSum(), o.area, tolerance)
            << "factor " << factor << (curved ? " curved" : " straight") << " trial " << trial;
        EXPECT_EQ(scene.context.m_droppedCoverage, 0);
      }
    }
  }
}

TEST(PaintLoop, ACurveAndItsChordEncloseTheParabolicSegment) {
  // Area 2/3 of the triangle of the ends and the control point. Curves step
  // by forward differences; a first difference without its second-order
  // start drifts the curve outward by up to a step.
  struct Row {
    PathPoint a, c, b;
  } rows[] = {{{10, 10}, {50, 30}, {10, 50}}, {{50, 10}, {10, 30}, {50, 50}}, {{8, 12}, {56, 20}, {20, 52}}};
  for (const Row& r : rows) {
    const double area = std::abs((r.b.x - r.a.x) * (r.c.y - r.a.y) - (r.b.y - r.a.y) * (r.c.x - r.a.x)) / 3;
    const double chord = std::hypot(r.b.x - r.a.x, r.b.y - r.a.y);
    for (int32_t factor : {1, 2, 4}) {
      Scene scene;
      scene.begin(factor);
      scene.outline(scene.solid(255, 255, 255), {r.a, r.b}, {r.c, r.a}, 1);  // back along the chord
      scene.context.paintShapes();
      EXPECT_NEAR(scene.alphaSum(), area, 0.15 * chord / factor + 2)
          << r.c.x << "," << r.c.y << " " << factor;
    }
  }
}

TEST(PaintLoop, AlignedRectangleAtFactor4IsPaintedOnceWithoutSubScanlines) {
  Scene scene;
  RRunAllocator none(4, 0);  // any sub-scanline pass would lose its coverage here
  scene.player.runs = &none;
  scene.begin(4);
  // Half-transparent: painting a pixel twice would darken it.
  scene.rect(scene.solid(0, 0, 128, 128), 4 * 3, 4 * 5, 4 * 20, 4 * 9);
  scene.context.paintShapes();
  EXPECT_EQ(scene.context.m_droppedCoverage, 0);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      const bool inside = x >= 3 && x < 20 && y >= 5 && y < 9;
      ASSERT_EQ(scene.at(x, y), inside ? 0x80000080u : 0u) << x << "," << y;
    }
}

TEST(PaintLoop, WindingAgainstEvenOdd) {
  // A pentagram: the centre is inside twice; a square drawn twice.
  std::vector<PathPoint> star;
  for (int i = 0; i < 5; ++i) {
    const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
    star.push_back({32 + 28 * std::cos(a), 32 + 28 * std::sin(a)});
  }
  const std::vector<PathPoint> square{{10, 10}, {50, 10}, {50, 50}, {10, 50},
                                      {10, 10}, {50, 10}, {50, 50}, {10, 50}};
  struct Row {
    const char* name;
    const std::vector<PathPoint>* outline;
    int32_t rule;
    uint32_t centre;
  } rows[] = {
      {"star even-odd", &star, 1, 0},
      {"star winding", &star, 2, kWhite},
      {"square twice even-odd", &square, 1, 0},
      {"square twice winding", &square, 2, kWhite},
  };
  for (const Row& row : rows) {
    for (int32_t factor : {1, 4}) {
      Scene scene;
      scene.begin(factor);
      scene.outline(scene.solid(255, 255, 255), *row.outline, {}, row.rule);
      scene.context.paintShapes();
      EXPECT_EQ(scene.at(32, 32), row.centre) << row.name << " " << factor;
      // Once inside in every case: a point tip or the square's side band.
      EXPECT_EQ(scene.at(row.outline == &star ? 32 : 30, row.outline == &star ? 8 : 12),
                row.outline == &star ? kWhite : row.centre)
          << row.name;
    }
  }
}

TEST(PaintLoop, LaterShapesCoverEarlierAndEqualOrdersFollowTheInsertionRule) {
  for (int32_t factor : {1, 2, 4}) {
    Scene scene;
    scene.begin(factor);
    const int32_t f = factor;
    scene.rect(scene.solid(255, 0, 0), 0, 0, 10 * f, 4 * f);
    scene.rect(scene.solid(0, 0, 255), 5 * f, 0, 15 * f, 4 * f);
    scene.context.paintShapes();
    EXPECT_EQ(scene.at(7, 1), 0xFF0000FFu) << factor;
    EXPECT_EQ(scene.at(2, 1), 0xFFFF0000u) << factor;
  }
  // Colours of equal order, added past the shape numbering: the entering
  // colour goes above equal ones, but below the tail when it equals the tail.
  struct Row {
    const char* name;
    bool underlay;  // a lower colour under the whole row, so the equal one is not the tail
    uint32_t overlap;
  } rows[] = {{"equal to the tail: below it", false, 0xFFFF0000u},
              {"equal, not the tail: above it", true, 0xFF0000FFu}};
  for (const Row& row : rows) {
    Scene scene;
    scene.begin(1);
    RColor* a = scene.solid(255, 0, 0);
    RColor* b = scene.solid(0, 0, 255);
    RColor* under = scene.solid(0, 255, 0);
    a->paintOrder = b->paintOrder = 7;
    under->paintOrder = 1;
    if (row.underlay) scene.context.addEdges(scene.rectEdges(under, 0, 0, 30, 2));
    scene.context.addEdges(scene.rectEdges(a, 0, 0, 10, 2));
    scene.context.addEdges(scene.rectEdges(b, 5, 0, 15, 2));
    scene.context.paintShapes();
    EXPECT_EQ(scene.at(7, 0), row.overlap) << row.name;
  }
}

TEST(PaintLoop, EdgePixelsWorkedByHand) {
  // Factor 4, white on transparent black: a pixel covered on 3 of its 4
  // sub-scanlines gets 3/4, one covered on 3 by 3 of its 16 sub-samples 9/16.
  struct Row {
    const char* name;
    int32_t x0, y0, x1, y1;  // sub-pixels
    int32_t px, py;
    uint32_t alpha;
  } rows[] = {
      {"top edge at sub-row 1", 8, 9, 24, 24, 3, 2, 255 * 12 / 16},
      {"left edge at sub-pixel 1", 9, 8, 24, 24, 2, 3, 255 * 12 / 16},
      {"corner", 9, 9, 24, 24, 2, 2, 255 * 9 / 16},
      {"inside one pixel", 9, 9, 11, 10, 2, 2, 255 * 2 / 16},
      {"interior", 9, 9, 24, 24, 4, 4, 255},
      {"right edge at sub-pixel 2", 8, 8, 22, 24, 5, 3, 255 * 8 / 16},
  };
  for (const Row& row : rows) {
    Scene scene;
    scene.begin(4);
    scene.rect(scene.solid(255, 255, 255), row.x0, row.y0, row.x1, row.y1);
    scene.context.paintShapes();
    const uint32_t a = row.alpha;
    EXPECT_EQ(scene.at(row.px, row.py), a << 24 | a << 16 | a << 8 | a) << row.name;
  }
}

TEST(PaintLoop, AdjacentRunsSharingAPixelAccumulateIntoIt) {
  // Red on [0, 9) and blue on [9, 16) sub-pixels: pixel 2 gets 1/4 red and 3/4 blue.
  Scene scene;
  scene.begin(4);
  scene.rect(scene.solid(255, 0, 0), 0, 0, 9, 4);
  scene.rect(scene.solid(0, 0, 255), 9, 0, 16, 4);
  scene.context.paintShapes();
  EXPECT_EQ(scene.at(2, 0), 0xFF3F00BFu);
  EXPECT_EQ(scene.at(1, 0), 0xFFFF0000u);
  EXPECT_EQ(scene.at(3, 0), 0xFF0000FFu);
}

TEST(PaintLoop, AnInvisibleColourStillCutsTheRunsItsSidesCross) {
  // Two translucent colours over every sub-sample of row 0, on a canvas of
  // 0xDD2979C9. Whole pixels of a run composite them one after the other
  // into the canvas; the pixels in which a clip colour's sides cut the runs
  // (sub-pixels 14 and 21) take the two composited over transparent black,
  // summed over their sub-samples, and that over the canvas: the roundings
  // differ by one in each lane.
  Scene scene(8, 2);
  scene.begin(4);
  for (int32_t x = 0; x < 8; ++x) reinterpret_cast<uint32_t*>(scene.canvas.getBits())[x] = 0xDD2979C9u;
  scene.rect(scene.solid(61, 30, 120, 122), 0, 0, 32, 4);
  scene.rect(scene.solid(49, 25, 16, 50), 0, 0, 32, 4);
  scene.rect(scene.clip(), 14, 0, 21, 4);
  scene.context.paintShapes();
  for (int32_t x = 0; x < 8; ++x)
    EXPECT_EQ(scene.at(x, 0), x == 3 || x == 5 ? 0xF17364C4u : 0xF07263C5u) << x;
}

TEST(PaintLoop, MoreColoursThanTheLayerLimitKeepTheFirstAndTheDeepest) {
  // 30 half-transparent layers over an opaque background; the stack keeps
  // limit - 1 from the top and the background.
  struct Row {
    int32_t version, factor, kept;  // without anti-aliasing the stack holds up to 255
  } rows[] = {{10, 4, 24}, {7, 4, 12}, {10, 2, 24}, {10, 1, 31}};
  for (const Row& row : rows) {
    Scene scene(64, 64, row.version);
    scene.begin(row.factor);
    scene.context.fillBackground(0x204060);
    std::vector<RColor*> layers;
    for (int i = 0; i < 30; ++i) layers.push_back(scene.solid(uint8_t(i * 4), uint8_t(64 - i * 2), 0, 64));
    // Slanted sides keep the sweep off the aligned band (runs are recorded).
    for (RColor* c : layers) scene.outline(c, {{1, 1}, {40, 1}, {41, 20}, {2, 20}}, {}, 1);
    scene.context.paintShapes();

    Scene reference(scene);
    reference.begin(1);
    std::vector<RColor*> kept(layers.rbegin(), layers.rbegin() + (row.kept - 1));
    kept.push_back(reference.solid(0x20, 0x40, 0x60));
    reference.context.beginRow(10);
    reference.context.compositeColorStack(10, 11, kept.data(), int32_t(kept.size()));
    EXPECT_EQ(scene.at(10, 10), reference.at(10, 10)) << row.version << " " << row.factor;
  }
}

TEST(PaintLoop, ClipColoursAreNeverPaintedAndGateTheirChains) {
  for (int32_t factor : {1, 4}) {
    const int32_t f = factor;
    Scene scene;
    scene.begin(factor);
    RColor* outer = scene.clip();
    RColor* inner = scene.clip();
    scene.rect(outer, 0, 0, 20 * f, 4 * f, reinterpret_cast<RColor*>(uintptr_t(1)));  // the end of the chain
    scene.rect(inner, 10 * f, 0, 30 * f, 4 * f, outer);
    // Clipped by the chain: shown only where both clips are inside.
    scene.rect(scene.solid(255, 255, 255), 0, 0, 40 * f, 2 * f, inner);
    // Clipped by the outer clip alone.
    scene.rect(scene.solid(255, 0, 0), 0, 2 * f, 40 * f, 4 * f, outer);
    scene.context.paintShapes();
    for (int32_t x = 0; x < 40; ++x) {
      EXPECT_EQ(scene.at(x, 0), x >= 10 && x < 20 ? kWhite : 0u) << x << " factor " << factor;
      EXPECT_EQ(scene.at(x, 3), x < 20 ? 0xFFFF0000u : 0u) << x << " factor " << factor;
    }
  }
}

TEST(PaintLoop, AFailingRunAllocatorLosesCoverageWithoutCrashing) {
  struct Row {
    int32_t blockCapacity, maxBlocks;
  } rows[] = {{1, 0}, {1, 1}, {2, 1}, {3, 2}};
  std::mt19937 rng(7);
  for (const Row& row : rows) {
    Scene full;
    Scene lossy(full);
    RRunAllocator runs(row.blockCapacity, row.maxBlocks);
    full.begin(4);
    lossy.begin(4);
    const RandomOutline o = randomOutline(rng, true, full);
    full.outline(full.solid(255, 255, 255), o.points, o.controls, 1);
    lossy.outline(lossy.solid(255, 255, 255), o.points, o.controls, 1);
    full.context.paintShapes();
    lossy.player.runs = &runs;
    lossy.context.paintShapes();
    lossy.player.runs = nullptr;
    // The rest of a sub-scanline is lost (an unsplit run may carry its stretch to its own end).
    EXPECT_GT(lossy.context.m_droppedCoverage, 0);
    EXPECT_LT(lossy.alphaSum(), full.alphaSum());
  }
}

// A seeded scene of every kind of colour the sweep records: opaque and
// translucent solids, a gradient, colours inside a multiply layer, clip
// colours gating chains, even-odd and winding outlines of lines and curves
// and pixel-aligned rectangles, over a canvas of random pixels. Aligned:
// only pixel-aligned rectangles over a background, the gradient and the
// layer in odd seeds only (even seeds paint rows that repeat).
void randomMixedScene(Scene& scene, std::deque<GradientRamp>& ramps, uint32_t seed, bool aligned = false) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  auto byte = [&] { return uint8_t(unit(rng) * 256); };
  uint32_t* pixels = reinterpret_cast<uint32_t*>(scene.canvas.getBits());
  for (int32_t i = 0; i < scene.canvas.width() * scene.canvas.height(); ++i) {
    const uint8_t a = byte();
    pixels[i] = uint32_t(a) << 24 | uint32_t(byte() * a / 255) << 16 | uint32_t(byte() * a / 255) << 8 |
                uint32_t(byte() * a / 255);
  }
  const int32_t f = scene.context.m_antialiasFactor;
  if (aligned) scene.context.fillBackground(uint32_t(rng()));
  auto outline = [&](RColor* c, const std::vector<PathPoint>& points, const std::vector<PathPoint>& controls,
                     int32_t rule, RColor* clipLink, LayerRecord* layer) {
    REdge* list = nullptr;
    EdgeBuilder builder;
    builder.reset(&scene.player, nullptr, &list);
    builder.color1 = c;
    builder.rule = rule;
    for (size_t k = 0; k < points.size(); ++k) {
      const SPOINT a = scene.subpixel(points[k]), b = scene.subpixel(points[(k + 1) % points.size()]);
      buildCurveEdges(&builder, controls.empty() ? lineOf(a, b) : curveOf(a, scene.subpixel(controls[k]), b));
    }
    c->next = nullptr;
    scene.context.addShape(list, c, clipLink, layer);
  };
  RColor* const chainEnd = reinterpret_cast<RColor*>(uintptr_t(1));
  RColor* outerClip = scene.clip();
  RColor* innerClip = scene.clip();
  scene.rect(outerClip, 4 * f, 0, 50 * f, 60 * f, chainEnd);
  if (aligned) scene.rect(innerClip, 9 * f, 6 * f, 58 * f, 40 * f, outerClip);
  else outline(innerClip, {{8.3, 6.1}, {58.2, 12.7}, {30.6, 55.4}}, {}, 1, outerClip, nullptr);
  LayerRecord multiply;
  multiply.count = 1;
  multiply.modes[0] = kBlendMultiply;
  for (int i = 0; i < 40; ++i) {
    const int kind = int(unit(rng) * 8);
    const bool rowBound = !aligned || seed % 2 == 1;
    RColor* c;
    if (kind == 0 && rowBound) {
      c = scene.solid(0, 0, 0);
      ColorTransform none;
      player::colorTransformSetIdentity(&none);
      GradientStops stops{};
      stops.numColors = 2;
      stops.ratios[1] = 255;
      stops.colors[0] = SRGB::fromWord(0xFF000000u | byte() << 16 | byte());
      stops.colors[1] = SRGB::fromWord(uint32_t(byte() | 1) << 24 | byte() << 8);
      c->setGradientFill(none, true, kSpreadReflect, 0, MATRIX{}, stops);
      buildGradientRamp(&ramps.emplace_back(), c->gradientCache()->stops, 0);
      c->gradientCache()->ramp = &ramps.back();
      // Among aligned rectangles the ramp runs down too: its rows differ.
      const int32_t down = aligned ? 0x20000 + int32_t(unit(rng) * 0x40000) : 0;
      c->gradientCache()->inverse = {
          int32_t(unit(rng) * 0x80000) - 0x40000, int32_t(unit(rng) * 0x40000), down, 0x10000, 0, 0, 0};
      c->spanProcedure = gradientSpan;
      c->runProcedure = gradientRunProcedure;
    } else {
      const uint8_t a = kind <= 3 ? 255 : uint8_t(1 + unit(rng) * 254);
      c = scene.solid(uint8_t(byte() * a / 255), uint8_t(byte() * a / 255), uint8_t(byte() * a / 255), a);
    }
    RColor* clipLink = i % 7 == 3 ? innerClip : i % 7 == 5 ? outerClip : nullptr;
    LayerRecord* layer = i % 9 == 4 && rowBound ? &multiply : nullptr;
    if (i % 5 == 2 || aligned) {
      auto at = [&](double span) { return int32_t(unit(rng) * span) * f; };
      const int32_t x0 = at(50), y0 = at(50);
      c->next = nullptr;
      scene.context.addShape(scene.rectEdges(c, x0, y0, x0 + f + at(20), y0 + f + at(20)), c, clipLink,
                             layer);
      continue;
    }
    std::vector<PathPoint> points, controls;
    const double cx = 8 + unit(rng) * 48, cy = 8 + unit(rng) * 48, r = 4 + unit(rng) * 24;
    const int n = 3 + int(unit(rng) * 5);
    const bool curved = unit(rng) < 0.4;
    for (int k = 0; k < n; ++k) {
      const double angle = unit(rng) * 2 * std::numbers::pi;
      points.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
      if (curved) controls.push_back({cx + r * (unit(rng) - 0.5), cy + r * (unit(rng) - 0.5)});
    }
    outline(c, points, controls, 1 + i % 2, clipLink, layer);
  }
}

TEST(PaintLoop, RunsResolvedOncePerStretchPaintTheSamePixelsAsThePlainPath) {
  // The sweep resolves the visible colours once per stretch and a run's
  // colour once per run; the plain path resolves both for each run and each
  // pixel, and paints every pixel row of an aligned band where the sweep
  // copies the rows that repeat. Seeded scenes must come out bit for bit the
  // same at every factor, with either layer limit, with run records running
  // out, and of aligned rectangles over a background.
  struct Row {
    int32_t factor, version, maxBlocks;
    bool aligned;
  } rows[] = {{1, 10, 1 << 20, false}, {2, 10, 1 << 20, false}, {4, 10, 1 << 20, false},
              {4, 7, 1 << 20, false},  {4, 10, 1, false},       {2, 7, 2, false},
              {1, 10, 1 << 20, true},  {2, 10, 1 << 20, true},  {4, 10, 1 << 20, true}};
  for (const Row& row : rows) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      Scene fast(64, 64, row.version);
      Scene plain(fast);
      std::deque<GradientRamp> ramps;
      fast.begin(row.factor);
      plain.begin(row.factor);
      plain.context.m_plainRunPath = true;
      randomMixedScene(fast, ramps, seed, row.aligned);
      randomMixedScene(plain, ramps, seed, row.aligned);
      RRunAllocator fastRuns(4, row.maxBlocks), plainRuns(4, row.maxBlocks);
      fast.player.runs = &fastRuns;
      fast.context.paintShapes();
      fast.player.runs = &plainRuns;
      plain.context.paintShapes();
      fast.player.runs = nullptr;
      EXPECT_EQ(fast.context.m_droppedCoverage, plain.context.m_droppedCoverage);
      int32_t differing = 0;
      for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) differing += fast.at(x, y) != plain.at(x, y);
      EXPECT_EQ(differing, 0) << "factor " << row.factor << " version " << row.version << " blocks "
                              << row.maxBlocks << (row.aligned ? " aligned" : "") << " seed " << seed;
    }
  }
}

TEST(PaintLoop, AlignedRowsCopyTheRowAboveOnlyWhereTheirEdgeChangesLeaveEveryColourAsItWas) {
  // An aligned row whose edges differ from a repeating row above by a few
  // activated and retired edges copies that row outside them; where a
  // colour they bound does not come back (an open side, two windings the
  // same way), there are more changes than are followed, or a clip under an
  // opaque colour gates a colour above it, the row must be painted whole.
  // Each scene must come out as the plain path paints it.
  enum Kind { kOpenSide, kSameWinding, kOppositeWinding, kManyRectangles, kClipUnderOpaque };
  auto build = [](Scene& scene, Kind kind, int32_t f) {
    scene.context.fillBackground(0x203040);
    auto side = [&](RColor* c, int32_t x, int32_t y0, int32_t y1, uint8_t rule, int8_t direction) {
      REdge* e = scene.rectEdges(c, x, y0, x, y1);
      e->next = nullptr;
      e->rule = rule;
      e->direction = direction;
      c->next = nullptr;
      scene.context.addShape(e, c, nullptr, nullptr);
    };
    RColor* red = scene.solid(255, 0, 0);
    switch (kind) {
      case kOpenSide:
        side(red, 20 * f, 8 * f, 40 * f, 1, 1);
        break;
      case kSameWinding:
      case kOppositeWinding: {
        REdge* e = scene.rectEdges(red, 10 * f, 8 * f, 30 * f, 40 * f);
        e[0].rule = e[1].rule = 2;
        e[1].direction = kind == kSameWinding ? 1 : -1;
        red->next = nullptr;
        scene.context.addShape(e, red, nullptr, nullptr);
        break;
      }
      case kManyRectangles:
        for (int32_t k = 0; k < 40; ++k)
          scene.rect(scene.solid(uint8_t(k * 6), 255, 0, k % 2 ? 128 : 255), (k + 2) * f, 8 * f, (k + 3) * f,
                     20 * f);
        break;
      case kClipUnderOpaque: {
        RColor* clip = scene.clip();
        scene.rect(clip, 20 * f, 0, 40 * f, 40 * f, reinterpret_cast<RColor*>(uintptr_t(1)));
        scene.rect(red, 10 * f, 0, 50 * f, 40 * f);
        scene.rect(scene.solid(0, 128, 0, 128), 0, 0, 60 * f, 40 * f, clip);
        break;
      }
    }
    scene.rect(scene.solid(0, 0, 255, 128), 30 * f, 16 * f, 50 * f, 24 * f);
  };
  for (Kind kind : {kOpenSide, kSameWinding, kOppositeWinding, kManyRectangles, kClipUnderOpaque}) {
    for (int32_t f : {1, 4}) {
      Scene fast(64, 64);
      Scene plain(fast);
      fast.begin(f);
      plain.begin(f);
      plain.context.m_plainRunPath = true;
      build(fast, kind, f);
      build(plain, kind, f);
      fast.context.paintShapes();
      plain.context.paintShapes();
      int32_t differing = 0;
      for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) differing += fast.at(x, y) != plain.at(x, y);
      EXPECT_EQ(differing, 0) << "kind " << kind << " factor " << f;
    }
  }
}

TEST(PaintLoop, ShapesPastTheSixteenBitNumberingKeepTheirOrder) {
  constexpr int kShapes = 65537;
  Scene scene;
  scene.begin(1);
  for (int i = 0; i < kShapes; ++i) {
    const uint8_t v = uint8_t(i * 37);
    scene.rect(scene.solid(v, uint8_t(255 - v), uint8_t(i >> 8)), 2, 2, 6, 4);
  }
  scene.rect(scene.solid(1, 2, 3), 4, 2, 8, 4);  // 65,538th: half over the last
  scene.context.paintShapes();
  const uint8_t v = uint8_t((kShapes - 1) * 37);
  EXPECT_EQ(scene.at(2, 2),
            0xFF000000u | v << 16 | uint32_t(255 - v) << 8 | uint32_t(((kShapes - 1) >> 8) & 0xFF));
  EXPECT_EQ(scene.at(5, 3), 0xFF010203u);
}

TEST(PaintBatch, TransparentSolidShapesAreDroppedAndTheBackgroundLiesUnder) {
  Scene scene;
  scene.begin(2);
  scene.rect(scene.solid(0, 0, 0, 0), 0, 0, 20, 20);
  EXPECT_EQ(scene.context.m_layerCounter, 0);  // no shape number taken
  EXPECT_EQ(scene.context.m_empty, 1);
  scene.context.fillBackground(0x11223344);  // its alpha is ignored
  EXPECT_EQ(scene.context.m_ownColor.paintOrder, 0);
  scene.rect(scene.solid(255, 0, 0), 4, 4, 8, 8);
  scene.context.paintShapes();
  EXPECT_EQ(scene.at(0, 0), 0xFF223344u);
  EXPECT_EQ(scene.at(3, 3), 0xFFFF0000u);
}

TEST(PaintBatch, BlendStacksGainANormalEntryUpToTheLimit) {
  struct Row {
    uint8_t count, lastMode, countAfter;
  } rows[] = {{1, kBlendMultiply, 2}, {1, kBlendNormal, 1}, {kMaxLayers, kBlendMultiply, kMaxLayers}};
  for (const Row& row : rows) {
    Scene scene;
    scene.begin(1);
    LayerRecord stack;
    stack.count = row.count;
    for (int i = 0; i < row.count; ++i) stack.modes[i] = kBlendNormal;
    stack.modes[row.count - 1] = row.lastMode;
    scene.context.m_layerCounter = 5 << 16;
    RColor* c = scene.solid(10, 20, 30);
    scene.context.addShape(scene.rectEdges(c, 0, 0, 4, 4), c, nullptr, &stack);
    EXPECT_EQ(stack.count, row.countAfter);
    EXPECT_EQ(stack.ids[row.count - 1], 5);
    ASSERT_NE(c->layerRecord, nullptr);
    EXPECT_NE(c->layerRecord, &stack);  // the colour's own copy
    EXPECT_EQ(c->layerRecord->count, row.countAfter);
    EXPECT_EQ(c->blend, kBlendTransparent);
    EXPECT_EQ(scene.context.m_hasLayers, 1);
  }
}

}  // namespace
}  // namespace render::test

namespace render::test {
namespace {

// A GPU-backed canvas whose compositor records the blits.
class RecordingGpu final : public CanvasGpu {
 public:
  void setRenderTarget(int32_t, const SRECT&) override {}
  void retain() override { ++uses; }
  void release() override { --uses; }
  void blit(const SRECT& rect, void* texture) override {
    blits.push_back(rect);
    textures.push_back(texture);
  }
  int32_t lockedXStart() const override { return 0; }
  int32_t lockedXEnd() const override { return 0; }
  std::vector<SRECT> blits;
  std::vector<void*> textures;
  int32_t uses = 0;
};

class RecordingGpuCanvas final : public Canvas {
 public:
  int32_t width() const override { return 16; }
  int32_t height() const override { return 8; }
  int32_t formatCode() const override { return kFormat32Premultiplied; }
  uint8_t* getBits() override { return locked ? reinterpret_cast<uint8_t*>(pixels) : nullptr; }
  int32_t getRowBytes() const override { return locked ? 64 : 0; }
  CanvasGpu* gpuInterface() override { return &gpu; }
  bool mapBits() override {
    locks.push_back(lockedRect());
    locked = lockSucceeds;
    return locked;
  }
  void unmapBits(uint8_t, bool) override { locked = false; }
  RecordingGpu gpu;
  std::vector<SRECT> locks;
  bool lockSucceeds = true, locked = false;
  uint32_t pixels[16 * 8] = {};
};

TEST(PaintBatch, FlushToGpuPaintsTheLockedRectangleAndBlitsItAlsoAfterAFailedLock) {
  for (bool lockSucceeds : {true, false}) {
    Scene scene;
    RecordingGpuCanvas canvas;
    canvas.lockSucceeds = lockSucceeds;
    int texture = 0;
    scene.context.attach(&canvas, nullptr, 2);
    scene.context.resetBatch();
    scene.context.m_gpuTexture = &texture;
    scene.rect(scene.solid(0, 0, 128, 128), 5, 2, 12, 6);  // pixels 2..5 by 1..2, the left one partial
    scene.context.flushToGpu();
    ASSERT_EQ(canvas.gpu.blits.size(), 1u) << lockSucceeds;
    const SRECT expected{2, 6, 1, 3};
    for (const SRECT& r : {canvas.gpu.blits[0], canvas.locks.at(0)})
      EXPECT_EQ(std::tie(r.xmin, r.xmax, r.ymin, r.ymax),
                std::tie(expected.xmin, expected.xmax, expected.ymin, expected.ymax));
    EXPECT_EQ(canvas.gpu.textures[0], &texture);
    EXPECT_EQ(canvas.pixels[1 * 16 + 3], lockSucceeds ? 0x80000080u : 0u);
    EXPECT_EQ(canvas.pixels[1 * 16 + 2],
              lockSucceeds ? 0x40000040u : 0u);  // half covered, over transparent black
    EXPECT_FALSE(canvas.locked);
    // The batch is cleared either way; flushing it again blits nothing.
    EXPECT_EQ(scene.context.m_destinationValid, 1);
    EXPECT_EQ(scene.context.m_layerCounter, 0);
    scene.context.flushToGpu();
    EXPECT_EQ(canvas.gpu.blits.size(), 1u);
  }
}

TEST(PaintBatch, PaintPhasesClearOnceThenPaintAndBlitTheClipWhenTheTargetEnds) {
  Scene scene;
  RecordingGpuCanvas canvas;
  std::fill(std::begin(canvas.pixels), std::end(canvas.pixels), 0xFFFFFFFFu);
  scene.context.attach(&canvas, nullptr, 1);
  scene.context.resetBatch();
  scene.context.lockCanvasBits();  // the canvas's compositor becomes the target
  EXPECT_EQ(canvas.gpu.uses, 1);
  scene.context.beginPaint();  // the first phase clears the pixel clip
  EXPECT_EQ(canvas.pixels[5], 0u);
  scene.rect(scene.solid(0, 255, 0), 1, 1, 3, 2);
  scene.context.beginPaint();  // a nested phase paints what is pending, clearing nothing
  EXPECT_EQ(canvas.pixels[16 + 1], 0xFF00FF00u);
  scene.rect(scene.solid(255, 0, 0), 4, 1, 5, 2);
  scene.context.endPaint();
  EXPECT_EQ(canvas.pixels[16 + 4], 0xFFFF0000u);
  EXPECT_EQ(canvas.pixels[16 + 1], 0xFF00FF00u);
  EXPECT_FALSE(canvas.locked);
  EXPECT_EQ(canvas.gpu.uses, 0);
  ASSERT_EQ(canvas.gpu.blits.size(), 1u);
  EXPECT_EQ(canvas.gpu.blits[0].xmax, 16);
  EXPECT_EQ(canvas.gpu.blits[0].ymax, 8);
  EXPECT_EQ(scene.context.m_gpu, nullptr);
}

}  // namespace
}  // namespace render::test
