// Drawing display objects: the transparent skip, the collapsed matrix of
// version 8, blend layers (the 24-layer limit, a normal child inside a
// blending layer, the colour transform moved into the layer), clip layers
// off the clip, pixel snapping of bitmaps, the GPU rectangle fill and the
// "[GPU-BLEND]" switches, the direct copy of pixel-exact bitmaps (equal to
// the bitmap fill, snapping, dropped pending paint, the GPU texture), and pixels of solid rectangles, a
// multiply layer and a mask against cairo drawing the same scene.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gc/tests/GCFixture.h"
#include "player/display/EdgeBuilders.h"
#include "player/display/ListTargetHost.h"
#include "player/display/SObject.h"
#include "player/display/tests/CairoReference.h"
#include "player/display/tests/DrawNodes.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/bitmap/SBitmapCore.h"
#include "render/raster/RasterContext.h"

namespace player::test {
namespace {

using render::RColor;
using render::REdge;

// What a test shape builder saw of its state.
struct Built {
  // Copied out while the shape builds, because the layers belong to a DrawState that changes as
  // the walk goes on.
  int32_t layerCount;
  std::vector<uint8_t> modes;
  int32_t colorTransformFlags;
  int32_t layerTransformFlags;  // of the layers' records together, -1 without one
};

// SRECT lists xmin, xmax, ymin, ymax, and 20 twips make a pixel, so {0, 160, 0, 160} covers pixels
// 0 to 8 on both axes.
struct Shape {
  SRECT twips;
  SRGB colour;
};

// The rectangle is in whole device pixels, not in twips or sub-pixels.
struct GpuCall {
  SRECT pixels;
  uint32_t color;
};

// Stands in for the GPU by writing most calls to events as short strings, so a test can compare
// the whole order of operations. Fills also go to calls, and texture draws go to textures alone.
class FakeGpu final : public IGPUCompositing {
 public:
  // The colour must arrive with the colour transform already applied, so the state passed along
  // has to carry an identity one; otherwise a real GPU would apply it twice.
  bool fillRect(const SRECT& pixels, uint32_t color, const DrawState& state) override {
    events.push_back("fill");
    calls.push_back({pixels, color});
    EXPECT_EQ(state.colorTransform.flags, 0);
    return true;
  }
  // The request is logged before the failure check, so a refused canvas still appears in events. A
  // new canvas replaces the one in own, which makes pointers to the previous one invalid.
  render::Canvas* createCanvas(int32_t width, int32_t height, int32_t format, uint32_t flags) override {
    events.push_back("create " + std::to_string(format) + " " + std::to_string(flags));
    if (!canvases) return nullptr;
    own.emplace(width, height, render::kFormat32Premultiplied, 4);
    return &*own;
  }
  void setRenderTarget(render::Canvas* canvas, const SRECT&) override {
    events.push_back(canvas == &*own ? "target own" : "target other");
  }
  void blendTexture(render::Canvas* source, render::Canvas*, const DrawState& state) override {
    events.push_back(std::string(source == &*own ? "blend own" : "blend other") + " layers " +
                     std::to_string(state.layers.count));
  }
  // Deletion is only logged. The pixels stay in own until the next createCanvas or the end of the
  // fixture.
  void deleteCanvas(render::Canvas* canvas) override {
    events.push_back(canvas == &*own ? "delete own" : "delete");
  }
  bool drawTexture(render::Canvas* texture, const SRECT& pixels, const DrawState&) override {
    textures.push_back({texture, pixels});
    return true;
  }
  const DrawState* blendTarget() const override { return target; }
  // Keeps the pointer, not a copy, and logs the layer count as it is at this moment. A null state
  // means that no blend is active.
  void setBlendTarget(const DrawState* state) override {
    events.push_back(state ? "blend target " + std::to_string(state->layers.count) : "blend target none");
    target = state;
  }

  std::vector<GpuCall> calls;
  std::vector<std::pair<render::Canvas*, SRECT>> textures;
  std::vector<std::string> events;
  const DrawState* target = nullptr;
  bool canvases = true;
  std::optional<render::MemoryCanvas> own;
};

// Plays both the display host and the drawing host. Questions about movies, surfaces and lists get
// fixed answers that a test changes through the public fields before it draws.
class DrawTestHost final : public CombinedDisplayHost, public DrawHost {
 public:
  render::RasterPlayer* rasterPlayer() override { return &edges; }
  DrawHost* drawHost() override { return this; }
  int32_t timelineMovieVersion(ScriptThread*) override { return version; }
  // The returned pointer serves as an identity only. The list calls below ignore it and answer
  // from this host, so nothing here may read a DisplayList through it.
  DisplayList* displayListOf(SubDisp*) override { return reinterpret_cast<DisplayList*>(&standIn); }
  bool isRootTarget(DisplayList*, SubDisp*) override { return true; }
  render::RasterContext* listRasterContext(DisplayList*) override { return &context; }
  // std::exchange moves on to the next colour before the current one is deleted, so no freed node
  // is read.
  void freeColorChain(DisplayList*, RColor* colors) override {
    while (colors) delete std::exchange(colors, colors->next);
  }

  bool quitRequested() override { return quit; }
  void logDiagnostic(const char* line) override { log.push_back(line); }
  // With gpuOn false the null result sends drawing down the software path, which is the default
  // for these tests. The canvas argument plays no part.
  IGPUCompositing* gpuCompositing(render::Canvas*) override { return gpuOn ? &gpu : nullptr; }
  // Records the state first and adds edges second, so an object with no entry in shapes still
  // leaves a record. Tests rely on this when they care about the layers and not about pixels.
  void buildShapeEdges(SObject* object, const DrawState& state, Scale9Layout*, bool, bool) override {
    // Starts at -1 so that a missing record differs from a record with no flags. The max with 0 is
    // needed before the OR: -1 has all its bits set, and -1 | 4 would remain -1.
    int32_t recordFlags = -1;
    for (int32_t i = 0; i < state.layers.count; ++i) {
      if (const render::LayerTransform* t = state.layers.transforms[i])
        recordFlags = std::max(recordFlags, 0) | t->transform.flags;
    }
    // A later build overwrites the earlier record, so a test that wants to detect a second build
    // clears the map in between.
    built[object] = {state.layers.count,
                     std::vector<uint8_t>(state.layers.modes, state.layers.modes + state.layers.count),
                     state.colorTransform.flags, recordFlags};
    // Set after the record is made, so the quitting object itself counts as built while the
    // objects after it do not.
    if (object == quitter) quit = true;
    auto shape = shapes.find(object);
    if (shape == shapes.end()) return;
    int32_t order = 0;
    RColor* colour;
    // An object with a clip depth contributes its outline as a clip and no paint, so the colour
    // given to shape() is ignored for it.
    if (object->props().clipDepth) {
      colour = new RColor(object->rasterContext());
      colour->setType(render::kFillClip);
      // The clip colour goes to the front of the object's colour list. setEdges replaces both
      // lists together, so the current edges are passed back unchanged.
      colour->next = object->colors();
      object->setEdges(object->edges(), colour);
    } else {
      colour = object->addSolidColor(shape->second.colour, &state, &order);
    }
    // addRectEdges works on this local head, and the object does not see the new edges until
    // setEdges stores the head again along with the colours.
    REdge* list = object->edges();
    addRectEdges(shape->second.twips, state.matrix, colour, {}, &list, nullptr, edges.edges);
    object->setEdges(list, object->colors());
  }
  // Any bitmap object gets the same source, so a test sets host.bitmap before it draws or builds
  // and may change it between objects.
  bool bitmapObjectSource(SObject*, BitmapDrawSource* out) override {
    *out = bitmap;
    return true;
  }
  bool videoFrameSource(SObject*, BitmapDrawSource* out) override {
    *out = bitmap;
    return true;
  }
  // Declared before context, which takes its address: members are constructed in this order and
  // destroyed in reverse.
  ListRasterPlayer edges;
  render::RasterContext context{&edges};
  int32_t version = 10;
  // Only the address matters. It serves as the display list here and as the target surface of the
  // nodes the fixture makes.
  int standIn = 0;
  bool quit = false;
  SObject* quitter = nullptr;  // building it sets the quit flag
  bool gpuOn = false;
  FakeGpu gpu;
  std::vector<std::string> log;
  std::map<SObject*, Shape> shapes;
  std::map<SObject*, Built> built;
  BitmapDrawSource bitmap;
};

// Nodes need a non-null timeline pointer, and the address of this object is cast to one.
// timelineMovieVersion ignores it and answers from host.version.
struct DrawTimeline {
  int32_t unused;
};

// Collection stays off: the drawn trees live only in the fixture's vector
// of nodes, which marking does not see.
class DrawTest : public gc::test::GCTest {
 protected:
  void SetUp() override {
    GCTest::SetUp();
    gc->setOwner(&host);
    host.makeDefaultProps(gc);
    // Edges come from the heap's fixed-size allocator for REdge, so this has to be set before any
    // shape is built and after the base class has set up the heap.
    host.edges.edges = &heap->fixedAllocs.allocs[gc::fixedSizeClass(sizeof(REdge))];
  }
  void TearDown() override {
    // Render data goes first, while the heap that the edges came from and the host that frees the
    // colours are both still there.
    for (SObject* object : nodes) object->freeRenderData();
    host.dropDefaultProps();
    GCTest::TearDown();
  }

