// The render pass checked against itself on seeded movies that the movie
// writer makes and the headless host plays: real shapes (curves, strokes,
// shared edges, transparency) and a sprite with a timeline of its own move,
// change colour and depth, are removed, replaced and turned into clip layers
// from frame to frame; after each frame the incremental render must equal a
// full redraw of the same stage pixel for pixel, at factors 1, 2 and 4. The
// same check over hand-built trees is player/display/tests/RenderOracleTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/tests/HeadlessPlayer.h"
#include "player/display/tests/RenderOracle.h"
#include "player/testsupport/RectScene.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

// A seeded movie of kWidth by kHeight pixels and the changes of each frame,
// for the failure message.
struct ScriptedMovie {
  std::vector<uint8_t> bytes;
  std::vector<std::string> changes;  // one line a frame
};

class MovieScript {
 public:
  explicit MovieScript(uint32_t seed) : m_random(seed) {}

  ScriptedMovie make(int32_t frames) {
    defineCharacters();
    for (int32_t frame = 0; frame < frames; ++frame) {
      m_touched.clear();
      std::string line;
      const int32_t count = frame == 0 ? 8 : 1 + below(3);
      for (int32_t i = 0; i < count; ++i) line += change(frame == 0);
      m_movie.showFrame();
      m_out.changes.push_back(line);
    }
    m_out.bytes = m_movie.fws();
    return m_out;
  }

 private:
  using Rect = moviewriter::Rect;
  using Rgba = moviewriter::Rgba;
  using FillStyle = moviewriter::FillStyle;
  using LineStyle = moviewriter::LineStyle;
  using ShapeDef = moviewriter::ShapeDef;

  int32_t below(int32_t n) { return int32_t(m_random() % uint32_t(n)); }
  Rgba colour(uint8_t alpha) {
    return {uint8_t(below(256)), uint8_t(below(256)), uint8_t(below(256)), alpha};
  }

  // Shapes of the kinds the shape builders handle, and a sprite whose own
  // timeline moves one shape and places and removes another. No gradient:
  // a gradient's colour steps from the left end of each run it paints, so a
  // rectangle that begins inside it may differ by one level from a pass
  // that paints it whole, which says nothing of what the passes cover.
  void defineCharacters() {
    ShapeDef solid;
    solid.rectangle({0, 400 + below(400), 0, 300 + below(300)}, solid.addFill(FillStyle::solid(colour(255))));
    m_shapes.push_back(m_movie.defineShape(solid, 1));

    ShapeDef seeThrough;
    seeThrough.rectangle({-200, 300, -100, 500}, seeThrough.addFill(FillStyle::solid(colour(110))));
    m_shapes.push_back(m_movie.defineShape(seeThrough, 3));

    // An ellipse of four curves with a wide stroke that reaches past its fill.
    ShapeDef ellipse;
    LineStyle wide;
    wide.width = 60;
    wide.color = colour(255);
    const int32_t rx = 200 + below(200), ry = 150 + below(200);
    ellipse.fill1(ellipse.addFill(FillStyle::solid(colour(200)))).line(ellipse.addLine(wide));
    ellipse.moveTo(rx, 0)
        .curveTo(rx, ry, 0, ry)
        .curveTo(-rx, ry, -rx, 0)
        .curveTo(-rx, -ry, 0, -ry)
        .curveTo(rx, -ry, rx, 0);
    m_shapes.push_back(m_movie.defineShape(ellipse, 3));

    // An open zigzag of stroke only.
    ShapeDef zigzag;
    LineStyle line;
    line.width = 40;
    line.color = colour(255);
    zigzag.line(zigzag.addLine(line)).moveTo(0, 0);
    for (int32_t i = 1; i <= 4; ++i) zigzag.lineTo(i * 150, i % 2 ? 200 : 0);
    m_shapes.push_back(m_movie.defineShape(zigzag, 2));

    // Two triangles of two colours meeting along a diagonal.
    ShapeDef halves;
    const int upper = halves.addFill(FillStyle::solid(colour(255))),
              lower = halves.addFill(FillStyle::solid(colour(170)));
    halves.fill1(upper).moveTo(0, 0).lineTo(700, 0).lineTo(700, 400).lineTo(0, 0);
    halves.fill1(lower).moveTo(0, 0).lineTo(700, 400).lineTo(0, 400).lineTo(0, 0);
    m_shapes.push_back(m_movie.defineShape(halves, 3));

    // A thin triangle with a hairline edge.
    ShapeDef triangle;
    LineStyle hair;
    hair.width = 20;
    hair.color = colour(255);
    triangle.fill1(triangle.addFill(FillStyle::solid(colour(255)))).line(triangle.addLine(hair));
    triangle.moveTo(0, 0).lineTo(500, 60).lineTo(90, 330).lineTo(0, 0);
    m_shapes.push_back(m_movie.defineShape(triangle, 2));

    moviewriter::Timeline inner;
    inner.place(1, m_shapes[0]).at(0, 0);
    inner.showFrame();
    inner.modify(1).at(200, 100);
    inner.place(2, m_shapes[2]).at(300, 0);
    inner.showFrame();
    inner.modify(1).at(400, 0);
    inner.remove(2);
    inner.showFrame();
    m_sprite = m_movie.defineSprite(inner);
  }

