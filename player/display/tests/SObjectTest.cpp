// The display node: the cached scale and rotation of the matrix setter, the
// movie version, ancestry, copy-on-write of the properties record, masks,
// the blend-mode setter, bounds under a matrix, and the tree kept whole by
// the write barriers while the collector marks incrementally.
#include "player/display/CombinedDisplayHost.h"
#include "player/display/SObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numbers>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "gc/tests/GCFixture.h"
#include "player/display/tests/CountedScript.h"
#include "render/geometry/FixedTrig.h"
#include "render/raster/RasterContext.h"

namespace player::test {
namespace {

// The timelines, lists and targets of the fake host are plain records that
// it hands out as opaque pointers.
struct FakeTimeline {
  int32_t version;
  bool actionScript3;
};

class FakeHost : public CombinedDisplayHost {
 public:
  int32_t effectiveMovieVersion() const override { return playerVersion; }
  bool isVersion8OrLater() const override { return playerVersion >= 8; }
  bool readClassicBlendMode(uintptr_t value, uint8_t* mode) override {
    if (value > 15) return false;
    *mode = uint8_t(value);
    return true;
  }
  int32_t timelineMovieVersion(ScriptThread* t) override { return timeline(t)->version; }
  bool timelineRunsActionScript3(ScriptThread* t) override { return timeline(t)->actionScript3; }
  DisplayList* timelineDisplayList(ScriptThread*) override { return list(); }
  DisplayList* displayListOf(SubDisp* target) override { return target == rootTarget() ? list() : nullptr; }
  bool isRootTarget(DisplayList*, SubDisp* target) override { return target == rootTarget(); }
  render::RasterContext* listRasterContext(DisplayList*) override { return &raster; }
  void markTreeChanged(DisplayList*) override { ++treeChanges; }
  bool atomToBoolean(uintptr_t value) override { return value != 0; }
  void markSurfacesInUse() override { surfacesInUse = true; }
  // Every script object is in button mode; classic strings are their texts.
  bool scriptButtonMode(gc::RCObject*) override { return true; }
  uintptr_t classicString(const char* text) override { return reinterpret_cast<uintptr_t>(text); }
  int32_t setSurfaceFilters(coreplayer::Surface*, uintptr_t array) override { return int32_t(array); }

  static FakeTimeline* timeline(ScriptThread* t) { return reinterpret_cast<FakeTimeline*>(t); }
  DisplayList* list() { return reinterpret_cast<DisplayList*>(&listStandIn); }
  SubDisp* rootTarget() { return reinterpret_cast<SubDisp*>(&targetStandIn); }

  int32_t playerVersion = 10;
  int treeChanges = 0;
  bool surfacesInUse = false;
  render::RasterContext raster;
  int listStandIn = 0;
  int targetStandIn = 0;
};

ScriptThread* asTimeline(FakeTimeline* t) { return reinterpret_cast<ScriptThread*>(t); }

class SObjectTest : public gc::test::GCTest {
 protected:
  SObjectTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    gc->setOwner(&host);
    host.makeDefaultProps(gc);
  }
  void TearDown() override {
    host.dropDefaultProps();
    GCTest::TearDown();
  }

  // A node held by the test (collection is off in this fixture).
  SObject* node(int32_t version = 10) {
    auto* object = new (gc) SObject();
    timelines.push_back({version, false});
    object->setTimeline(asTimeline(&timelines.back()));
    return object;
  }