  // A visible node of a kind, identity matrix, on the clip.
  SObject* node(int32_t kind, SObject* parent = nullptr, int32_t depth = 1) {
    CharacterDefinition* character = CharacterDefinition::create();
    character->kind = kind;
    // Tests reach the definition of the newest node through characters.back(), so bounds have to
    // be set before another node is made.
    characters.push_back(character);
    SObject* object =
        test::appendDrawNode(gc, character, parent, depth, reinterpret_cast<ScriptThread*>(&timeline),
                             reinterpret_cast<SubDisp*>(&host.standIn));
    nodes.push_back(object);
    return object;
  }
  // The rectangle is registered under the object's address and looked up in buildShapeEdges.
  // Without this entry a shape node would build no edges.
  SObject* shape(SObject* parent, SRECT twips, uint32_t argb, int32_t depth = 1) {
    SObject* object = node(kShapeCharacter, parent, depth);
    host.shapes[object] = {twips, SRGB::fromWord(argb)};
    return object;
  }

  // A canvas of pixels with the context attached at the factor; the root
  // state maps twips to sub-pixels.
  void attach(int32_t factor, int32_t size = 32) {
    // Replaces the previous canvas, so the context must be attached again right after it. Tests
    // read 0 where nothing was drawn on the new one.
    canvas.emplace(size, size, render::kFormat32Premultiplied, 4);
    host.context.attach(&*canvas, nullptr, factor);
    // Drops whatever was queued for the canvas of an earlier case, which would otherwise be
    // painted onto this one.
    host.context.resetBatch();
    // One pixel is 20 twips and factor sub-pixels on each axis. At factor 4 the scale is 0.2, so
    // 100 twips become 20 sub-pixels, or 5 pixels.
    matrixSetFloatScale(float(factor) / 20.0f, float(factor) / 20.0f, &root.matrix);
  }
  void draw(SObject* top) {
    // The walk only queues edges and colours in the context; paintShapes turns them into pixels.
    // Tests that look at what was built call drawInto alone.
    top->drawInto(&host.context, root, nullptr, nullptr, nullptr);
    host.context.paintShapes();
  }
  uint32_t at(int32_t x, int32_t y) {
    // The row offset is in bytes and x counts 32-bit words, so the cast has to come between the
    // two steps. There is no range check: x and y must lie on the canvas.
    return reinterpret_cast<uint32_t*>(canvas->getBits() + y * canvas->getRowBytes())[x];
  }

  DrawTestHost host;
  DrawTimeline timeline{0};
  std::vector<SObject*> nodes;
  std::vector<CharacterDefinition*> characters;
  std::optional<render::MemoryCanvas> canvas;
  DrawState root;

