// Hit testing on hand-built trees of a real display list: shape tests
// against cairo_in_fill on the same device paths (even-odd and winding),
// the order hitTestPoint writes and collects its hits in, clip layers that
// hide the siblings they clip, the old movies' clip rule, and the mouse
// targets of script sprites (visibility, hit areas, the mouse flags) and a
// script shape above an interactive object.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "player/display/tests/CountedScript.h"
#include "player/display/tests/TargetHost.h"
#include "render/raster/REdge.h"

namespace player::test {
namespace {

using render::RColor;
using render::REdge;

// Closed polygons in twips filled under one rule (1 even-odd, 2 non-zero).
struct Path {
  std::vector<std::vector<SPOINT>> contours;
  int32_t rule;
};

int timelineStandIn = 0;
ScriptThread* fakeTimeline() { return reinterpret_cast<ScriptThread*>(&timelineStandIn); }

class HitHost : public TargetHost, public DrawHost {
 public:
  DrawHost* drawHost() override { return this; }
  int32_t timelineMovieVersion(ScriptThread*) override { return version; }
  bool timelineRunsActionScript3(ScriptThread*) override { return actionScript3; }
  void buildShapeEdges(SObject* object, const DrawState& state, Scale9Layout*, bool, bool) override {
    auto found = paths.find(object);
    if (found == paths.end()) return;
    int32_t order = 0;
    RColor* colour = object->addSolidColor(SRGB::fromWord(0xFF2040C0), &state, &order);
    REdge* head = object->edges();
    render::EdgeTarget target;
    render::EdgeBuilder builder;
    builder.reset(&raster, &target, &head);
    builder.movieVersion = 10;
    builder.color1 = colour;
    builder.rule = found->second.rule;
    for (const std::vector<SPOINT>& contour : found->second.contours) {
      for (size_t i = 0; i < contour.size(); ++i) {
        SPOINT a, b;
        matrixTransformPoint(state.matrix, contour[i], &a);
        matrixTransformPoint(state.matrix, contour[(i + 1) % contour.size()], &b);
        QuadCurve curve;
        curveLineFromPoints(a, b, &curve);
        render::buildCurveEdges(&builder, curve);
      }
    }
    object->setEdges(head, object->colors());
  }
  uint32_t scriptMouseFlags(gc::RCObject* object) override {
    auto found = mouseFlags.find(object);
    return found == mouseFlags.end() ? kScriptMouseEnabled | kScriptMouseChildren : found->second;
  }
  SObject* scriptHitArea(gc::RCObject* object) override {
    auto found = hitAreas.find(object);
    return found == hitAreas.end() ? nullptr : found->second;
  }
  void storeCollectedHit(uintptr_t, int32_t index, gc::RCObject* object) override {
    EXPECT_EQ(index, int32_t(collected.size()));
    collected.push_back(object);
  }

  int32_t version = 10;
  bool actionScript3 = false;
  std::map<SObject*, Path> paths;
  std::map<gc::RCObject*, uint32_t> mouseFlags;
  std::map<gc::RCObject*, SObject*> hitAreas;
  std::vector<gc::RCObject*> collected;
};

class HitTestTest : public TargetListTest<HitHost> {
 protected:
  void SetUp() override {
    TargetListTest::SetUp();
    host.raster.edges = &heap->fixedAllocs.allocs[gc::fixedSizeClass(sizeof(REdge))];
    drawStateSetIdentity(&stageState, &host.raster);
    list.getStageMatrix(&stageState.matrix);
  }
  void TearDown() override {
    for (SObject* object : shapes) object->freeRenderData();
    TargetListTest::TearDown();
  }