  FakeHost host;
  std::deque<FakeTimeline> timelines;
};

MATRIX floatMatrix(float a, float b, float c, float d) {
  return {floatToWord(a), floatToWord(b), floatToWord(c), floatToWord(d), 0, 0, kFloatForm};
}

TEST_F(SObjectTest, SetMatrixCachesScaleAndRotation) {
  struct Case {
    const char* name;
    MATRIX m;
    double xScale, yScale, rotation;
    int32_t xAngleY, xAngleX, yAngleY, yAngleX;  // the arguments of the axis-angle arc tangents
  };
  const float s = std::sqrt(0.5f);
  const Case cases[] = {
      // The first shortcut forms the product in single precision.
      {"x scale only", floatMatrix(0.3f, 0, 0, 1), double(0.3f * 100.0f), 100, 0, 0, 0, 0, 0},
      {"y scale only", floatMatrix(1, 0, 0, -2), 100, -200, 0, 0, 0, 0, 0},
      // A mirror: y scale negative and the y axis from the negated c and d.
      {"mirrored", floatMatrix(0, 1, 1, 0), 100, -100, 90, 65536, 0, 65536, 0},
      {"rotated", floatMatrix(s, s, -s, s), std::sqrt(2.0 * double(s) * s) * 100,
       std::sqrt(2.0 * double(s) * s) * 100, 45, int32_t(double(s) * 65536), int32_t(double(s) * 65536),
       int32_t(double(s) * 65536), int32_t(double(s) * 65536)},
      // A fixed-form matrix is made float first.
      {"fixed form", {0x20000, 0, 0, 0x10000, 5, 6, kFixedForm}, 200, 100, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SObject* object = node(9);
    object->setMatrix(c.m);
    EXPECT_TRUE(matrixIsFloat(object->matrix())) << c.name;
    EXPECT_EQ(object->xScale(), c.xScale) << c.name;
    EXPECT_EQ(object->yScale(), c.yScale) << c.name;
    EXPECT_NEAR(object->rotation(), c.rotation, 1e-12) << c.name;
    EXPECT_EQ(object->xAxisAngle(),
              c.xAngleY || c.xAngleX ? fixedAtan2Degrees(c.xAngleY, c.xAngleX, 16, 16) : 0)
        << c.name;
    EXPECT_EQ(object->yAxisAngle(),
              c.yAngleY || c.yAngleX ? fixedAtan2Degrees(c.yAngleY, c.yAngleX, 16, 16) : 0)
        << c.name;
  }
  EXPECT_EQ(node(9)->xScale(), 0.0);  // nothing cached before the first matrix
}

TEST_F(SObjectTest, Version8MatrixKeepsItsFormAndTheCaches) {
  SObject* object = node(8);
  const MATRIX m{0x28000, 0x100, 0, 0x8000, 20, 40, kFixedForm};
  object->setMatrix(m);
  EXPECT_EQ(std::memcmp(&object->matrix(), &m, sizeof m), 0);
  EXPECT_EQ(object->xScale(), 0.0);
  EXPECT_EQ(object->yScale(), 0.0);
  EXPECT_EQ(object->rotation(), 0.0);
}

TEST_F(SObjectTest, RefreshAndRebuildRoundTrip) {
  // The rebuild from the cached values gives back the matrix the refresh
  // read, for both forms of the player.
  for (int32_t version : {7, 10}) {
    host.playerVersion = version;
    SObject* object = node(version);
    object->setMatrix({0x20000, 0, 0, 0x30000, 7, 9, kFixedForm});
    object->refreshScaleRotation();
    EXPECT_EQ(object->xScale(), 200) << version;
    EXPECT_EQ(object->yScale(), 300) << version;
    object->setScaleRotationSize(kXScaleProperty, 50);
    const MATRIX& m = object->matrix();
    EXPECT_EQ(matrixIsFloat(m), version >= 8) << version;
    EXPECT_EQ(matrixGetA(m), 0.5) << version;
    EXPECT_EQ(matrixGetD(m), 3.0) << version;
    EXPECT_EQ(m.tx, 7) << version;
    object->setScaleRotationSize(kRotationProperty, std::nan(""));  // NaN rebuilds as 0 degrees
    EXPECT_EQ(matrixGetB(object->matrix()), 0.0) << version;
  }
}

TEST_F(SObjectTest, MovieVersionAndActionScript3Flag) {
  auto* bare = new (gc) SObject();
  EXPECT_EQ(bare->movieVersion(), 10);
  EXPECT_EQ(node(7)->movieVersion(), 7);
  FakeTimeline as3{10, true}, classic{6, false};
  bare->setTimeline(asTimeline(&as3));
  EXPECT_TRUE(bare->hasFlag(kActionScript3Timeline));
  bare->setTimeline(asTimeline(&classic));
  EXPECT_FALSE(bare->hasFlag(kActionScript3Timeline));
}

TEST_F(SObjectTest, ScriptsActInTheTimelineOfTheNearestClip) {
  for (int32_t version : {5, 6}) {
    CharacterDefinition spriteCharacter{}, buttonCharacter{}, fieldCharacter{};
    spriteCharacter.init(nullptr, 1, kSpriteCharacter, 0);
    buttonCharacter.init(nullptr, 2, kButtonCharacter, 0);
    fieldCharacter.init(nullptr, 3, kEditTextCharacter, 0);
    SObject* sprite = node(version);
    sprite->setCharacter(&spriteCharacter);
    SObject* button = node(version);
    button->setCharacter(&buttonCharacter);
    button->setParent(sprite);
    SObject* field = node(version);
    field->setCharacter(&fieldCharacter);
    field->setParent(button);
    // From version 6 the button's and the field's own timelines are passed
    // over; up to version 5 an object's scripts act in its own.
    EXPECT_EQ(field->scriptTimeline(), version >= 6 ? sprite->timeline() : field->timeline()) << version;
    EXPECT_EQ(sprite->scriptTimeline(), sprite->timeline()) << version;
    SObject* lone = node(version);
    lone->setCharacter(&fieldCharacter);
    EXPECT_EQ(lone->scriptTimeline(), version >= 6 ? nullptr : lone->timeline()) << version;
    field->setParent(nullptr);
    button->setParent(nullptr);
  }
}

TEST_F(SObjectTest, ScriptObjectLinkIsCountedOrWeak) {
  auto* script = new (gc) CountedScript();
  SObject* object = node();
  object->setScriptObject(script);
  EXPECT_EQ(script->count(), 1u);
  EXPECT_EQ(object->getScriptObject(), script);
  // The weak link holds no count and reads through the weak reference.
  object->setWeakScriptObject(script);
  EXPECT_TRUE(object->hasFlag(kWeakScriptObject));
  EXPECT_EQ(script->count(), 0u);
  EXPECT_EQ(object->getScriptObject(), script);
  object->setScriptObject(script);
  EXPECT_FALSE(object->hasFlag(kWeakScriptObject));
  EXPECT_EQ(script->count(), 1u);
  object->setScriptObject(nullptr);
  EXPECT_EQ(script->count(), 0u);
  EXPECT_EQ(object->getScriptObject(), nullptr);
}

TEST_F(SObjectTest, ObjectIsAncestor) {
  SObject* top = node();
  SObject* middle = node();
  SObject* leaf = node();
  SObject* other = node();
  middle->setParent(top);
  leaf->setParent(middle);
  other->setParent(top);
  struct Case {
    SObject* object;
    SObject* candidate;
    bool expected;
  };
  for (const Case& c : {Case{leaf, leaf, true}, Case{nullptr, leaf, false}, Case{leaf, top, true},
                        Case{leaf, middle, true}, Case{top, leaf, false}, Case{leaf, other, false}}) {
    EXPECT_EQ(objectIsAncestor(c.object, c.candidate), c.expected);
  }
}

TEST_F(SObjectTest, PropertiesAreCopiedOnTheFirstRealWrite) {
  SObject* object = node();
  ColorTransform identity;
  colorTransformSetIdentity(&identity);
  SRECT empty;
  rectSetEmpty(&empty);
  // Writing the defaults leaves the node on the shared record.
  object->setTabIndex(-1);
  object->setBlendMode(1);
  object->setFocusRect(255);
  object->setClipDepth(0);
  object->setRatio(0);
  object->setMaskPartner(nullptr);
  object->setColorTransform(identity);
  object->setScale9Grid(empty);
  object->setCacheAsBitmapMatrix(nullptr);
  EXPECT_FALSE(object->hasOwnProps());

  ColorTransform tint = identity;
  tint.pairs[kRedChannel] = {128, 10};
  colorTransformUpdateFlags(&tint);
  object->setColorTransform(tint);
  ASSERT_TRUE(object->hasOwnProps());
  const SObjectProps* own = &object->props();
  object->setColorTransform(tint);
  EXPECT_EQ(&object->props(), own);
  EXPECT_TRUE(colorTransformEquals(object->props().colorTransform, tint));
  EXPECT_EQ(object->props().tabIndex, -1);  // the defaults written afresh
  EXPECT_EQ(object->props().focusRect, 255);
  // The shared record is untouched.
  EXPECT_TRUE(colorTransformEquals(host.defaultProps()->colorTransform, identity));
  EXPECT_FALSE(node()->hasOwnProps());
  // The child-shape flag is stored even when it equals the default.
  SObject* container = node();
  container->setChildShapeFlag(0);
  EXPECT_TRUE(container->hasOwnProps());
}

TEST_F(SObjectTest, MaskMovesToItsNewPartner) {
  SObject* a = node();
  SObject* b = node();
  SObject* mask = node();
  ASSERT_TRUE(SObject::setMask(a, mask));
  EXPECT_EQ(a->props().maskPartner, mask);
  EXPECT_EQ(mask->props().maskPartner, a);
  EXPECT_TRUE(mask->hasFlag(kIsMask));
  a->clearFlags(kChanged);

  ASSERT_TRUE(SObject::setMask(b, mask));
  EXPECT_EQ(a->props().maskPartner, nullptr);
  EXPECT_TRUE(a->hasFlag(kChanged));
  EXPECT_EQ(mask->props().maskPartner, b);
  EXPECT_EQ(b->props().maskPartner, mask);
  EXPECT_TRUE(mask->hasFlag(kIsMask));
  EXPECT_FALSE(b->hasFlag(kIsMask));

  // Clearing the mask ends the relation on both sides.
  ASSERT_TRUE(SObject::setMask(b, nullptr));
  EXPECT_EQ(mask->props().maskPartner, nullptr);
  EXPECT_FALSE(mask->hasFlag(kIsMask));

  SObject* lone = node();
  EXPECT_FALSE(SObject::setMask(lone, lone));
  EXPECT_FALSE(lone->hasOwnProps());
  EXPECT_FALSE(lone->hasFlag(kIsMask));
}

TEST_F(SObjectTest, BlendModeFromValueSetsTheScriptFlagFromVersion9) {
  struct Case {
    int32_t version;
    uintptr_t value;
    bool readable;
    uint8_t mode;
    bool scriptFlag;
  };
  for (const Case& c : {Case{8, 3, true, 3, false}, Case{9, 3, true, 3, true}, Case{9, 1, true, 1, true},
                        Case{9, 99, false, 1, false}}) {
    host.playerVersion = c.version;
    SObject* object = node(c.version);
    EXPECT_EQ(object->setBlendModeFromValue(c.value), c.readable) << c.version << " " << c.value;
    EXPECT_EQ(object->props().blendMode, c.mode) << c.version << " " << c.value;
    EXPECT_EQ(object->hasFlag(kNotTimelineControlled), c.scriptFlag) << c.version << " " << c.value;
    EXPECT_EQ(object->hasFlag(kChanged), c.mode != 1) << c.version << " " << c.value;
  }
}

TEST_F(SObjectTest, ButtonBehaviourAndScriptValuesByKind) {
  CharacterDefinition shapeCharacter{}, spriteCharacter{};
  shapeCharacter.init(nullptr, 1, kShapeCharacter, 0);
  spriteCharacter.init(nullptr, 2, kSpriteCharacter, 0);
  auto* script = new (gc) CountedScript();
  SObject* shape = node();
  shape->setCharacter(&shapeCharacter);
  shape->setScriptObject(script);
  SObject* sprite = node();
  sprite->setCharacter(&spriteCharacter);
  EXPECT_FALSE(shape->actsAsButton()) << "a shape never acts as a button";
  EXPECT_FALSE(sprite->actsAsButton()) << "no button events, no script object";
  EXPECT_FALSE(sprite->trackAsMenu()) << "no trackAsMenu variable";
  sprite->setScriptObject(script);
  EXPECT_TRUE(sprite->actsAsButton());
  struct Case {
    uint8_t mode;
    const char* name;  // none: the result is left alone
  } cases[] = {{0, nullptr}, {1, "normal"}, {3, "multiply"}, {14, "hardlight"}, {15, nullptr}};
  for (const Case& c : cases) {
    shape->setBlendMode(c.mode);
    uintptr_t result = 7;
    shape->blendModeName(&result);
    if (c.name) {
      EXPECT_STREQ(reinterpret_cast<const char*>(result), c.name) << int(c.mode);
    } else {
      EXPECT_EQ(result, 7u) << int(c.mode);
    }
  }
  shape->setScriptObject(nullptr);
  sprite->setScriptObject(nullptr);
}

TEST_F(SObjectTest, InvalidateMarksAncestorsUpToTheFirstMarkedOne) {
  SObject* top = node();
  SObject* middle = node();
  SObject* leaf = node();
  middle->setParent(top);
  leaf->setParent(middle);
  leaf->setTargetSurface(host.rootTarget());
  bool textChanged = true;
  leaf->invalidate(kChanged, &textChanged);
  EXPECT_FALSE(textChanged);  // no text editor
  EXPECT_TRUE(leaf->hasFlag(kChanged));
  EXPECT_FALSE(leaf->hasFlag(kDescendantChanged));
  EXPECT_TRUE(middle->hasFlag(kDescendantChanged));
  EXPECT_TRUE(top->hasFlag(kDescendantChanged));
  EXPECT_EQ(host.treeChanges, 1);
  // A walk stops at a marked ancestor: the top's mark, once cleared, stays
  // clear while the middle is marked.
  top->clearFlags(kDescendantChanged);
  SObject* sibling = node();
  sibling->setParent(middle);
  sibling->invalidate(kChanged);
  EXPECT_FALSE(top->hasFlag(kDescendantChanged));
}

TEST_F(SObjectTest, CacheAsBitmapAndFiltersFromValues) {
  host.playerVersion = 9;
  SObject* object = node(9);
  object->setCacheAsBitmapFromValue(false, 1);  // no value: nothing
  object->setFiltersFromValue(false, 2);
  EXPECT_FALSE(object->hasOwnProps());
  EXPECT_FALSE(object->hasFlag(kNotTimelineControlled));

  object->setCacheAsBitmapFromValue(true, 1);
  coreplayer::Surface* surface = object->props().surface;
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->m_state.flags, SURFACE_CACHE_AS_BITMAP);
  EXPECT_TRUE(host.surfacesInUse);
  EXPECT_TRUE(object->hasFlag(kChanged));
  EXPECT_TRUE(object->hasFlag(kNotTimelineControlled));
  EXPECT_EQ(surface->refs(), 1);
  // Two filters set the filter bit; an empty array clears it and keeps
  // the surface.
  object->setFiltersFromValue(true, 2);
  EXPECT_EQ(surface->m_state.flags, SURFACE_CACHE_AS_BITMAP | SURFACE_FILTERS);
  EXPECT_EQ(surface->m_surfaceFlags, SF_FILTERS_CHANGED);
  object->setFiltersFromValue(true, 0);
  EXPECT_EQ(surface->m_state.flags, SURFACE_CACHE_AS_BITMAP);
  EXPECT_EQ(object->props().surface, surface);
  surface->addRef();  // held here to see the node's count go
  object->setSurface(nullptr);
  EXPECT_EQ(surface->refs(), 1);
  surface->release();
}

TEST_F(SObjectTest, VideoSourceIsCounted) {
  struct Source : CountedDisplayPart {
    explicit Source(bool* gone) : gone(gone) {}
    ~Source() override { *gone = true; }
    bool* gone;
  };
  bool firstGone = false, secondGone = false;
  auto* first = new Source(&firstGone);
  auto* second = new Source(&secondGone);
  second->addRef();  // the decoder's own count
  SObject* video = node();
  video->setVideoSource(first);
  video->setVideoSource(first);
  EXPECT_EQ(first->refs(), 1);
  video->setVideoSource(second);
  EXPECT_TRUE(firstGone);
  EXPECT_EQ(second->refs(), 2);
  video->setVideoSource(nullptr);
  EXPECT_FALSE(secondGone);
  second->release();
  EXPECT_TRUE(secondGone);
}

TEST_F(SObjectTest, WidthAndHeightRescaleFromTheBounds) {
  CharacterDefinition square{};
  square.init(nullptr, 1, kShapeCharacter, 2);
  square.edgeBounds = square.bounds = {0, 1000, 0, 2000};  // 50 by 100 pixels
  struct Case {
    int32_t property;
    double value;
    double a, d;
  };
  for (const Case& c : {Case{kWidthProperty, 100, 2.0, 1.0}, Case{kHeightProperty, 25, 1.0, 0.25}}) {
    SObject* object = node();
    object->setCharacter(&square);
    object->setMatrix(floatMatrix(1, 0, 0, 1));
    object->setScaleRotationSize(c.property, c.value);
    EXPECT_EQ(matrixGetA(object->matrix()), c.a) << c.property;
    EXPECT_EQ(matrixGetD(object->matrix()), c.d) << c.property;
    EXPECT_TRUE(object->hasFlag(kChanged)) << c.property;
  }
}

// A shape character 1000 twips square whose strokes reach 20 twips out.
CharacterDefinition strokedShape(uint8_t shapeFlags) {
  CharacterDefinition shape{};
  shape.init(nullptr, 1, kShapeCharacter, 2);
  shape.edgeBounds = {0, 1000, 0, 1000};
  shape.bounds = {-20, 1020, -20, 1020};
  shape.kindData.shape.shapeFlags = shapeFlags;
  return shape;
}

TEST_F(SObjectTest, BoundsUnderAMatrix) {
  const float s = std::sqrt(0.5f);
  const MATRIX rotated = floatMatrix(s, s, -s, s);
  const MATRIX tenth = floatMatrix(0.1f, 0, 0, 0.1f);
  const MATRIX identity = floatMatrix(1, 0, 0, 1);
  struct Case {
    const char* name;
    int32_t version;
    uint8_t shapeFlags;
    MATRIX m;
    int32_t growth;  // around the transformed edge bounds
  };
  host.raster.m_antialiasFactor = 4;
  const Case cases[] = {
      // 20 twips of stroke grow by 142 % under a rotation: 2 × 28 = 56 long.
      {"rotated scaling strokes", 8, 1, rotated, 28},
      {"unrotated scaling strokes", 8, 1, identity, 20},
      // At 10 % the scaled stroke is 2; the device width n × g / 20 = 4 holds.
      {"non-scaling strokes at 10%", 8, 2, tenth, 4},
      {"both kinds at 10%", 8, 3, tenth, 4},
  };
  for (const Case& c : cases) {
    host.playerVersion = c.version;
    CharacterDefinition shape = strokedShape(c.shapeFlags);
    SObject* object = node(c.version);
    object->setCharacter(&shape);
    SRECT out, expected;
    object->getBoundsWithMatrix(c.m, &out);
    matrixTransformRect(c.m, shape.edgeBounds, &expected);
    rectOutset(c.growth, &expected);
    EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0)
        << c.name << ": " << out.xmin << " " << out.xmax << " " << out.ymin << " " << out.ymax;
  }
  // No character: empty under any matrix, in both methods.
  for (int32_t version : {7, 9}) {
    SRECT out{1, 2, 3, 4};
    node(version)->getBoundsWithMatrix(rotated, &out);
    EXPECT_TRUE(rectIsEmpty(out)) << version;
  }
}