 public:
  // Definitions are destroyed here and not in TearDown because display objects point at them. The
  // destructor runs after TearDown, when the heap with those objects has been shut down.
  ~DrawTest() override {
    for (CharacterDefinition* c : characters) CharacterDefinition::destroy(c, nullptr);
  }
};

// The multiplier is a fraction of 256, so 256 keeps the alpha, 128 halves it and 0 removes it; the
// addition is then added.
ColorTransform alphaTransform(int16_t multiplier, int16_t addition) {
  ColorTransform x;
  colorTransformSetIdentity(&x);
  x.pairs[kAlphaChannel] = {multiplier, addition};
  // The flags summarise which pairs differ from identity, so they must be refreshed after a pair
  // is changed by hand. An identity transform has flags 0, which the tests below compare against.
  colorTransformUpdateFlags(&x);
  return x;
}

TEST_F(DrawTest, TransparentObjectStillVisitsItsChildren) {
  attach(1);
  SObject* parent = shape(nullptr, {0, 200, 0, 200}, 0xFFFF0000);
  parent->setColorTransform(alphaTransform(0, 0));
  SObject* child = shape(parent, {0, 100, 0, 100}, 0xFF00FF00);
  DrawState state;
  // Puts the parent's zero alpha into the state handed to drawInto. The other tests can pass root
  // directly because their top object has an identity transform.
  concatObjectState(parent, root, &state);
  parent->drawInto(&host.context, state, nullptr, nullptr, nullptr);
  EXPECT_TRUE(parent->hasFlag(kDrawn));
  EXPECT_EQ(parent->edges(), nullptr) << "a transparent object builds nothing";
  EXPECT_TRUE(child->hasFlag(kDrawn)) << "its child is still visited";
}

TEST_F(DrawTest, CollapsedMatrixBuildsNothingFromVersion8) {
  struct Case {
    int32_t version;
    MATRIX m;
    bool builds;
  };
  // The entries are a, b, c, d, tx, ty in 16.16 form, where 0x10000 is 1.0. The first case has a =
  // 0, which squeezes the width to nothing, and the second has d = 0, which does so to the height.
  const Case cases[] = {
      {8, {0, 0, 0, 0x10000, 0, 0, kFixedForm}, false},
      {8, {0x10000, 0, 0, 0, 0, 0, kFixedForm}, false},
      {7, {0, 0, 0, 0x10000, 0, 0, kFixedForm}, true},
      {8, {0x10000, 0, 0, 0x10000, 0, 0, kFixedForm}, true},
  };
  attach(1);
  for (const Case& c : cases) {
    host.version = c.version;
    SObject* object = shape(nullptr, {0, 200, 0, 200}, 0xFFFF0000);
    DrawState state;
    state.matrix = c.m;
    object->buildEdges(state, nullptr, false, false);
    // A fresh object is made for each case, so the records of earlier cases cannot be mistaken for
    // this one.
    EXPECT_EQ(host.built.count(object) == 1, c.builds) << c.version;
  }
}

TEST_F(DrawTest, HitOnlyEdgesAreRebuiltOnceForDrawing) {
  attach(1);
  SObject* object = shape(nullptr, {0, 200, 0, 200}, 0xFFFF0000);
  // The third argument asks for edges for hit testing. Such edges are marked with a flag so that a
  // later draw knows it cannot use them.
  object->buildEdges(root, nullptr, true, false);
  EXPECT_TRUE(object->hasFlag(kHitTestEdgesOnly));
  // The list head is kept to prove reuse: a rebuild would show up as a different pointer.
  REdge* hitEdges = object->edges();
  object->buildEdges(root, nullptr, true, false);
  EXPECT_EQ(object->edges(), hitEdges) << "hit testing reuses its edges";
  host.built.clear();
  object->buildEdges(root, nullptr, false, false);
  EXPECT_EQ(host.built.count(object), 1u);
  EXPECT_FALSE(object->hasFlag(kHitTestEdgesOnly));
  host.built.clear();
  object->buildEdges(root, nullptr, false, false);
  EXPECT_EQ(host.built.count(object), 0u) << "drawn edges are reused";
}

// Nested sprites of one blend mode around a shape: the layers the shape is built under.
TEST_F(DrawTest, BlendLayers) {
  struct Case {
    const char* name;
    std::vector<uint8_t> sprites;  // outermost first
    uint8_t shapeMode;
    int32_t layers;
    uint8_t topMode;
  };
  // Mode 1 is normal, 3 multiply and 4 screen. In the last two cases 23 sprites and the shape make
  // 24 layers, while 24 sprites already use them all, so the shape is built under 24 and not 25.
  const Case cases[] = {
      {"normal outside any layer opens none", {}, 1, 0, 0},
      {"normal inside multiply gets its own layer", {3}, 1, 2, 1},
      {"screen opens one", {}, 4, 1, 4},
      {"24 layers are opened", std::vector<uint8_t>(23, 3), 3, 24, 3},
      {"the 25th is not", std::vector<uint8_t>(24, 3), 3, 24, 3},
  };
  attach(1);
  for (const Case& c : cases) {
    // The top sprite has no blend mode set and opens no layer, so the expected counts cover just
    // the sprites of the case and the shape.
    SObject* top = node(kSpriteCharacter);
    SObject* parent = top;
    for (uint8_t mode : c.sprites) {
      parent = node(kSpriteCharacter, parent);
      parent->setBlendMode(mode);
    }
    SObject* leaf = shape(parent, {0, 100, 0, 100}, 0xFF0000FF);
    leaf->setBlendMode(c.shapeMode);
    top->drawInto(&host.context, root, nullptr, nullptr, nullptr);
    ASSERT_EQ(host.built.count(leaf), 1u) << c.name;
    const Built& b = host.built[leaf];
    EXPECT_EQ(b.layerCount, c.layers) << c.name;
    // With no layers the vector of modes is empty, and back() on it would be undefined.
    if (c.layers) {
      EXPECT_EQ(b.modes.back(), c.topMode) << c.name;
    }
    // Nothing was painted, so the queued shapes and layers are thrown away before the next case.
    host.context.resetBatch();
  }
}

TEST_F(DrawTest, BlendingSpriteTakesItsColourTransformIntoTheLayer) {
  attach(1);
  SObject* top = node(kSpriteCharacter);
  SObject* sprite = node(kSpriteCharacter, top);
  // A blending object with children is drawn as a group: its alpha moves to the layer, and the
  // state its children receive starts without it.
  sprite->setBlendMode(3);
  sprite->setColorTransform(alphaTransform(128, 0));
  SObject* leaf = shape(sprite, {0, 100, 0, 100}, 0xFF0000FF);
  SObject* plain = shape(top, {0, 100, 0, 100}, 0xFF0000FF);
  plain->setBlendMode(3);
  plain->setColorTransform(alphaTransform(128, 0));
  top->drawInto(&host.context, root, nullptr, nullptr, nullptr);
  EXPECT_EQ(host.built[leaf].colorTransformFlags, 0) << "the children draw without the alpha";
  // -1 would mean that no layer had a transform record, and 0 on the next line would mean a record
  // that changes nothing. Both have to be ruled out.
  EXPECT_NE(host.built[leaf].layerTransformFlags, -1);
  EXPECT_NE(host.built[leaf].layerTransformFlags, 0) << "the layer carries it";
  EXPECT_NE(host.built[plain].colorTransformFlags, 0) << "an object without children keeps its own";
}

TEST_F(DrawTest, ClipLayerOffTheClipSkipsItsSiblingsUnbuilt) {
  attach(1);
  SObject* top = node(kSpriteCharacter);
  SObject* clip = shape(top, {0, 100, 0, 100}, 0xFF000000, 1);
  // A clip depth of 3 on an object at depth 1 governs the siblings at depths 2 and 3, and the one
  // at depth 4 is free again.
  clip->setClipDepth(3);
  // The canvas is 32 pixels wide at factor 1, so bounds from 500 to 600 lie wholly outside it. The
  // siblings under the clip can then show nothing and need not be built.
  clip->setDeviceBounds({500, 600, 500, 600});
  SObject* under1 = shape(top, {0, 100, 0, 100}, 0xFFFF0000, 2);
  SObject* under2 = shape(top, {0, 100, 0, 100}, 0xFFFF0000, 3);
  SObject* above = shape(top, {0, 100, 0, 100}, 0xFFFF0000, 4);
  top->drawInto(&host.context, root, nullptr, nullptr, nullptr);
  EXPECT_EQ(host.built.count(clip), 0u);
  EXPECT_EQ(host.built.count(under1), 0u);
  EXPECT_EQ(host.built.count(under2), 0u);
  EXPECT_EQ(host.built.count(above), 1u) << "the walk goes on after the clip depth";
}

TEST_F(DrawTest, ClipLayerClipsItsSiblings) {
  attach(1);
  SObject* top = node(kSpriteCharacter);
  SObject* clip = shape(top, {0, 160, 0, 160}, 0xFF000000, 1);
  // The clip covers pixels 0 to 8 and governs depth 2 alone. The blue shape at depth 3 fills the
  // lower half of the canvas unclipped, which the probe at (20, 20) confirms.
  clip->setClipDepth(2);
  shape(top, {0, 640, 0, 640}, 0xFFFF0000, 2);
  shape(top, {0, 640, 320, 640}, 0xFF0000FF, 3);
  draw(top);
  EXPECT_EQ(at(4, 4), 0xFFFF0000u) << "inside the clip";
  EXPECT_EQ(at(20, 4), 0u) << "outside the clip";
  EXPECT_EQ(at(20, 20), 0xFF0000FFu) << "past the clip depth";
}

TEST_F(DrawTest, NestedClipLayerIsClippedByTheOuterOne) {
  attach(1);
  SObject* top = node(kSpriteCharacter);
  SObject* outer = shape(top, {0, 320, 0, 640}, 0xFF000000, 1);  // x 0..16
  outer->setClipDepth(4);
  SObject* inner = shape(top, {160, 480, 0, 640}, 0xFF000000, 2);  // x 8..24
  // Depth 3 lies under both clips and may show only at x 8 to 16, where they overlap. Depth 4 has
  // left the inner clip but not the outer one, so it shows at x 0 to 16.
  inner->setClipDepth(3);
  shape(top, {0, 640, 0, 320}, 0xFFFF0000, 3);    // under both, top half
  shape(top, {0, 640, 320, 640}, 0xFF0000FF, 4);  // under the outer one, bottom half
  draw(top);
  struct Probe {
    int32_t x, y;
    uint32_t pixel;
  };
  // The point (20, 4) is inside the inner clip but outside the outer one. Red there would mean
  // that the inner clip replaced the outer clip and did not narrow it.
  const Probe probes[] = {
      {4, 4, 0},
      {12, 4, 0xFFFF0000u},
      {20, 4, 0},  // both clips
      {4, 20, 0xFF0000FFu},
      {12, 20, 0xFF0000FFu},
      {20, 20, 0},
  };
  for (const Probe& p : probes) EXPECT_EQ(at(p.x, p.y), p.pixel) << p.x << "," << p.y;
}

TEST_F(DrawTest, BitmapSnapsToWholePixels) {
  struct Case {
    uint8_t snapping;
    int32_t factor;
    float scale;  // of the object
    int32_t tx;
    int32_t left;  // sub-pixel x of the left edge
  };
  // At factor 4, 43 sub-pixels are 10.75 pixels. Snapping moves the edge to the nearest whole
  // pixel, 11, which is 44 sub-pixels. At factor 1 every sub-pixel is a pixel, so 43 stays.
  const Case cases[] = {
      {2, 4, 1.0f, 43, 44}, {2, 4, 1.5f, 43, 43},  // auto: only pixel-aligned objects
      {1, 4, 1.5f, 43, 44}, {0, 4, 1.0f, 43, 43},  // always, never
      {2, 1, 1.0f, 43, 43},
  };
  render::SBitmapCore core;
  ASSERT_TRUE(core.allocateBits(render::kBitmap32Bit, 4, 4, nullptr, false, true));
  for (const Case& c : cases) {
    attach(c.factor);
    host.bitmap = {&core, c.snapping, false, 0};
    SObject* object = node(kBitmapObjectCharacter);
    // 80 twips are 4 pixels, the size of the bitmap, so the object's scale alone decides whether
    // bitmap and device pixels line up.
    characters.back()->bounds = {0, 80, 0, 80};
    DrawState state;
    matrixSetFloatScale(float(c.factor) / 20.0f * c.scale, float(c.factor) / 20.0f * c.scale, &state.matrix);
    state.matrix.tx = c.tx;
    object->buildEdges(state, nullptr, false, false);
    ASSERT_NE(object->edges(), nullptr);
    int32_t left = INT32_MAX;
    // The sides are vertical, so the smallest x1 in the list is the left edge of the rectangle.
    for (REdge* e = object->edges(); e; e = e->next) left = std::min<int32_t>(left, e->x1);
    EXPECT_EQ(left, c.left) << int(c.snapping) << " " << c.factor << " " << c.scale;
    ASSERT_NE(object->colors(), nullptr);
    EXPECT_EQ(object->colors()->fillType, render::kFillBitmap);
  }
}

TEST_F(DrawTest, GpuFillsOnlyAlignedSolidRectangles) {
  struct Case {
    SRECT twips;
    bool filled;
  };
  // A rectangle can go to the GPU if its sides fall on multiples of the factor. The last case
  // becomes 8 to 40 by 4 to 24 sub-pixels, all multiples of 4.
  const Case cases[] = {
      {{0, 100, 0, 100}, true},   // 0..20 sub-pixels at factor 4
      {{0, 105, 0, 100}, false},  // 21: not a multiple of 4
      {{40, 200, 20, 120}, true},
  };
  for (const Case& c : cases) {
    attach(4);
    host.gpuOn = true;
    host.gpu.calls.clear();
    SObject* top = node(kSpriteCharacter);
    SObject* object = shape(top, c.twips, 0xFF102030);
    object->setColorTransform(alphaTransform(256, 0));
    SObject* child = shape(object, {0, 100, 0, 100}, 0xFF102030);
    ColorTransform tint;
    colorTransformSetIdentity(&tint);
    // Halves red alone, so the tint shows up in the fill colour without making the rectangle
    // translucent.
    tint.pairs[kRedChannel] = {128, 0};
    colorTransformUpdateFlags(&tint);
    object->setColorTransform(tint);
    top->drawInto(&host.context, root, nullptr, nullptr, nullptr);
    // The child is an aligned rectangle in every case.
    EXPECT_EQ(host.gpu.calls.size(), c.filled ? 2u : 1u) << c.twips.xmax;
    if (c.filled) {
      // An object is drawn before its children, so the first call belongs to the parent and the
      // second to the child.
      const GpuCall& call = host.gpu.calls.front();
      EXPECT_EQ(call.pixels.xmin, c.twips.xmin / 20);
      EXPECT_EQ(call.pixels.xmax, c.twips.xmax / 20);
      // Red 0x10 times 128/256 gives 0x08. The alpha stays 0xFF, so premultiplying changes nothing
      // further.
      EXPECT_EQ(call.color, 0xFF082030u) << "premultiplied through the transform";
    }
    // The fill receives an identity transform, but that must not strip the tint from the state the
    // child is built with.
    EXPECT_NE(host.built[child].colorTransformFlags, 0) << "the child keeps its parent's transform";
    host.gpuOn = false;
  }
}

TEST_F(DrawTest, GpuBlendSwitchesAreLoggedInOrder) {
  attach(1);
  host.gpuOn = true;
  SObject* top = node(kSpriteCharacter);
  SObject* multiply = shape(top, {0, 100, 0, 100}, 0xFF102030, 1);
  // With no composition flags set on the node, the blend is done in software, and GPU drawing has
  // to be switched off around it. The normal shape that follows causes no switch, so the log goes
  // straight from the blend pair to the surface pair.
  multiply->setBlendMode(3);
  SObject* normal = shape(top, {0, 100, 0, 100}, 0xFF102030, 2);
  (void)normal;
  SObject* cached = shape(top, {0, 100, 0, 100}, 0xFF102030, 3);
  // Pixels cached with cacheAsBitmap make the surface active in the render state.
  SurfaceState cachedState;
  cachedState.flags = SURFACE_CACHE_AS_BITMAP;
  cached->setSurface(new coreplayer::Surface(&host, nullptr, &cachedState));
  top->drawInto(&host.context, root, nullptr, nullptr, nullptr);
  // Takes the surface off the object inside the test, while cachedState, whose address it was
  // given, still exists.
  cached->setSurface(nullptr);
  char address[32];
  // The text produced by %p depends on the platform, so the expected string is made with the same
  // format. The cast to the interface comes first because that is the pointer the drawing code
  // holds.
  std::snprintf(address, sizeof address, "%p", static_cast<void*>(static_cast<IGPUCompositing*>(&host.gpu)));
  const std::string a = address;
  const std::vector<std::string> expected = {
      "[GPU-BLEND]Blend disable 3D rendering on " + a + "\n",
      "[GPU-BLEND]Blend re-enable 3D rendering on " + a + "\n",
      "[GPU-BLEND]Surface disable 3D rendering on " + a + "\n",
      "[GPU-BLEND]Surface re-enable 3D rendering on " + a + "\n",
  };
  EXPECT_EQ(host.log, expected);
  EXPECT_EQ(host.gpu.target, nullptr) << "the blend target is restored";
}

TEST_F(DrawTest, RectangleEdges) {
  struct Case {
    const char* name;
    SRECT rect;
    RectEdgeOptions options;
    size_t edges;
    uint8_t rule;
  };
  // The first option keeps horizontal sides, which are dropped by default as they cross no scan
  // line. A rectangle of zero height therefore gives 0 edges by default and 4 with the option.
  // Rule 2 is the default, and rule 1 is even-odd.
  const Case cases[] = {
      {"two vertical sides", {0, 100, 0, 50}, {}, 2, 2},
      {"zero height adds nothing", {0, 100, 50, 50}, {}, 0, 0},
      {"kept horizontal sides", {0, 100, 0, 50}, {true, false}, 4, 2},
      {"zero height kept", {0, 100, 50, 50}, {true, false}, 4, 2},
      {"version 9 order, even-odd", {0, 100, 0, 50}, {true, true}, 4, 1},
  };
  MATRIX identity;
  matrixSetIdentity(&identity, nullptr);
  for (const Case& c : cases) {
    REdge* list = nullptr;
    // With the identity matrix the edges keep the coordinates of the rectangle, so they can be
    // compared with c.rect directly.
    addRectEdges(c.rect, identity, nullptr, c.options, &list, nullptr, host.edges.edges);
    size_t count = 0;
    int32_t winding = 0;
    for (REdge* e = list; e;) {
      ++count;
      // Edges are stored from top to bottom whichever way the outline ran; the original sense is
      // kept in direction.
      EXPECT_LE(e->y1, e->y2) << c.name;
      EXPECT_EQ(e->rule, c.rule) << c.name;
      // Picks out the left side. The y test leaves out edges without height, which can also have
      // both ends at xmin.
      if (e->x1 == c.rect.xmin && e->x2 == c.rect.xmin && e->y1 != e->y2) winding += e->direction;
      // This list belongs to no object, so the fixture will not free it. The link is read before
      // the edge goes back to the allocator.
      REdge* next = e->next;
      host.edges.edges->free(e);
      e = next;
    }
    EXPECT_EQ(count, c.edges) << c.name;
    // The outline runs one way round: the left side is walked upwards.
    if (c.rect.ymin != c.rect.ymax && !c.options.version9OrLater) {
      EXPECT_EQ(winding, -1) << c.name;
    }
  }
}

TEST_F(DrawTest, QuitStopsTheWalk) {
  attach(1);
  SObject* top = node(kSpriteCharacter);
  SObject* first = shape(top, {0, 100, 0, 100}, 0xFF0000FF, 1);
  SObject* nested = shape(first, {0, 100, 0, 100}, 0xFF0000FF, 1);
  SObject* next = shape(top, {0, 100, 0, 100}, 0xFF0000FF, 2);
  // The flag rises while first is being built. The walk must notice it before going down to the
  // child and before moving on to the sibling.
  host.quitter = first;
  top->drawInto(&host.context, root, nullptr, nullptr, nullptr);
  EXPECT_EQ(host.built.count(first), 1u);
  EXPECT_EQ(host.built.count(nested), 0u);
  EXPECT_EQ(host.built.count(next), 0u);
}

TEST_F(DrawTest, CopiedStateOwnsFreshLayerRecords) {
  DrawState source;
  // Fills all 24 layers with modes 3 and 4 in turn. Layer 23 gets 3 + 1 = 4, the value checked in
  // the copy.
  for (int32_t i = 0; i < render::kMaxLayers; ++i) source.openLayer(uint8_t(3 + i % 2));
  // A count above the limit must be cut to 24 when copying, or the copy would run past the end of
  // the layer arrays.
  source.layers.count = 30;  // read as 24
  source.spare = 7;
  source.layerTransform(2)->transform = alphaTransform(64, 0);
  source.layerTransform(2)->table = std::make_unique<render::ColorTransformTable>();
  DrawState copy;
  // The source has no record at layer 5, so copying has to remove this one. A leftover would apply
  // a transform that the source does not have.
  copy.layerTransform(5);  // a record the copy owned before
  copy.copyFrom(source);
  EXPECT_EQ(copy.layers.count, render::kMaxLayers);
  EXPECT_EQ(copy.spare, 7);
  EXPECT_EQ(copy.layers.modes[23], 4);
  ASSERT_NE(copy.layers.transforms[2], nullptr);
  // Each state owns its records, so the copy needs one of its own with equal values. A shared
  // record would have two owners.
  EXPECT_NE(copy.layers.transforms[2], source.layers.transforms[2]);
  EXPECT_EQ(copy.layers.transforms[2]->transform.pairs[kAlphaChannel].multiplier, 64);
  EXPECT_EQ(copy.layers.transforms[2]->table, nullptr) << "no buffer is copied";
  EXPECT_EQ(copy.layers.transforms[5], nullptr);
}

// A multiply child on a GPU canvas: the path its composition flags choose.
TEST_F(DrawTest, GpuBlendPaths) {
  struct Case {
    const char* name;
    uint32_t flags;
    bool canvases;
    std::vector<std::string> events;
    int32_t leafLayers;  // the multiply layer and the leaf's own normal one, unless the GPU blends
  };
  // Three routes for one blend. With both flags the sprite's children draw straight to the GPU
  // while a blend target with 1 layer is set. With kComposable alone they draw on a separate
  // canvas that is blended afterwards. If that canvas is refused, the leaf is built under real
  // layers, hence the 2.
  const Case cases[] = {
      {"direct: the GPU blends while the child draws",
       kComposable | kChildrenComposable,
       true,
       {"blend target 1", "blend target none"},
       0},
      {"eligible: drawn on a canvas of its own, then blended",
       kComposable,
       true,
       {"create 7 16384", "target own", "blend target none", "blend own layers 1", "delete own",
        "blend target none"},
       0},
      {"no canvas to be had: drawn into the previous one",
       kComposable,
       false,
       {"create 7 16384", "blend target none", "blend target none"},
       2},
  };
  for (const Case& c : cases) {
    attach(1);
    host.gpuOn = true;
    host.gpu.events.clear();
    host.gpu.canvases = c.canvases;
    // The second route points the context at another canvas for a while. Whatever happens, the
    // context has to end up on this one again.
    render::Canvas* before = host.context.m_canvas;
    SObject* top = node(kSpriteCharacter);
    SObject* sprite = node(kSpriteCharacter, top);
    sprite->setBlendMode(3);
    sprite->setFlags(c.flags);
    // The leaf has no registered shape, so it adds no edges; the host still records the layers it
    // was built under.
    SObject* leaf = node(kShapeCharacter, sprite);
    top->drawInto(&host.context, root, nullptr, nullptr, nullptr);
    EXPECT_EQ(host.gpu.events, c.events) << c.name;
    EXPECT_EQ(host.built[leaf].layerCount, c.leafLayers) << c.name;
    EXPECT_EQ(host.context.m_canvas, before) << c.name;
    // None of these routes may turn GPU drawing off, in contrast to the blend without composition
    // flags tested earlier.
    EXPECT_TRUE(host.log.empty()) << c.name;
    host.gpuOn = false;
  }
}

TEST_F(DrawTest, VideoFrameCoversTheCharacterBounds) {
  attach(2);
  render::SBitmapCore core;
  ASSERT_TRUE(core.allocateBits(render::kBitmap32Bit, 8, 4, nullptr, false, true));
  host.bitmap = {&core, 0, true, 3};
  SObject* object = node(kVideoCharacter);
  // The frame is 8 x 4 pixels and is stretched over 16 x 8, which gives the scale of 2 expected
  // below. The fill matrix is in device pixels: in sub-pixels at factor 2 it would be 4.
  characters.back()->bounds = {0, 320, 0, 160};  // 16 x 8 pixels
  object->buildEdges(root, nullptr, false, false);
  ASSERT_NE(object->colors(), nullptr);
  EXPECT_EQ(object->colors()->next, nullptr);
  ASSERT_EQ(object->colors()->fillType, render::kFillBitmap);
  const render::BitmapFillCache* cache = object->colors()->bitmapCache();
  EXPECT_NEAR(matrixGetA(cache->matrix), 2.0, 1e-4) << "one frame pixel spans two device pixels";
  EXPECT_NEAR(matrixGetD(cache->matrix), 2.0, 1e-4);
  EXPECT_TRUE(cache->flags & render::kBitmapFillNotSmoothed);
  int32_t right = 0;
  for (REdge* e = object->edges(); e; e = e->next) right = std::max<int32_t>(right, e->x1);
  // 320 twips at factor 2 are 32 sub-pixels. Edges are in sub-pixels, unlike the fill matrix
  // above.
  EXPECT_EQ(right, 32) << "the bounds in sub-pixels";
}

// --- pixels against cairo ---

void expectNear(uint32_t got, uint32_t want, int32_t x, int32_t y) {
  // Compares the four 8-bit channels one by one and lets each differ by 2, because the two
  // rasterizers may round differently: 0xFF against 0xFD passes, 0xFF against 0xFC fails.
  for (int shift = 0; shift < 32; shift += 8) {
    const int32_t g = int32_t(got >> shift & 255), w = int32_t(want >> shift & 255);
    EXPECT_LE(std::abs(g - w), 2) << std::hex << got << " vs " << want << std::dec << " at " << x << "," << y;
  }
}

class DrawPixelTest : public DrawTest {
 protected:
  // Relies on the default canvas size of 32 in attach, which matches the reference surfaces.
  void compare(Cairo& reference) {
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 32; ++x) expectNear(at(x, y), reference.at(x, y), x, y);
  }
};

TEST_F(DrawPixelTest, SolidRectanglesWithAlpha) {
  attach(4);
  SObject* top = node(kSpriteCharacter);
  // 20 to 400 twips are pixels 1 to 20. The sides lie on whole pixels, so edge coverage cannot
  // differ between the two renderers and the comparison tests colour and alpha.
  shape(top, {20, 400, 20, 400}, 0xFFFF8000, 1);
  SObject* half = shape(top, {200, 600, 200, 600}, 0xFF0040FF, 2);
  half->setColorTransform(alphaTransform(128, 0));
  draw(top);
  Cairo reference(32);
  reference.rect(1, 1, 20, 20, 0xFFFF8000);
  reference.rect(10, 10, 30, 30, 0xFF0040FF, 128 / 256.0);
  compare(reference);
}

TEST_F(DrawPixelTest, MultiplyLayerAppliesItsAlphaOnce) {
  attach(4);
  SObject* top = node(kSpriteCharacter);
  // A white backdrop leaves a multiplied colour unchanged, so what remains to be checked is the
  // grouping and the alpha.
  shape(top, {0, 640, 0, 640}, 0xFFFFFFFF, 1);
  SObject* sprite = node(kSpriteCharacter, top, 2);
  sprite->setBlendMode(3);
  sprite->setColorTransform(alphaTransform(128, 0));
  // The red and blue shapes overlap from pixel 10 to 20. If the half alpha were applied to each of
  // them, red would show through blue there; applied once to the layer, the overlap is as blue as
  // the rest.
  shape(sprite, {40, 400, 40, 400}, 0xFFFF0000, 1);
  shape(sprite, {200, 600, 200, 600}, 0xFF0000FF, 2);
  draw(top);
  Cairo reference(32);
  reference.rect(0, 0, 32, 32, 0xFFFFFFFF);
  // The group gathers both rectangles at full strength. The multiply and the alpha then take
  // effect once, in the paint of the finished group.
  cairo_push_group(reference.cr);
  reference.rect(2, 2, 20, 20, 0xFFFF0000);
  reference.rect(10, 10, 30, 30, 0xFF0000FF);
  cairo_pop_group_to_source(reference.cr);
  cairo_set_operator(reference.cr, CAIRO_OPERATOR_MULTIPLY);
  cairo_paint_with_alpha(reference.cr, 128 / 256.0);
  compare(reference);
}

TEST_F(DrawPixelTest, MaskShowsItsObjectOnlyWhereItCovers) {
  attach(4);
  SObject* top = node(kSpriteCharacter);
  SObject* masked = shape(top, {0, 480, 0, 480}, 0xFF00C000, 1);
  // The mask covers pixels 8 to 16 by 4 to 20. Its black must not appear although it is above the
  // masked object: it serves as coverage alone.
  SObject* mask = shape(top, {160, 320, 80, 400}, 0xFF000000, 2);
  SObject::setMask(masked, mask);
  draw(top);
  EXPECT_FALSE(mask->colors() == nullptr);
  Cairo reference(32);
  // cairo_rectangle takes a width and a height, so the mask is written as 8, 4, 8, 16.
  cairo_rectangle(reference.cr, 8, 4, 8, 16);
  cairo_clip(reference.cr);
  reference.rect(0, 0, 24, 24, 0xFF00C000);
  compare(reference);
}

}  // namespace
}  // namespace player::test

