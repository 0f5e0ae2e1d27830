// The render pass checked against itself: random changes to a tree of
// rectangle shapes and sprites (move, recolour, add, remove, hide, re-parent,
// mask and clip-layer changes), after each an incremental render that must
// equal a full redraw of the same tree pixel for pixel, at factors 1, 2
// and 4. The incremental canvas only ever receives what the dirty regions
// cover, so a change whose old or new area the walk misses shows as a
// stale or missing pixel. The same check runs on seeded movies that the
// movie writer makes and the headless harness plays: real shapes (curves,
// strokes, shared edges, transparency) and a sprite with a timeline of its own
// move, change colour and depth, are removed, replaced and turned into clip
// layers from frame to frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tools/moviewriter/Movie.h"
#include "player/display/SObject.h"
#include "player/testsupport/HeadlessPlayer.h"
#include "player/testsupport/RectScene.h"

namespace player::test {
namespace {

constexpr int32_t kWidth = 96, kHeight = 64;

class Oracle {
 public:
  Oracle(int32_t quality, uint32_t seed) : scene(kWidth, kHeight, quality), random(seed) {
    for (int32_t i = 0; i < 3; ++i)
      sprites.push_back(scene.add(kSpriteCharacter, {kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord},
                                  below(40), below(30), nullptr, depth()));
    for (int32_t i = 0; i < 14; ++i) addShape();
    scene.renderFull();
  }

  // The live nodes below the root, in tree order.
  std::vector<SObject*> nodes() {
    std::vector<SObject*> out;
    collect(scene.list().root(), &out);
    return out;
  }
  // The containers a node can move under: the root and the sprites in the
  // tree that are not inside the node.
  std::vector<SObject*> containersFor(SObject* node) {
    std::vector<SObject*> out{scene.list().root()};
    for (SObject* s : sprites) {
      if (!s->parent() && s != node) continue;
      bool inside = false;
      for (SObject* p = s; p; p = p->parent()) inside |= p == node;
      if (!inside && onTree(s)) out.push_back(s);
    }
    return out;
  }

  int32_t below(int32_t n) { return int32_t(random() % uint32_t(n)); }
  int32_t depth() { return 1 + below(30); }
  SObject* pick(const std::vector<SObject*>& from) {
    return from.empty() ? nullptr : from[below(int32_t(from.size()))];
  }
  MATRIX placement(int32_t tx, int32_t ty) {
    // Now and then scaled or sheared, so edges fall between sub-pixels.
    if (below(4)) return {0x10000, 0, 0, 0x10000, tx, ty, kFixedForm};
    return {
        0x10000 + below(0x8000), below(0x4000), below(0x4000), 0xC000 + below(0x8000), tx, ty, kFixedForm};
  }
  SObject* addShape() {
    const int32_t w = 4 + below(30), h = 4 + below(24);
    const SRECT bounds{0, w * 20 + below(20), 0, h * 20 + below(20)};
    std::vector<SObject*> under = containersFor(nullptr);
    SObject* parent = pick(under);
    SObject* shape = scene.add(kShapeCharacter, bounds, below(kWidth) - 10, below(kHeight) - 8,
                               parent == scene.list().root() ? nullptr : parent, depth());
    return shape;
  }

  player::test::RectScene scene;
  std::mt19937 random;
  std::vector<SObject*> sprites;
  SObject* touched = nullptr;  // the node the last change moved, for the failure message