TEST_F(SObjectTest, Version9BoundsGrowByHalfTheAntialiasFactor) {
  CharacterDefinition shape = strokedShape(1);
  const MATRIX identity = floatMatrix(1, 0, 0, 1);
  auto bounds = [&](int32_t playerVersion, int32_t factor) {
    host.playerVersion = playerVersion;
    host.raster.m_antialiasFactor = factor;
    SObject* object = node(9);
    object->setCharacter(&shape);
    object->setTargetSurface(host.rootTarget());
    SRECT out;
    object->getBoundsWithMatrix(identity, &out);
    return out;
  };
  for (auto [factor, extra] : {std::pair{1, 1}, std::pair{4, 2}}) {
    const SRECT plain = bounds(8, factor), grown = bounds(9, factor);
    EXPECT_EQ(grown.xmin, plain.xmin) << factor;
    EXPECT_EQ(grown.ymin, plain.ymin) << factor;
    EXPECT_EQ(grown.xmax, plain.xmax + extra) << factor;
    EXPECT_EQ(grown.ymax, plain.ymax + extra) << factor;
  }
}

// An object on no list (a button's hit-test state, asked on every pointer
// check) measures its bounds without a surface made for it, growing by
// what a fresh context's factor of 2 gives: one twip.
TEST_F(SObjectTest, BoundsOffTheListMakeNoSurface) {
  CharacterDefinition shape = strokedShape(1);
  const MATRIX identity = floatMatrix(1, 0, 0, 1);
  auto bounds = [&](int32_t playerVersion) {
    host.playerVersion = playerVersion;
    SObject* object = node(9);
    object->setCharacter(&shape);
    SRECT out;
    object->getBoundsWithMatrix(identity, &out);
    EXPECT_EQ(object->targetSurfaceIfAny(), nullptr) << playerVersion;
    return out;
  };
  const SRECT plain = bounds(8), grown = bounds(9);
  EXPECT_EQ(grown.xmin, plain.xmin);
  EXPECT_EQ(grown.xmax, plain.xmax + 1);
  EXPECT_EQ(grown.ymax, plain.ymax + 1);
}

