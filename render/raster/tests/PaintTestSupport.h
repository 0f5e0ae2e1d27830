// A small scene for paint tests: a context attached to a format-8 memory
// canvas, solid colours it owns, and rectangles, polygons and quadratic
// outlines added as shapes in device sub-pixels.
#pragma once

#include <cmath>
#include <deque>
#include <optional>
#include <vector>

#include "render/raster/Composite.h"
#include "render/raster/RasterContext.h"
#include "render/raster/tests/RasterTestSupport.h"

namespace render::test {

struct PathPoint {
  double x, y;  // pixels
};

// The player owns the process's test heap: a second scene alive at the same
// time shares the first one's player.
struct Scene {
  explicit Scene(int32_t width = 64, int32_t height = 64, int32_t version = 10)
      : ownPlayer(std::in_place, version),
        player(*ownPlayer),
        canvas(width, height, kFormat32Premultiplied, 4) {}
  explicit Scene(Scene& sharing)
      : player(sharing.player),
        canvas(sharing.canvas.width(), sharing.canvas.height(), kFormat32Premultiplied, 4) {}

  void begin(int32_t factor) {
    context.attach(&canvas, nullptr, factor);
    context.resetBatch();
    std::fill_n(canvas.getBits(), size_t(canvas.getRowBytes()) * canvas.height(), uint8_t(0));
  }

  // A solid colour of premultiplied lanes.
  RColor* solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    RColor& c = colours.emplace_back(&context);
    c.setType(kFillSolid);
    c.pixel = {b, g, r, a};
    c.blend = a == 255 ? kBlendOpaque : kBlendTransparent;
    c.spanProcedure = solidSpanProcedure;
    c.runProcedure = solidRunProcedure;
    return &c;
  }
  RColor* clip() {
    RColor* c = solid(255, 0, 255);
    c->setType(kFillClip);
    return c;
  }

  // The two vertical sides of [x0, x1) x [y0, y1) (sub-pixels), toggling colour.
  REdge* rectEdges(RColor* colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    std::vector<REdge>& e = edges.emplace_back(2);
    for (int i = 0; i < 2; ++i) {
      const int16_t x = int16_t(i ? x1 : x0);
      e[i] = {nullptr, nullptr, colour, nullptr, x, int16_t(y0), x, int16_t(y0), x, int16_t(y1), 1, 1, 1, 0};
    }
    e[0].next = &e[1];
    return &e[0];
  }
  void rect(RColor* colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1, RColor* clipLink = nullptr) {
    colour->next = nullptr;
    context.addShape(rectEdges(colour, x0, y0, x1, y1), colour, clipLink, nullptr);
  }

  // A closed outline of pixel points scaled to sub-pixels; with controls
  // (one per side, or empty for straight sides) the sides are quadratic.
  void outline(RColor* colour, const std::vector<PathPoint>& points, const std::vector<PathPoint>& controls,
               int32_t rule, LayerRecord* blendStack = nullptr) {
    REdge* list = nullptr;
    EdgeBuilder builder;
    builder.reset(&player, nullptr, &list);
    builder.color1 = colour;
    builder.rule = rule;
    for (size_t i = 0; i < points.size(); ++i) {
      const SPOINT a = subpixel(points[i]), b = subpixel(points[(i + 1) % points.size()]);
      buildCurveEdges(&builder, controls.empty() ? lineOf(a, b) : curveOf(a, subpixel(controls[i]), b));
    }
    colour->next = nullptr;
    context.addShape(list, colour, nullptr, blendStack);
  }
  SPOINT subpixel(PathPoint p) const {
    const int32_t f = context.m_antialiasFactor;
    return {int32_t(std::lround(p.x * f)), int32_t(std::lround(p.y * f))};
  }

  uint32_t at(int32_t x, int32_t y) {
    return reinterpret_cast<uint32_t*>(canvas.getBits() + y * canvas.getRowBytes())[x];
  }
  double alphaSum() {
    double sum = 0;
    for (int32_t y = 0; y < canvas.height(); ++y)
      for (int32_t x = 0; x < canvas.width(); ++x) sum += (at(x, y) >> 24) / 255.0;
    return sum;
  }

  std::optional<TestPlayer> ownPlayer;
  TestPlayer& player;
  RasterContext context{&player};
  MemoryCanvas canvas;
  std::deque<RColor> colours;
  std::deque<std::vector<REdge>> edges;
};

}  // namespace render::test