namespace player::test {
namespace {

// A GPU-backed canvas: memory pixels behind a GPU side that counts what it
// is told and can lose its texture.
class TextureCanvas final : public render::Canvas, public render::CanvasGpu {
 public:
  // Four bytes are reserved for each pixel whatever the format, in agreement with getRowBytes.
  TextureCanvas(int32_t width, int32_t height, int32_t format)
      : m_width(width), m_height(height), m_format(format), m_pixels(size_t(width) * size_t(height) * 4) {}
  int32_t width() const override { return m_width; }
  int32_t height() const override { return m_height; }
  int32_t formatCode() const override { return m_format; }
  uint8_t* getBits() override { return m_pixels.data(); }
  int32_t getRowBytes() const override { return m_width * 4; }
  // A non-null result is what marks this canvas as GPU-backed.
  render::CanvasGpu* gpuInterface() override { return this; }
  void setRenderTarget(int32_t, const SRECT&) override {}
  void retain() override {}
  int32_t lockedXStart() const override { return 0; }
  int32_t lockedXEnd() const override { return m_width; }
  void release() override {}
  void blit(const SRECT&, void*) override {}
  // A test sets lost to imitate a device that dropped the texture, after which the copy has to be
  // made again.
  bool textureLost() const override { return lost; }
  void pixelsChanged() override { ++uploads; }