// Nodes that report their finalisation.
struct TrackedNode : SObject {
  explicit TrackedNode(bool* dead) : dead(dead) {}
  ~TrackedNode() override { *dead = true; }
  bool* dead;
};

class SObjectMarkingTest : public SObjectTest {
 protected:
  // The test starts and finishes the marking itself: no stress.
  SObjectMarkingTest() {
    mode = gc::kGCModeIncremental;
    config.gcStressInterval = 0;
  }
  std::deque<bool> dead;  // outlives the collector, whose teardown finalizes the nodes
};

TEST_F(SObjectMarkingTest, TreeChangedWhileMarkingKeepsWhatItPointsTo) {
  gc::GCScope scope(gc);
  void* roots[1] = {};
  gc::GCRoot root(gc, roots, sizeof roots);
  auto tracked = [&] {
    dead.push_back(false);
    return new (gc) TrackedNode(&dead.back());
  };
  SObject* top = tracked();
  roots[0] = top;
  SObject::setMask(top, tracked());  // top has its own record before the marking starts
  // Made before the marking starts and held only where it does not look
  // (system memory), so each is reached in time only through a barrier.
  std::vector<SObject*> loose;
  for (int i = 0; i < 81; ++i) loose.push_back(tracked());
  gc->startCollection();
  gc->drainWorkStack();
  ASSERT_TRUE(gc::GC::isMarked(top));
  ASSERT_FALSE(gc::GC::isMarked(loose[0]));
  // Tree links, a fresh properties record and the mask partners in it.
  for (int i = 0; i < 40; ++i) {
    SObject* child = loose[2 * i];
    child->setParent(top);
    child->setNextSibling(top->firstChild());
    top->setFirstChild(child);
    ASSERT_TRUE(SObject::setMask(child, loose[2 * i + 1]));
  }
  SObject* topMask = loose[80];
  SObject::setMask(top, topMask);  // into the marked record: top itself is not stored into
  loose.clear();
  gc::test::clobberStack();
  gc->finishIncrementalMark(false);
  for (size_t i = 0; i < dead.size(); ++i) ASSERT_FALSE(dead[i]) << "node " << i;
  int children = 0;
  for (SObject* child = top->firstChild(); child; child = child->nextSibling()) {
    ASSERT_EQ(child->props().maskPartner->props().maskPartner, child);
    ++children;
  }
  EXPECT_EQ(children, 40);
  EXPECT_EQ(top->props().maskPartner, topMask);
  roots[0] = nullptr;
}

}  // namespace
}  // namespace player::test