 private:
  bool onTree(SObject* node) {
    while (node->parent()) node = node->parent();
    return node == scene.list().root();
  }
  static void collect(SObject* parent, std::vector<SObject*>* out) {
    for (SObject* c = parent->firstChild(); c; c = c->nextSibling()) {
      out->push_back(c);
      collect(c, out);
    }
  }
};

bool isShape(SObject* node) { return node->kind() == kShapeCharacter; }
bool inMaskRelation(SObject* node) { return node->props().maskPartner != nullptr; }
// The node or an ancestor is a mask.
bool insideMask(SObject* node) {
  for (; node; node = node->parent())
    if (node->hasFlag(kIsMask)) return true;
  return false;
}
// The node, a later sibling or a descendant of these is a mask.
bool holdsMask(SObject* first) {
  for (SObject* n = first; n; n = n->nextSibling())
    if (n->hasFlag(kIsMask) || holdsMask(n->firstChild())) return true;
  return false;
}
// One node is the other or inside it.
bool related(SObject* a, SObject* b) {
  for (SObject* p = a; p; p = p->parent())
    if (p == b) return true;
  for (SObject* p = b; p; p = p->parent())
    if (p == a) return true;
  return false;
}

// One kind of random change; false when the tree offers nothing to change.
struct Change {
  const char* name;
  bool (*apply)(Oracle& o);
};

const Change kChanges[] = {
    {"move",
     [](Oracle& o) {
       SObject* n = o.pick(o.nodes());
       if (!n) return false;
       n->setMatrix(o.placement(o.below(kWidth * 20) - 200, o.below(kHeight * 20) - 160));
       o.touched = n;
       n->invalidate(kChanged);
       return true;
     }},
    {"recolour",
     [](Oracle& o) {
       SObject* n = o.pick(o.nodes());
       if (!n) return false;
       ColorTransform x;
       colorTransformSetIdentity(&x);
       for (int32_t channel = 0; channel < 4; ++channel)
         x.pairs[channel] = {int16_t(64 + o.below(256)), int16_t(o.below(120) - 60)};
       colorTransformUpdateFlags(&x);
       n->setColorTransform(x);
       n->invalidate(kChanged);
       return true;
     }},
    {"add", [](Oracle& o) { return o.addShape() != nullptr; }},
    {"remove",
     [](Oracle& o) {
       std::vector<SObject*> shapes;
       for (SObject* n : o.nodes())
         if (isShape(n) && !inMaskRelation(n)) shapes.push_back(n);
       SObject* n = o.pick(shapes);
       return n && o.scene.list().removeObject(n, false);
     }},
    {"hide or show",
     [](Oracle& o) {
       SObject* n = o.pick(o.nodes());
       if (!n) return false;
       if (n->hasFlag(kVisible)) n->clearFlags(kVisible);
       else n->setFlags(kVisible);
       n->invalidate(kChanged);
       return true;
     }},
    {"re-parent",
     [](Oracle& o) {
       SObject* n = o.pick(o.nodes());
       if (!n) return false;
       SObject* to = o.pick(o.containersFor(n));
       if (n->hasFlag(kIsMask) || holdsMask(n->firstChild())) {
         if (insideMask(to)) return false;
       }
       o.scene.insertAtDepth(to, n, o.depth());
       return true;
     }},
    {"mask",
     [](Oracle& o) {
       std::vector<SObject*> maskable, masks;
       for (SObject* n : o.nodes()) {
         if (n->props().clipDepth) continue;
         if (!n->hasFlag(kIsMask)) maskable.push_back(n);
         // A node drawn as a mask is drawn once in a pass: no mask inside another.
         if (!insideMask(n->parent()) && !holdsMask(n->firstChild()) &&
             (!inMaskRelation(n) || n->hasFlag(kIsMask)))
           masks.push_back(n);
       }
       SObject* masked = o.pick(maskable);
       SObject* mask = o.pick(masks);
       if (!masked) return false;
       if (o.below(4) == 0 || (mask && (related(masked, mask) || holdsMask(masked->firstChild()))))
         mask = nullptr;  // drops the mask
       return SObject::setMask(masked, mask);
     }},
    {"clip layer",
     [](Oracle& o) {
       std::vector<SObject*> shapes;
       for (SObject* n : o.nodes())
         if (isShape(n) && !inMaskRelation(n) && !n->hasFlag(kIsMask)) shapes.push_back(n);
       SObject* n = o.pick(shapes);
       if (!n) return false;
       n->setClipDepth(n->props().clipDepth ? 0 : int16_t(n->depth() + o.below(12)));
       n->invalidate(kChanged);
       return true;
     }},
};

// The tree as one line a node, for the failure message.
std::string describe(Oracle& o) {
  std::string out;
  for (SObject* n : o.nodes()) {
    int32_t level = 0;
    for (SObject* p = n->parent(); p; p = p->parent()) ++level;
    const SRECT& d = n->deviceBounds();
    char line[160];
    std::snprintf(line, sizeof line, "%*s%s %p depth %d clip %d%s%s%s drawn %d at %d..%d, %d..%d\n",
                  level * 2, "", isShape(n) ? "shape" : "sprite", static_cast<void*>(n), n->depth(),
                  n->props().clipDepth, n->hasFlag(kVisible) ? "" : " hidden",
                  n->hasFlag(kIsMask) ? " mask" : "",
                  !n->hasFlag(kIsMask) && inMaskRelation(n) ? " masked" : "", n->hasFlag(kDrawn), d.xmin,
                  d.xmax, d.ymin, d.ymax);
    out += line;
  }
  return out;
}

std::string firstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == want[i]) continue;
    char line[96];
    std::snprintf(line, sizeof line, "(%d, %d): incremental %08x, full %08x", int(i % kWidth),
                  int(i / kWidth), got[i], want[i]);
    return line;
  }
  return "";
}

TEST(RenderOracleTest, IncrementalRenderEqualsAFullRedrawAfterEveryChange) {
  constexpr int32_t kSteps = 150;
  for (int32_t quality : {0, 1, 2}) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      Oracle o(quality, seed * 7919u + uint32_t(quality));
      std::vector<std::string> history;
      for (int32_t step = 0; step < kSteps; ++step) {
        const Change& change = kChanges[o.below(int32_t(std::size(kChanges)))];
        if (!change.apply(o)) continue;
        history.push_back(change.name);
        o.scene.renderIncremental();
        const std::vector<uint32_t> incremental = player::test::canvasPixels(o.scene.canvas());
        const std::vector<uint32_t> full = o.scene.redrawnPixels();
        const std::string difference = firstDifference(incremental, full);
        ASSERT_EQ(difference, "") << "factor " << (1 << quality) << " seed " << seed << " step " << step
                                  << " after " << change.name << " (changes: " << history.size() << ") of "
                                  << static_cast<void*>(o.touched) << "\n"
                                  << describe(o);
      }
    }
  }
}