  bool lost = false;
  int32_t uploads = 0;

 private:
  int32_t m_width, m_height, m_format;
  std::vector<uint8_t> m_pixels;
};

// Script bitmaps whose texture copies (flag 0x400) are GPU-backed.
class TexturePlayer final : public render::RasterPlayer {
 public:
  bool isVersion8OrLater() const override { return true; }
  int32_t effectiveMovieVersion() const override { return 10; }
  void requestQuit() override {}
  gc::FixedAlloc* edgeAllocator() override { return nullptr; }
  bool isBitmapSizeAllowed(int64_t, int64_t) const override { return true; }
  render::Canvas* createBitmapCanvas(int32_t width, int32_t height, int32_t format, uint32_t flags) override {
    // Any other flags get plain memory pixels, so textures counts the texture copies alone and
    // last points to the newest.
    if (flags != render::kTextureCanvasFlags) return new render::MemoryCanvas(width, height, format, 4);
    ++textures;
    last = new TextureCanvas(width, height, format);
    return last;
  }
  int32_t textures = 0;
  TextureCanvas* last = nullptr;
};

// Seeded pixels of a bitmap: valid premultiplied words with alpha, opaque
// words without.
void seedPixels(uint32_t* words, int32_t count, bool alpha, uint32_t seed) {
  for (int32_t i = 0; i < count; ++i) {
    // The unsigned arithmetic wraps by definition, so a seed gives the same pixels on any
    // platform.
    seed = seed * 1103515245u + 12345u;
    // The shift leaves the top three bits zero, so the alpha byte taken from them below lies
    // between 0 and 31.
    const uint32_t w = seed >> 3;
    // The word is made opaque and then scaled by the alpha, so no colour channel exceeds it.
    // Arbitrary words would not be valid premultiplied pixels.
    words[i] =
        alpha ? premultiplyColor(SRGB::fromWord(w | 0xFF000000u), uint8_t(w >> 24)).word() : w | 0xFF000000u;
  }
}

// The state of a bitmap placed at (x, y) pixels, scaled, at the factor.
struct Placed : DrawState {
  Placed(int32_t factor, double x, double y, double scale = 1.0) {
    // The offset is rounded to a whole sub-pixel: x = 10.3 at factor 4 is 41.2 and becomes 41. At
    // factor 1 the position is rounded to a whole pixel.
    matrixSetFromDoubles(&matrix, scale * factor / 20, 0, 0, scale * factor / 20,
                         int32_t(std::lround(x * factor)), int32_t(std::lround(y * factor)));
  }
};

class BitmapDirectTest : public DrawTest {
 protected:
  // A bitmap object of width x height pixels drawn from host.bitmap.
  SObject* bitmapObject(int32_t width, int32_t height) {
    SObject* object = node(kBitmapObjectCharacter);
    // Bounds of 20 twips to a bitmap pixel make scale 1 place one bitmap pixel on one device
    // pixel.
    characters.back()->bounds = {0, width * 20, 0, height * 20};
    return object;
  }
  void fillCanvas(uint32_t word) {
    auto* p = reinterpret_cast<uint32_t*>(canvas->getBits());
    std::fill(p, p + canvas->width() * canvas->height(), word);
  }
  std::vector<uint32_t> pixels() {
    auto* p = reinterpret_cast<uint32_t*>(canvas->getBits());
    return {p, p + canvas->width() * canvas->height()};
  }
  // The same bitmap drawn as its fill through the rasterizer.
  void rasterize(SObject* object, const DrawState& state) {
    // Drawn edges are reused if present, so old ones are dropped to make the object build for this
    // state.
    object->freeRenderData();
    object->buildEdges(state, nullptr, false, false);
    host.context.addShape(object->edges(), object->colors(), nullptr, nullptr);
    host.context.paintShapes();
    // The context was given the object's edges and colours, so it has to let go of them before
    // they are freed on the next line.
    host.context.resetBatch();
    object->freeRenderData();
  }
};

TEST_F(BitmapDirectTest, TheCopyEqualsTheBitmapFillAtWholePixels) {
  render::SBitmapCore opaque, transparent;
  ASSERT_TRUE(opaque.allocateBits(render::kBitmap32Bit, 7, 5, nullptr, false, true));
  ASSERT_TRUE(transparent.allocateBits(render::kBitmap32Bit, 7, 5, nullptr, false, true));
  transparent.hasAlpha = true;
  seedPixels(reinterpret_cast<uint32_t*>(opaque.bits), 35, false, 1);
  seedPixels(reinterpret_cast<uint32_t*>(transparent.bits), 35, true, 2);
  render::BitmapDataCore* own = render::BitmapDataCore::createForBitmapData(&host.edges, 7, 5, true, 0);
  seedPixels(own->pixel(0, 0), 35, true, 3);
  // The canvas is 16 x 16, so three of these places are cut at its borders. At (-6, -4) one pixel
  // of the 7 x 5 bitmap is left, its bottom right corner.
  const struct { int32_t x, y; } places[] = {{0, 0}, {5, 3}, {-2, 7}, {12, 13}, {-6, -4}};
  for (int32_t factor : {1, 4}) {
    for (int32_t kind = 0; kind < 3; ++kind) {
      host.bitmap = kind == 2 ? BitmapDrawSource{&own->bitmap, 2, false, 0, own}
                              : BitmapDrawSource{kind ? &transparent : &opaque, 2, false, 0, nullptr};
      SObject* object = bitmapObject(7, 5);
      for (const auto& at : places) {
        attach(factor, 16);
        // The backdrop is translucent, so differences in how the two ways blend the alpha become
        // visible. The same fill is repeated before the copy so that both start from equal pixels.
        fillCanvas(0x80402010u);
        const Placed state(factor, at.x, at.y);
        rasterize(object, state);
        const std::vector<uint32_t> expected = pixels();
        fillCanvas(0x80402010u);
        // True means that the draw has been dealt with; false leaves the object to the rasterizer
        // as a bitmap fill.
        ASSERT_TRUE(object->drawBitmapDirect(&host.context, state, nullptr));
        EXPECT_EQ(object->edges(), nullptr);
        EXPECT_EQ(pixels(), expected)
            << "factor " << factor << " kind " << kind << " at " << at.x << "," << at.y;
      }
    }
  }
  // A script bitmap made this way is released by hand, after the last draw that uses it through
  // host.bitmap.
  render::BitmapDataCore::release(own, nullptr);
}

TEST_F(BitmapDirectTest, AutoSnappingCopiesOnlyAtScaleOne) {
  render::SBitmapCore core;
  ASSERT_TRUE(core.allocateBits(render::kBitmap32Bit, 4, 4, nullptr, false, true));
  std::fill_n(reinterpret_cast<uint32_t*>(core.bits), 16, 0xFF00FF00u);
  // At factor 4, x = 10.3 lands on sub-pixel 41, which is not a multiple of 4. Snapping brings it
  // to 40, pixel 10. Without snapping just the case at x = 10.0 is copied.
  const struct {
    uint8_t snapping;
    int32_t factor;
    double x, scale;
    bool direct;
  } cases[] = {
      {2, 4, 10.3, 1.0, true}, {2, 4, 10.3, 1.01, false},
      {1, 4, 10.3, 1.0, true}, {0, 4, 10.3, 1.0, false},  // not a whole pixel without snapping
      {0, 4, 10.0, 1.0, true}, {2, 1, 10.0, 1.0, true},
  };
  for (const auto& c : cases) {
    attach(c.factor, 32);
    host.bitmap = {&core, c.snapping, false, 0, nullptr};
    SObject* object = bitmapObject(4, 4);
    EXPECT_EQ(object->drawBitmapDirect(&host.context, Placed(c.factor, c.x, 2, c.scale), nullptr), c.direct)
        << int(c.snapping) << " " << c.factor << " " << c.x << " " << c.scale;
    if (c.direct) {
      // Four pixels starting at 10 end at 13. The pixels on either side must stay empty, so a copy
      // shifted or widened by one is caught.
      EXPECT_EQ(at(9, 3), 0u);
      EXPECT_EQ(at(10, 3), 0xFF00FF00u);
      EXPECT_EQ(at(13, 3), 0xFF00FF00u);
      EXPECT_EQ(at(14, 3), 0u);
    }
  }
}

TEST_F(BitmapDirectTest, OnlyPlainDrawsCopy) {
  render::SBitmapCore core;
  ASSERT_TRUE(core.allocateBits(render::kBitmap32Bit, 4, 4, nullptr, false, true));
  render::SBitmapCore palette;
  ASSERT_TRUE(palette.allocateBits(render::kBitmap8Bit, 4, 4, nullptr, false, true));
  attach(1, 16);
  host.bitmap = {&core, 2, false, 0, nullptr};
  SObject* object = bitmapObject(4, 4);
  Placed state(1, 2, 2);
  // The plain draw succeeds first. The refusals that follow change one thing at a time, so each
  // can be put down to that change.
  EXPECT_TRUE(object->drawBitmapDirect(&host.context, state, nullptr));
  EXPECT_FALSE(object->drawBitmapDirect(&host.context, state, kTopClip));
  EXPECT_FALSE(object->drawBitmapDirect(&host.context, Placed(1, 2, 2, 2.0), nullptr));
  Placed tinted(1, 2, 2);
  tinted.colorTransform = alphaTransform(128, 0);
  EXPECT_FALSE(object->drawBitmapDirect(&host.context, tinted, nullptr));
  Placed layered(1, 2, 2);
  // An open layer is enough to refuse the copy, whatever its mode, since the drawing then has to
  // go into the layer.
  layered.openLayer(0);
  EXPECT_FALSE(object->drawBitmapDirect(&host.context, layered, nullptr));
  // The flag stays on this object, so the checks after this one make new objects.
  object->setFlags(kIsMask);
  EXPECT_FALSE(object->drawBitmapDirect(&host.context, state, nullptr));
  // A palette bitmap is drawn as a fill; off the clip there is nothing to do.
  host.bitmap = {&palette, 2, false, 0, nullptr};
  EXPECT_FALSE(bitmapObject(4, 4)->drawBitmapDirect(&host.context, state, nullptr));
  host.bitmap = {&core, 2, false, 0, nullptr};
  // The canvas is 16 wide, so a bitmap at x = 16 starts just past it. The result is still true:
  // there is nothing left for the rasterizer to do.
  EXPECT_TRUE(bitmapObject(4, 4)->drawBitmapDirect(&host.context, Placed(1, 16, 0), nullptr));
  // A script bitmap without pixels draws nothing.
  render::BitmapDataCore* empty = render::BitmapDataCore::constructEmpty(&host.edges);
  host.bitmap = {nullptr, 2, false, 0, empty};
  EXPECT_TRUE(bitmapObject(4, 4)->drawBitmapDirect(&host.context, state, nullptr));
  delete empty;
}

TEST_F(BitmapDirectTest, AnOpaqueBitmapOverTheWholeClipDropsWhatIsPending) {
  for (bool opaque : {true, false}) {
    render::SBitmapCore core;
    ASSERT_TRUE(core.allocateBits(render::kBitmap32Bit, 10, 10, nullptr, false, true));
    core.hasAlpha = !opaque;
    std::fill_n(reinterpret_cast<uint32_t*>(core.bits), 100, opaque ? 0xFF0000FFu : 0u);
    attach(1, 8);
    SObject* red = shape(nullptr, {0, 160, 0, 160}, 0xFFFF0000);
    // The red rectangle covers all 8 x 8 pixels and waits in the context, to show what the copy
    // does with work queued before it.
    red->drawInto(&host.context, root, nullptr, nullptr, nullptr);  // pending, not painted
    ASSERT_TRUE(host.context.m_hasEdges);
    host.bitmap = {&core, 2, false, 0, nullptr};
    // Ten pixels from -1 reach to 9, so the 8-pixel canvas is covered on all sides.
    ASSERT_TRUE(bitmapObject(10, 10)->drawBitmapDirect(&host.context, Placed(1, -1, -1), nullptr));
    EXPECT_FALSE(host.context.m_hasEdges);
    // Nothing may be left to paint here. If the red rectangle were still queued, it would now land
    // on top of the blue bitmap.
    host.context.paintShapes();
    // Dropped under the opaque bitmap; painted under the transparent one.
    EXPECT_EQ(at(3, 3), opaque ? 0xFF0000FFu : 0xFFFF0000u);
    EXPECT_EQ(host.context.m_canvasContent, 1);
  }
}

TEST_F(BitmapDirectTest, AGpuCanvasDrawsTheTextureCopy) {
  TexturePlayer gpuPlayer;
  // The bitmap is created through gpuPlayer, and its texture copies are requested there too, so
  // gpuPlayer's counters show when one is made.
  render::BitmapDataCore* core = render::BitmapDataCore::createForBitmapData(&gpuPlayer, 6, 3, true, 0);
  seedPixels(core->pixel(0, 0), 18, true, 9);
  attach(4, 32);
  host.gpuOn = true;
  host.bitmap = {&core->bitmap, 2, false, 0, core};
  SObject* object = bitmapObject(6, 3);
  // Any positive scale goes to the GPU, not only pixel-exact ones.
  ASSERT_TRUE(object->drawBitmapDirect(&host.context, Placed(4, 2, 5, 2.0), nullptr));
  ASSERT_EQ(host.gpu.textures.size(), 1u);
  EXPECT_EQ(host.gpu.textures[0].first, gpuPlayer.last);
  const SRECT& r = host.gpu.textures[0].second;
  // The bitmap is 6 x 3 at scale 2, placed at (2, 5): x runs to 2 + 12 = 14 and y to 5 + 6 = 11,
  // in device pixels although the factor is 4.
  EXPECT_EQ(r.xmin, 2);
  EXPECT_EQ(r.xmax, 14);
  EXPECT_EQ(r.ymin, 5);
  EXPECT_EQ(r.ymax, 11);
  EXPECT_EQ(gpuPlayer.last->uploads, 1);
  for (int32_t i = 0; i < 18; ++i)
    EXPECT_EQ(reinterpret_cast<uint32_t*>(gpuPlayer.last->getBits())[i], core->pixel(0, 0)[i]);
  // Kept while valid; rebuilt when lost or when the pixels change.
  ASSERT_TRUE(object->drawBitmapDirect(&host.context, Placed(4, 2, 5), nullptr));
  // Still one texture after two draws: the copy is kept with the bitmap and does not depend on the
  // scale it is drawn at.
  EXPECT_EQ(gpuPlayer.textures, 1);
  gpuPlayer.last->lost = true;
  ASSERT_TRUE(object->drawBitmapDirect(&host.context, Placed(4, 2, 5), nullptr));
  EXPECT_EQ(gpuPlayer.textures, 2);
  // The current texture is not lost this time, so the write to the bitmap alone has to make the
  // copy stale.
  render::bitmapSetPixel32(*core, 0, 0, 0xFFFFFFFF);
  ASSERT_TRUE(object->drawBitmapDirect(&host.context, Placed(4, 2, 5), nullptr));
  EXPECT_EQ(gpuPlayer.textures, 3);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(gpuPlayer.last->getBits()), 0xFFFFFFFFu);
  // A mirrored draw is left to the rasterizer.
  Placed mirrored(4, 20, 5);
  // -0.2 is the usual 4 / 20 with its sign turned, which flips the bitmap from left to right at
  // the same size.
  matrixSetA(&mirrored.matrix, -0.2);
  EXPECT_FALSE(object->drawBitmapDirect(&host.context, mirrored, nullptr));
  // Released while gpuPlayer, which supplied its canvases, is still in scope.
  render::BitmapDataCore::release(core, nullptr);
}

}  // namespace
}  // namespace player::test