  // A shape of a path under the parent (or the root) at a depth.
  SObject* shape(const Path& path, int32_t depth, SObject* parent = nullptr) {
    SRECT bounds;
    rectSetEmpty(&bounds);
    for (const auto& contour : path.contours) {
      for (SPOINT p : contour) rectIncludePoint(p, &bounds);
    }
    SObject* object = add(kShapeCharacter, bounds, 0, 0, parent);
    object->setDepth(depth);
    object->setTimeline(fakeTimeline());
    host.paths[object] = path;
    shapes.push_back(object);
    return object;
  }
  SObject* square(SRECT r, int32_t depth, SObject* parent = nullptr) {
    return shape({{{{r.xmin, r.ymin}, {r.xmax, r.ymin}, {r.xmax, r.ymax}, {r.xmin, r.ymax}}}, 2}, depth,
                 parent);
  }
  SObject* sprite(int32_t depth, SObject* parent = nullptr) {
    SObject* object = add(kSpriteCharacter, {0, 0, 0, 0}, 0, 0, parent);
    object->setDepth(depth);
    object->setTimeline(fakeTimeline());
    return object;
  }
  gc::RCObject* script(SObject* object) {
    auto* s = new (gc) CountedScript();
    object->setScriptObject(s);
    return s;
  }
  // A twips point in device sub-pixels.
  SPOINT device(SPOINT twips) {
    SPOINT out;
    matrixTransformPoint(stageState.matrix, twips, &out);
    return out;
  }
  SObject* topHit(SPOINT twips, HitCollection* collect = nullptr) {
    SObject* hit = nullptr;
    const SPOINT p = device(twips);
    list.root()->hitTestPoint(&hit, stageState, nullptr, p, p, false, false, collect);
    return hit;
  }
  SObject* mouseTarget(SPOINT twips) {
    SObject* target = nullptr;
    const SPOINT p = device(twips);
    list.root()->findMouseTarget(&target, stageState, nullptr, p, p, false);
    return target;
  }

  DrawState stageState;
  std::vector<SObject*> shapes;
};

// The same path as cairo sees it, in device units.
bool cairoInFill(const Path& path, const MATRIX& m, SPOINT p) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_set_fill_rule(cr, path.rule == 1 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  for (const auto& contour : path.contours) {
    for (size_t i = 0; i < contour.size(); ++i) {
      SPOINT d;
      matrixTransformPoint(m, contour[i], &d);
      if (i == 0) cairo_move_to(cr, d.x, d.y);
      else cairo_line_to(cr, d.x, d.y);
    }
    cairo_close_path(cr);
  }
  const bool inside = cairo_in_fill(cr, p.x, p.y);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return inside;
}

// Distance from the point to the nearest side, in device units.
double edgeDistance(const Path& path, const MATRIX& m, SPOINT p) {
  double best = 1e9;
  for (const auto& contour : path.contours) {
    for (size_t i = 0; i < contour.size(); ++i) {
      SPOINT a, b;
      matrixTransformPoint(m, contour[i], &a);
      matrixTransformPoint(m, contour[(i + 1) % contour.size()], &b);
      const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
      double t = len > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len : 0;
      t = std::clamp(t, 0.0, 1.0);
      best = std::min(best, std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y));
    }
  }
  return best;
}

const std::vector<SPOINT> kSquare = {{100, 100}, {900, 100}, {900, 900}, {100, 900}};
const std::vector<SPOINT> kShifted = {{500, 500}, {1200, 500}, {1200, 1200}, {500, 1200}};
const std::vector<SPOINT> kHoleReversed = {{300, 300}, {300, 700}, {700, 700}, {700, 300}};
const std::vector<SPOINT> kStar = {{640, 40}, {1000, 1200}, {60, 470}, {1220, 470}, {280, 1200}};
const std::vector<SPOINT> kTriangle = {{50, 1200}, {640, 80}, {1250, 900}};

TEST_F(HitTestTest, ShapeHitsAgreeWithCairoInFillAndLeaveNoCounter) {
  const struct {
    const char* name;
    Path path;
    bool coversSome = true;
  } cases[] = {
      {"triangle even-odd", {{kTriangle}, 1}},
      {"triangle winding", {{kTriangle}, 2}},
      {"star even-odd", {{kStar}, 1}},
      {"star winding", {{kStar}, 2}},
      {"square twice even-odd", {{kSquare, kSquare}, 1}, false},
      {"square twice winding", {{kSquare, kSquare}, 2}},
      {"overlap even-odd", {{kSquare, kShifted}, 1}},
      {"overlap winding", {{kSquare, kShifted}, 2}},
      {"reversed hole winding", {{kSquare, kHoleReversed}, 2}},
  };
  std::mt19937 random(85);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SObject* object = shape(c.path, 1);
    DrawState state;
    concatObjectState(object, stageState, &state);
    SRECT bounds;
    object->getBoundsWithMatrix(state.matrix, &bounds);
    object->setDeviceBounds(bounds);
    int32_t compared = 0, inside = 0;
    std::uniform_int_distribution<int32_t> coordinate(bounds.xmin - 8, bounds.xmax + 8);
    while (compared < 400) {
      const SPOINT p{coordinate(random), coordinate(random)};
      // The crossing count splits curves down to pieces of a 4-unit diagonal.
      if (edgeDistance(c.path, state.matrix, p) < 6.0) continue;
      const bool want = cairoInFill(c.path, state.matrix, p);
      EXPECT_EQ(object->hitTestShape(state, nullptr, p, false), want) << p.x << ", " << p.y;
      for (RColor* colour = object->colors(); colour; colour = colour->next) {
        EXPECT_EQ(colour->hitCount, 0);
      }
      ++compared;
      inside += want;
    }
    EXPECT_EQ(inside > 0, c.coversSome);
    object->clearFlags(kVisible);
  }
}