  // A matrix anywhere on the stage, now and then scaled or turned.
  moviewriter::Matrix placement() {
    moviewriter::Matrix m =
        moviewriter::Matrix::translate(below(kWidth * 20 + 400) - 400, below(kHeight * 20 + 400) - 400);
    if (below(3) == 0) {
      m.hasScale = true;
      m.scaleX = 0x8000 + below(0x10000);
      m.scaleY = 0x8000 + below(0x10000);
    }
    if (below(4) == 0) {
      m.hasRotate = true;
      m.rotateSkew0 = below(0x10000) - 0x8000;
      m.rotateSkew1 = -m.rotateSkew0;
    }
    return m;
  }
  moviewriter::ColorTransform tint() {
    moviewriter::ColorTransform cx;
    cx.hasMult = cx.hasAdd = true;
    for (int32_t channel = 0; channel < 4; ++channel) {
      cx.mult[channel] = int16_t(64 + below(256));
      cx.add[channel] = int16_t(below(120) - 60);
    }
    return cx;
  }

  // A depth in use and not yet changed in this frame (0: none).
  uint16_t usedDepth(bool shapesOnly = false) {
    std::vector<uint16_t> from;
    for (const auto& [depth, id] : m_shown)
      if (!m_touched.count(depth) && !(shapesOnly && id == m_sprite)) from.push_back(depth);
    return from.empty() ? 0 : from[size_t(below(int32_t(from.size())))];
  }
  uint16_t freeDepth() {
    for (;;) {
      const uint16_t depth = uint16_t(1 + below(40));
      if (!m_shown.count(depth) && !m_touched.count(depth)) return depth;
    }
  }
  uint16_t anyShape() { return m_shapes[size_t(below(int32_t(m_shapes.size())))]; }

  // One change of the current frame, as a word for the log.
  std::string change(bool adding) {
    enum { kAdd, kMove, kRecolour, kRedepth, kRemove, kReplace, kClip, kKinds };
    const int32_t kind = adding || m_shown.size() < 3 ? kAdd : m_shown.size() > 14 ? kRemove : below(kKinds);
    moviewriter::Timeline& frame = m_movie.frame();
    if (kind == kAdd || kind == kClip) {
      const uint16_t depth = freeDepth();
      const uint16_t id = kind == kAdd && below(5) == 0 ? m_sprite : anyShape();
      moviewriter::Placement p = frame.place(depth, id).matrix(placement());
      if (kind == kClip) p.clipDepth(uint16_t(depth + 1 + below(8)));
      m_shown[depth] = id;
      m_touched.insert(depth);
      return (kind == kClip ? " clip@" : " add@") + std::to_string(depth);
    }
    const uint16_t depth = usedDepth(kind == kReplace);
    if (!depth) return "";
    m_touched.insert(depth);
    switch (kind) {
      case kMove:
        frame.modify(depth).matrix(placement());
        return " move@" + std::to_string(depth);
      case kRecolour:
        frame.modify(depth).colorTransform(tint());
        return " recolour@" + std::to_string(depth);
      case kRedepth: {
        const uint16_t to = freeDepth();
        frame.remove(depth);
        frame.place(to, m_shown[depth]).matrix(placement());
        m_shown[to] = m_shown[depth];
        m_shown.erase(depth);
        m_touched.insert(to);
        return " depth@" + std::to_string(depth) + "->" + std::to_string(to);
      }
      case kRemove:
        frame.remove(depth);
        m_shown.erase(depth);
        return " remove@" + std::to_string(depth);
      default: {  // kReplace
        const uint16_t id = anyShape();
        frame.replace(depth, id);
        m_shown[depth] = id;
        return " replace@" + std::to_string(depth);
      }
    }
  }

  std::mt19937 m_random;
  moviewriter::Movie m_movie{10, {0, kWidth * 20, 0, kHeight * 20}, 24.0};
  std::vector<uint16_t> m_shapes;
  uint16_t m_sprite = 0;
  std::map<uint16_t, uint16_t> m_shown;  // depth to character on the stage
  std::set<uint16_t> m_touched;          // depths changed in the current frame
  ScriptedMovie m_out;
};

TEST(RenderOracleTest, WriterMoviesRenderIncrementallyAsAFullRedraw) {
  constexpr int32_t kFrames = 40;
  for (int32_t factor : {1, 2, 4}) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      const ScriptedMovie movie = MovieScript(seed * 104729u + uint32_t(factor)).make(kFrames);
      player::test::HeadlessPlayer player;
      player.setAntialiasFactor(factor);
      std::string error;
      ASSERT_TRUE(player.load(movie.bytes, &error)) << error;
      ASSERT_EQ(player.frameCount(), kFrames);
      std::vector<uint32_t> previous;
      int32_t changedFrames = 0;
      for (int32_t frame = 0; frame < kFrames; ++frame) {
        ASSERT_TRUE(player.playFrame()) << "seed " << seed << " frame " << frame;
        const std::vector<uint32_t> incremental = player::test::canvasPixels(*player.frame());
        const std::vector<uint32_t> full = player.redrawnFrame();
        std::string history;
        for (int32_t f = std::max(0, frame - 3); f <= frame; ++f)
          history += "\n  frame " + std::to_string(f) + ":" + movie.changes[size_t(f)];
        ASSERT_EQ(firstDifference(incremental, full), "")
            << "factor " << factor << " seed " << seed << " frame " << frame << history;
        changedFrames += incremental != previous;
        previous = incremental;
      }
      // The movies show something that changes: the comparison is not between blank frames.
      EXPECT_GT(changedFrames, kFrames / 2) << "factor " << factor << " seed " << seed;
    }
  }
}

}  // namespace
}  // namespace player::test