// A clip layer that comes, goes or changes its depth changes what shows of
// the siblings it clips beyond its own bounds: they are redrawn.
TEST(RenderOracleTest, ClipLayerChangesRedrawTheClippedSiblings) {
  struct Case {
    const char* name;
    void (*change)(player::test::RectScene& scene, SObject* clip, SObject* below);
  } cases[] = {
      {"removed",
       [](player::test::RectScene& s, SObject* clip, SObject*) { s.list().removeObject(clip, false); }},
      // The node's own change is its setter's caller's to mark, as for every property.
      {"depth cleared",
       [](player::test::RectScene&, SObject* clip, SObject*) {
         clip->setClipDepth(0);
         clip->invalidate(kChanged);
       }},
      {"another shape becomes a clip layer",
       [](player::test::RectScene&, SObject*, SObject* below) {
         below->setClipDepth(5);
         below->invalidate(kChanged);
       }},
      {"re-parented away",
       [](player::test::RectScene& s, SObject* clip, SObject*) {
         SObject* sprite =
             s.add(kSpriteCharacter, {kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord}, 0, 0, nullptr, 9);
         s.insertAtDepth(sprite, clip, 1);
       }},
  };
  for (const Case& c : cases) {
    player::test::RectScene scene(kWidth, kHeight, 2);
    SObject* below = scene.add(kShapeCharacter, {0, 400, 0, 400}, 40, 30, nullptr, 1);
    SObject* clip = scene.add(kShapeCharacter, {0, 200, 0, 200}, 10, 10, nullptr, 2);
    clip->setClipDepth(4);
    scene.add(kShapeCharacter, {0, 1200, 0, 800}, 0, 0, nullptr, 3);
    scene.renderFull();
    c.change(scene, clip, below);
    scene.renderIncremental();
    EXPECT_EQ(firstDifference(player::test::canvasPixels(scene.canvas()), scene.redrawnPixels()), "")
        << c.name;
  }
}

// A mask under another parent than its maskee's clips where it stands on
// the stage, under its own ancestors.
TEST(RenderOracleTest, AMaskUnderAnotherParentClipsWhereItStands) {
  player::test::RectScene scene(kWidth, kHeight, 0);
  SObject* masked = scene.add(kShapeCharacter, {0, 1600, 0, 1000}, 0, 0, nullptr, 2);  // 80 by 50
  SObject* sprite =
      scene.add(kSpriteCharacter, {kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord}, 40, 0, nullptr, 3);
  SObject* mask = scene.add(kShapeCharacter, {0, 200, 0, 200}, 5, 5, sprite, 1);  // 45..55 on the stage
  SObject::setMask(masked, mask);
  scene.renderFull();
  const std::vector<uint32_t> pixels = player::test::canvasPixels(scene.canvas());
  EXPECT_NE(pixels[size_t(8 * kWidth + 48)], 0xFFFFFFFFu);  // the maskee shows inside the mask
  EXPECT_EQ(pixels[size_t(8 * kWidth + 8)],
            0xFFFFFFFFu);  // where the mask would be under the maskee's parent
}

// A clip layer nested in another whose depth reaches past the outer one's
// draws the siblings up to its depth once; a second draw in the same pass
// would link the sibling's edges into the pass twice.
TEST(RenderOracleTest, ANestedClipLayerReachingPastTheOuterDrawsEachSiblingOnce) {
  player::test::RectScene scene(kWidth, kHeight, 1);
  SObject* outer = scene.add(kShapeCharacter, {0, 1200, 0, 800}, 0, 0, nullptr, 1);
  outer->setClipDepth(3);
  SObject* inner = scene.add(kShapeCharacter, {0, 800, 0, 800}, 10, 0, nullptr, 2);
  inner->setClipDepth(6);
  scene.add(kShapeCharacter, {0, 1600, 0, 1200}, 0, 0, nullptr, 3);
  SObject* past = scene.add(kShapeCharacter, {0, 1600, 0, 1200}, 0, 0, nullptr, 5);
  scene.renderFull();
  const std::vector<uint32_t> pixels = player::test::canvasPixels(scene.canvas());
  // Inside both clips the last shape shows; past the inner clip nothing does.
  EXPECT_EQ(pixels[size_t(5 * kWidth + 20)], player::test::rectShapeColour(past->character()->id).word());
  EXPECT_EQ(pixels[size_t(5 * kWidth + 70)], 0xFFFFFFFFu);
}

// --- writer-made movies ---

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
