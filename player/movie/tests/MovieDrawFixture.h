// Drawing a movie's characters through the movie's own builders, as the
// drawing tests and the definitions fuzzer do: a raster player that keeps
// its gradient ramps, a glyph renderer that records what it is given, the
// display host over them, and a fixture that reads a movie's definitions,
// places its characters as display objects and draws them into a canvas.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gc/tests/GCFixture.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/CombinedDisplayHost.h"
#include "player/display/SObject.h"
#include "player/display/tests/DrawNodes.h"
#include "player/movie/MovieDrawHost.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"
#include "render/raster/RasterContext.h"

namespace player::test {

using render::RColor;
using render::REdge;

constexpr int32_t kSize = 32, kFactor = 4;

class EdgePlayer final : public render::RasterPlayer {
 public:
  bool isVersion8OrLater() const override { return true; }
  int32_t effectiveMovieVersion() const override { return 10; }
  void requestQuit() override {}
  gc::FixedAlloc* edgeAllocator() override { return alloc; }
  const render::GradientRamp* getGradientRamp(const render::GradientFillCache& record) override {
    render::GradientRamp& ramp = ramps.emplace_back();
    render::buildGradientRamp(&ramp, record.stops, record.spreadAndInterpolation & 3);
    return &ramp;
  }
  gc::FixedAlloc* alloc = nullptr;
  std::deque<render::GradientRamp> ramps;
};

// A glyph renderer that records the glyph codes it is given and draws nothing.
class FakeMarigel final : public marigel::Marigel {
 public:
  struct Renderer final : marigel::SMarigelRenderer {
    explicit Renderer(FakeMarigel* o) : owner(o) {}
    double scale() const override { return owner->scale; }
    void beginText(bool, int32_t*) override { ++owner->begun; }
    void addGlyph(const CharacterDefinition* font, uint16_t code, int32_t glyph, RColor* colour,
                  int32_t height, SPOINT at) override {
      owner->codes.push_back(code);
      owner->added.push_back({font->id, code, glyph, colour->pixel, height, at});
    }
    void finish() override { ++owner->finished; }
    FakeMarigel* owner;
  };
  int32_t antiAliasMode(SObject*) override { return mode; }
  std::unique_ptr<marigel::SMarigelRenderer> createRenderer(SObject*, const MATRIX&,
                                                            const DrawState&) override {
    return std::make_unique<Renderer>(this);
  }
  int32_t mode = 0;
  double scale = 1;
  std::vector<uint16_t> codes;
  // Every glyph as the text builder hands it over.
  struct Glyph {
    uint16_t font, code;
    int32_t glyph;
    RasterColor pixel;
    int32_t height;
    SPOINT at;
  };
  std::vector<Glyph> added;
  int32_t begun = 0, finished = 0;
};

class MovieHost final : public CombinedDisplayHost {
 public:
  render::RasterPlayer* rasterPlayer() override { return &edges; }
  DrawHost* drawHost() override { return &draw; }
  int32_t timelineMovieVersion(ScriptThread*) override { return version; }
  DisplayList* displayListOf(SubDisp*) override { return reinterpret_cast<DisplayList*>(&standIn); }
  bool isRootTarget(DisplayList*, SubDisp*) override { return true; }
  render::RasterContext* listRasterContext(DisplayList*) override { return &context; }
  void freeColorChain(DisplayList*, RColor* colors) override {
    while (colors) delete std::exchange(colors, colors->next);
  }

  EdgePlayer edges;
  render::RasterContext context{&edges};
  FakeSeams fakes;
  FakeMarigel glyphs;
  MovieDrawHost draw{&fakes.player, &glyphs};
  int standIn = 0;
  int32_t version = 10;
};

class MovieDrawFixture : public gc::test::GCTest {
 protected:
  MovieDrawFixture() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    gc->setOwner(&host);
    host.makeDefaultProps(gc);
    host.edges.alloc = &heap->fixedAllocs.allocs[gc::fixedSizeClass(sizeof(REdge))];
  }
  void TearDown() override {
    for (SObject* object : nodes) object->freeRenderData();
    host.dropDefaultProps();
    GCTest::TearDown();
  }

  // Reads the movie's definitions into a fresh movie object; as the player
  // does, a movie whose load failed or whose header is not whole is not read.
  ScriptPlayer& load(std::vector<uint8_t> movieBytes) {
    bytes = std::move(movieBytes);
    movie.emplace(host.fakes.seams());
    host.fakes.player.root = &*movie;
    movie->pushData(bytes.data(), int32_t(bytes.size()));
    if (!loaded()) return *movie;
    movie->setPosition(movie->firstTagPosition);
    movie->dispatchToFrame(0);
    return *movie;
  }
  bool loaded() const { return movie->loadState == kLoadOk && movie->headerParsed; }

  SObject* place(uint16_t id, SObject* parent = nullptr, int32_t depth = 1) {
    CharacterDefinition* character = movie->findCharacter(id);
    EXPECT_TRUE(character) << id;
    return node(character, parent, depth);
  }
  // A sprite of the test's own, for grouping placed shapes.
  SObject* group(SObject* parent = nullptr, int32_t depth = 1) {
    CharacterDefinition* sprite = sprites.emplace_back(CharacterDefinition::create());
    sprite->kind = kSpriteCharacter;
    return node(sprite, parent, depth);
  }
  SObject* node(CharacterDefinition* character, SObject* parent, int32_t depth) {
    SObject* object =
        test::appendDrawNode(gc, character, parent, depth, reinterpret_cast<ScriptThread*>(&host.standIn),
                             reinterpret_cast<SubDisp*>(&host.standIn));
    nodes.push_back(object);
    return object;
  }

  void draw(SObject* top, int32_t width = kSize, int32_t height = kSize) {
    canvas.emplace(width, height, render::kFormat32Premultiplied, 4);
    host.context.attach(&*canvas, nullptr, kFactor);
    host.context.resetBatch();
    DrawState root;
    matrixSetFloatScale(float(kFactor) / 20.0f, float(kFactor) / 20.0f, &root.matrix);
    DrawState state;
    concatObjectState(top, root, &state);
    top->drawInto(&host.context, state, nullptr, nullptr, nullptr);
    host.context.paintShapes();
  }
  uint32_t at(int32_t x, int32_t y) {
    return reinterpret_cast<uint32_t*>(canvas->getBits() + y * canvas->getRowBytes())[x];
  }

  MovieHost host;
  std::vector<uint8_t> bytes;
  std::optional<ScriptPlayer> movie;
  std::vector<SObject*> nodes;
  std::optional<render::MemoryCanvas> canvas;
  std::vector<CharacterDefinition*> sprites;

 public:
  ~MovieDrawFixture() override {
    for (CharacterDefinition* c : sprites) CharacterDefinition::destroy(c, nullptr);
  }
};

}  // namespace player::test