TEST_F(HitTestTest, SquareTwiceEvenOddMissesAndWindingOverlapHits) {
  const SPOINT centre{500, 500}, overlap{700, 700};
  SObject* evenOdd = shape({{kSquare, kSquare}, 1}, 1);
  EXPECT_EQ(topHit(centre), nullptr);
  EXPECT_EQ(topHit({50, 50}), nullptr);
  evenOdd->clearFlags(kVisible);
  SObject* winding = shape({{kSquare, kShifted}, 2}, 2);
  EXPECT_EQ(topHit(overlap), winding);
  EXPECT_EQ(topHit({1100, 200}), nullptr);
}

TEST_F(HitTestTest, LaterHitsWinAndCollectingAppendsInTheSameOrder) {
  const SRECT all{0, 1280, 0, 1280};
  SObject* a = square(all, 1);
  SObject* a1 = square(all, 1, a);
  SObject* b = square(all, 2);
  SObject* clip = square({0, 100, 0, 100}, 3);  // away from the point: hides depths 4 and 5
  clip->setClipDepth(5);
  SObject* hidden1 = square(all, 4);
  SObject* hidden2 = square(all, 5);
  SObject* above = square(all, 6);
  std::map<gc::RCObject*, SObject*> owner;
  for (SObject* o : {a, a1, b, clip, hidden1, hidden2, above}) owner[script(o)] = o;

  int32_t index = 0;
  HitCollection collect{0, &index, reinterpret_cast<gc::RCObject*>(&owner)};
  EXPECT_EQ(topHit({640, 640}, &collect), above);
  std::vector<SObject*> order;
  for (gc::RCObject* s : host.collected) order.push_back(owner[s]);
  EXPECT_EQ(order, (std::vector<SObject*>{a, a1, b, above}));
  EXPECT_EQ(index, 4);

  // Over the clip layer the clipped siblings are tested; the clip layer
  // itself counts only as a button.
  host.collected.clear();
  index = 0;
  EXPECT_EQ(topHit({50, 50}, &collect), above);
  order.clear();
  for (gc::RCObject* s : host.collected) order.push_back(owner[s]);
  EXPECT_EQ(order, (std::vector<SObject*>{a, a1, b, hidden1, hidden2, above}));

  // Without the object above its clip depth the topmost is the last clipped one.
  above->clearFlags(kVisible);
  EXPECT_EQ(topHit({50, 50}), hidden2);
  EXPECT_EQ(topHit({640, 640}), b);
}

TEST_F(HitTestTest, OldMoviesClipByTheLayersOwnShape) {
  // The clip layer's own square misses the point; its child covers it.
  int32_t depth = 1;
  for (int32_t version : {5, 6}) {
    SCOPED_TRACE(version);
    host.version = version;
    SObject* clip = sprite(depth);
    square({0, 100, 0, 100}, 1, clip);
    square({0, 1280, 0, 1280}, 2, clip);
    clip->setClipDepth(int16_t(depth + 1));
    SObject* clipped = square({0, 1280, 0, 1280}, depth + 1);
    EXPECT_EQ(topHit({640, 640}) == clipped, version >= 6);
    clip->clearFlags(kVisible);
    clipped->clearFlags(kVisible);
    depth += 2;
  }
}

TEST_F(HitTestTest, ScriptSpriteTargetsFollowVisibilityHitAreasAndMouseFlags) {
  host.actionScript3 = true;
  const SRECT all{0, 1280, 0, 1280};
  SObject* outer = sprite(1);
  gc::RCObject* outerScript = script(outer);
  SObject* inner = sprite(1, outer);
  gc::RCObject* innerScript = script(inner);
  square(all, 1, inner);
  EXPECT_EQ(mouseTarget({640, 640}), inner) << "children first";

  host.mouseFlags[outerScript] = kScriptMouseEnabled;
  EXPECT_EQ(mouseTarget({640, 640}), outer) << "mouseChildren clear: the container answers";
  host.mouseFlags[outerScript] = kScriptMouseChildren;
  EXPECT_EQ(mouseTarget({640, 640}), inner);
  host.mouseFlags[innerScript] = kScriptMouseChildren;
  EXPECT_EQ(mouseTarget({640, 640}), nullptr) << "neither enabled";
  host.mouseFlags.clear();

  inner->clearFlags(kVisible);
  EXPECT_EQ(mouseTarget({640, 640}), nullptr) << "an invisible object is never a target";
  inner->setFlags(kVisible);

  // An invisible hit area still counts; it replaces the sprite's own shape.
  SObject* area = square({0, 200, 0, 200}, 2);
  area->clearFlags(kVisible);
  host.hitAreas[innerScript] = area;
  EXPECT_EQ(mouseTarget({100, 100}), inner);
  EXPECT_EQ(mouseTarget({640, 640}), outer) << "the inner sprite's shape still hits its container";
}

