// The render pass checked against itself: random changes to a tree of
// rectangle shapes and sprites (move, recolour, add, remove, hide, re-parent,
// mask and clip-layer changes), after each an incremental render that must
// equal a full redraw of the same tree pixel for pixel, at factors 1, 2
// and 4. The incremental canvas only ever receives what the dirty regions
// cover, so a change whose old or new area the walk misses shows as a
// stale or missing pixel. The same check on movies that the headless host
// plays is host/tests/MovieRenderOracleTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "player/display/SObject.h"
#include "player/display/tests/RenderOracle.h"
#include "player/testsupport/RectScene.h"

namespace player::test {
namespace {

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

// A sprite moved after it was drawn paints exactly what a sprite built where
// it ends paints: a move that changes only the device translation moves the
// children's edges, any other change (a scale, a colour transform, the end
// of a mask relation that gave them its clip colour) builds them again.
TEST(RenderOracleTest, AMovedSpritePaintsWhatOneBuiltWhereItEndsPaints) {
  struct Case {
    const char* name;
    int32_t quality;
    int32_t dx, dy;  // twips
    int32_t scale;   // 16.16, of the sprite after the move
    bool fade;       // the sprite's alpha halved with the move
    bool wasMask;    // the sprite masked a shape until the move
  };
  constexpr Case kCases[] = {
      {"whole pixels, factor 1", 0, 60, -40, 0x10000, false, false},
      {"whole pixels, factor 4", 2, -20, 100, 0x10000, false, false},
      {"half a pixel, factor 1", 0, 10, 30, 0x10000, false, false},
      {"half a pixel, factor 4", 2, 30, -10, 0x10000, false, false},
      {"scaled, factor 4", 2, 20, 20, 0x11000, false, false},
      {"faded, factor 1", 0, 40, 0, 0x10000, true, false},
      {"a mask let go, factor 4", 2, 20, 0, 0x10000, false, true},
  };
  constexpr SRECT kChild[] = {{0, 400, 0, 300}, {130, 517, 45, 271}, {0, 211, 0, 389}};
  constexpr int32_t kAt[][2] = {{0, 0}, {9, 5}, {21, 2}};
  const auto place = [](SObject* sprite, int32_t x, int32_t y, int32_t scale, bool fade) {
    sprite->setMatrix({scale, 0, 0, scale, x, y, kFixedForm});
    ColorTransform ct;
    colorTransformSetIdentity(&ct);
    if (fade) {
      ct.flags = kColorTransformScales;
      ct.pairs[kAlphaChannel].multiplier = 128;
    }
    sprite->setColorTransform(ct);
    sprite->invalidate(kChanged);
  };
  for (const Case& c : kCases) {
    const auto build = [&](RectScene* scene, bool masking) {
      SObject* sprite = scene->add(kSpriteCharacter, {kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord}, 40,
                                   30, nullptr, 1);
      for (int32_t i = 0; i < 3; ++i)
        scene->add(kShapeCharacter, kChild[i], kAt[i][0], kAt[i][1], sprite, i + 1);
      SObject* under = scene->add(kShapeCharacter, {0, 1600, 0, 1000}, 30, 20, nullptr, 2);
      if (masking) SObject::setMask(under, sprite);
      return sprite;
    };
    std::vector<uint32_t> want;
    {
      RectScene fresh(kWidth, kHeight, c.quality);  // one scene at a time: they share the heap
      place(build(&fresh, false), 800 + c.dx, 600 + c.dy, c.scale, c.fade);
      fresh.renderFull();
      want = canvasPixels(fresh.canvas());
    }
    RectScene moved(kWidth, kHeight, c.quality);
    SObject* sprite = build(&moved, c.wasMask);
    moved.renderFull();
    if (c.wasMask) SObject::setMask(sprite->nextSibling(), nullptr);
    place(sprite, 800 + c.dx, 600 + c.dy, c.scale, c.fade);
    moved.renderIncremental();
    EXPECT_EQ(firstDifference(canvasPixels(moved.canvas()), want), "") << c.name;
  }
}

}  // namespace
}  // namespace player::test
