// The figures of the drawing and sprite benchmarks, from fixed seeds: the
// compiled code of the bench block (BenchFigureBodies.cpp) builds its scenes
// from them, and the cairo references draw the same numbers, so both sides
// of a ratio draw one scene. Coordinates are pixels, as script passes them.
//
// Invariant: every table is made once per process and never changes; the
// same index always names the same figure on both sides.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/SeededTable.h"

namespace bench::figures {

// ---- drawGraphicsData: 250 figures of two paths on a 500 x 500 stage ----

constexpr int32_t kRecordStage = 500, kRecordFigures = 250;
// A path as GraphicsPath holds it: commands (1 move, 2 line, 3 curve) and
// their coordinates, x before y, a curve's control point before its anchor.
struct Path {
  std::vector<int32_t> commands;
  std::vector<double> data;
};
struct FilledFigure {
  uint32_t rgb;
  double alpha;
  Path paths[2];  // one fill, the even-odd rule over both
};

// A closed ring of sides about (cx, cy), every fourth side a curve bulging
// outwards.
inline Path ringPath(double cx, double cy, double radius, int32_t sides, double turn) {
  Path p;
  auto at = [&](int32_t k, double r, double* x, double* y) {
    const double angle = turn + k * 2 * M_PI / sides;
    *x = cx + r * std::cos(angle);
    *y = cy + r * std::sin(angle);
  };
  double x, y;
  at(0, radius, &x, &y);
  p.commands.push_back(1);
  p.data.insert(p.data.end(), {x, y});
  for (int32_t k = 1; k <= sides; ++k) {
    const double r = radius * (k % 2 ? 0.6 : 1.0);
    at(k, r, &x, &y);
    if (k % 4 == 0) {
      double controlX, controlY;
      at(k, r, &controlX, &controlY);
      const double angle = turn + (k - 0.5) * 2 * M_PI / sides;
      controlX = cx + 1.3 * r * std::cos(angle);
      controlY = cy + 1.3 * r * std::sin(angle);
      p.commands.push_back(3);
      p.data.insert(p.data.end(), {controlX, controlY, x, y});
    } else {
      p.commands.push_back(2);
      p.data.insert(p.data.end(), {x, y});
    }
  }
  return p;
}

inline const std::vector<FilledFigure>& recordFigures() {
  static const std::vector<FilledFigure> all =
      seededTable(142, kRecordFigures, [](int32_t i, std::mt19937& rng, auto& unit) {
        FilledFigure f;
        f.rgb = uint32_t(rng()) & 0xFFFFFF;
        f.alpha = i % 3 ? 0.7 : 1.0;
        const double radius = 8 + unit(rng) * 30;
        const double cx = radius + unit(rng) * (kRecordStage - 2 * radius);
        const double cy = radius + unit(rng) * (kRecordStage - 2 * radius);
        f.paths[0] = ringPath(cx, cy, radius, 12, unit(rng) * M_PI);
        f.paths[1] = ringPath(cx + radius * 0.5, cy, radius * 0.5, 8, 0);
        return f;
      });
  return all;
}

// The side of the BitmapData that getVector and setVector copy whole.
constexpr int32_t kVectorBitmapSide = 512;

// ---- the drawing API: 500 shapes on a 640 x 480 stage, redrawn a frame ----

constexpr int32_t kShapeStageWidth = 640, kShapeStageHeight = 480, kRedrawnShapes = 500;
enum class ShapeKind : int32_t { kRect, kCircle, kRoundRect, kOutline };
struct RedrawnShape {
  ShapeKind kind;
  double x, y, width, height;  // the Shape's position, the figure's size
  uint32_t fill, line;
  double alpha, thickness;
};
constexpr double kRoundRectEllipse = 12;

inline const std::vector<RedrawnShape>& redrawnShapes() {
  static const std::vector<RedrawnShape> all =
      seededTable(128, kRedrawnShapes, [](int32_t i, std::mt19937& rng, auto& unit) {
        RedrawnShape s;
        s.kind = ShapeKind(i % 4);
        s.width = std::round(10 + unit(rng) * 40);
        s.height = s.kind == ShapeKind::kCircle ? s.width : std::round(10 + unit(rng) * 40);
        s.x = std::round(unit(rng) * (kShapeStageWidth - s.width));
        s.y = std::round(unit(rng) * (kShapeStageHeight - s.height));
        s.fill = uint32_t(rng()) & 0xFFFFFF;
        s.line = uint32_t(rng()) & 0x7F7F7F;
        s.alpha = i % 5 ? 1.0 : 0.6;
        s.thickness = 1 + i % 3;
        return s;
      });
  return all;
}

// ---- sprites: 1,000 in 25 rows of 40 on an 800 x 500 stage ----

constexpr int32_t kSpriteStageWidth = 800, kSpriteStageHeight = 500, kSpriteRows = 25, kSpritesPerRow = 40;
constexpr int32_t kSprites = kSpriteRows * kSpritesPerRow;
constexpr double kSpritePitch = 20, kSpriteHalf = 9;
// Degrees each sprite turns a frame.
constexpr double kSpriteTurn = 3;
struct RowSprite {
  double x, rotation, scaleX, alpha;  // x within the row; rotation in degrees at frame 0
  uint32_t fill;
};

inline const std::vector<RowSprite>& rowSprites() {
  static const std::vector<RowSprite> all = [] {
    std::vector<RowSprite> out;
    for (int32_t i = 0; i < kSprites; ++i) {
      const int32_t column = i % kSpritesPerRow;
      out.push_back({kSpritePitch * column, double((i * 7) % 360) - 180, 0.8 + 0.05 * (i % 5),
                     i % 3 ? 1.0 : 0.5, (uint32_t(i) * 2654435761u >> 8) & 0xFFFFFF});
    }
    return out;
  }();
  return all;
}
// The sprite's rotation after the frames, in [-180, 180).
inline double turned(const RowSprite& s, int32_t frames) {
  return std::fmod(s.rotation + 180 + kSpriteTurn * frames, 360.0) - 180;
}
// The row Sprite's place on the stage.
inline double rowX() { return 10; }
inline double rowY(int32_t row) { return kSpritePitch * row + 10; }
// Whether the sprite goes in at depth 0 (addChildAt) rather than on top.
inline bool addedBelow(int32_t index) { return index % 2 == 1; }
// The row's sprites bottom to top as the adds leave them: those added at
// depth 0 last first, then the others in order.
inline std::vector<int32_t> rowDrawingOrder(int32_t row) {
  std::vector<int32_t> below, above;
  for (int32_t c = 0; c < kSpritesPerRow; ++c) {
    const int32_t i = row * kSpritesPerRow + c;
    (addedBelow(i) ? below : above).push_back(i);
  }
  std::vector<int32_t> order(below.rbegin(), below.rend());
  order.insert(order.end(), above.begin(), above.end());
  return order;
}

}  // namespace bench::figures