// In script movies a shape above an interactive object takes the point:
// the shape's container is the target (none for the stage's own node),
// and the object below is not; where the shape does not reach, it is.
TEST_F(HitTestTest, AScriptShapeAboveAnInteractiveObjectLeavesItsContainerTheTarget) {
  host.actionScript3 = true;
  list.root()->setTimeline(fakeTimeline());  // the main timeline plays on the stage's node
  SObject* below = sprite(1);
  script(below);
  square({0, 1280, 0, 1280}, 1, below);
  square({0, 640, 0, 640}, 2);
  EXPECT_EQ(mouseTarget({320, 320}), nullptr) << "the stage's shape on top: the stage answers";
  EXPECT_EQ(mouseTarget({960, 960}), below);

  SObject* container = sprite(3);
  script(container);
  SObject* inner = sprite(1, container);
  script(inner);
  square({0, 1280, 0, 1280}, 1, inner);
  square({640, 1280, 640, 1280}, 2, container);
  EXPECT_EQ(mouseTarget({960, 960}), container) << "the container's shape on top";
  EXPECT_EQ(mouseTarget({320, 320}), inner);
}

// A container tests its own subtree when none of its children is the
// target, after each nested container has tested its own: the answers
// must follow each level's position and mouse flags, on a chain where each
// level holds a square and, above it, the next level moved down and right.
// The reference: the target is the deepest level that takes the mouse,
// reached through levels that let the mouse into their children, whose own
// square or a deeper one holds the point.
TEST_F(HitTestTest, NestedContainersAnswerByTheirOwnPositionAndFlags) {
  host.actionScript3 = true;
  constexpr int32_t kLevels = 6, kStep = 160, kSide = 300;
  std::vector<SObject*> levels;
  std::vector<gc::RCObject*> scripts;
  SObject* parent = nullptr;
  for (int32_t k = 0; k < kLevels; ++k) {
    SObject* level =
        add(kSpriteCharacter, {0, 0, 0, 0}, k == 0 ? 0 : kStep / 20, k == 0 ? 0 : kStep / 20, parent);
    level->setDepth(2);
    level->setTimeline(fakeTimeline());
    scripts.push_back(script(level));
    square({0, kSide, 0, kSide}, 1, level);
    levels.push_back(level);
    parent = level;
  }
  std::mt19937 random(198);
  for (int32_t round = 0; round < 40; ++round) {
    std::vector<uint32_t> flags(kLevels);
    for (int32_t k = 0; k < kLevels; ++k) {
      flags[k] = uint32_t(random() % 4);  // kScriptMouseEnabled and kScriptMouseChildren in every mix
      host.mouseFlags[scripts[k]] = flags[k];
    }
    for (int32_t probe = 0; probe < 12; ++probe) {
      // Pixel centres: no point lies on a square's side.
      const int32_t pixels = (kLevels * kStep + kSide) / 20;
      const SPOINT p{int32_t(random() % pixels) * 20 + 10, int32_t(random() % pixels) * 20 + 10};
      auto inSquare = [&](int32_t k) {
        return p.x >= k * kStep && p.x < k * kStep + kSide && p.y >= k * kStep && p.y < k * kStep + kSide;
      };
      SObject* expected = nullptr;
      for (int32_t k = 0; k < kLevels; ++k) {
        bool subtreeHit = false;
        for (int32_t j = k; j < kLevels; ++j) subtreeHit = subtreeHit || inSquare(j);
        if ((flags[k] & kScriptMouseEnabled) && subtreeHit) expected = levels[k];
        if (!(flags[k] & kScriptMouseChildren)) break;
      }
      EXPECT_EQ(mouseTarget(p), expected) << "round " << round << " at " << p.x << "," << p.y;
    }
  }
}

}  // namespace
}  // namespace player::test
