// The fixture of the drawing-command and scale-9 tests: a host whose nodes
// draw into one raster context (the version settable), and nodes of a kind
// appended under a parent, their render data and lists freed at the end.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "gc/tests/GCFixture.h"
#include "player/display/GraphicsCommandList.h"
#include "player/display/ListTargetHost.h"
#include "player/display/SObject.h"
#include "player/display/tests/DrawNodes.h"
#include "render/raster/RasterContext.h"

namespace player::test {

class GraphicsHost final : public CombinedDisplayHost, public DrawHost {
 public:
  render::RasterPlayer* rasterPlayer() override { return &raster; }
  DrawHost* drawHost() override { return this; }
  int32_t timelineMovieVersion(ScriptThread*) override { return version; }
  DisplayList* displayListOf(SubDisp*) override { return reinterpret_cast<DisplayList*>(&standIn); }
  bool isRootTarget(DisplayList*, SubDisp*) override { return true; }
  render::RasterContext* listRasterContext(DisplayList*) override { return &context; }
  void freeColorChain(DisplayList*, render::RColor* colors) override {
    while (colors) delete std::exchange(colors, colors->next);
  }
  ListRasterPlayer raster;
  render::RasterContext context{&raster};
  int32_t version = 10;
  int standIn = 0;
};

class GraphicsNodeTest : public gc::test::GCTest {
 protected:
  GraphicsNodeTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    gc->setOwner(&host);
    host.makeDefaultProps(gc);
    host.raster.edges = &heap->fixedAllocs.allocs[gc::fixedSizeClass(sizeof(render::REdge))];
  }
  void TearDown() override {
    for (SObject* object : nodes) {
      object->freeRenderData();
      object->setGraphics(nullptr);
    }
    host.dropDefaultProps();
    GCTest::TearDown();
    for (CharacterDefinition* c : characters) CharacterDefinition::destroy(c, nullptr);
  }
  SObject* node(int32_t kind = kShapeCharacter, SObject* parent = nullptr) {
    CharacterDefinition* character = CharacterDefinition::create();
    character->kind = kind;
    characters.push_back(character);
    SObject* object = appendDrawNode(gc, character, parent, 1, reinterpret_cast<ScriptThread*>(&timeline),
                                     reinterpret_cast<SubDisp*>(&host.standIn));
    nodes.push_back(object);
    return object;
  }
  // Attaches the context to a fresh 32x32 canvas at the factor.
  void attach(int32_t factor) {
    canvas.emplace(32, 32, render::kFormat32Premultiplied, 4);
    host.context.attach(&*canvas, nullptr, factor);
    host.context.resetBatch();
  }

  GraphicsHost host;
  int timeline = 0;
  std::vector<SObject*> nodes;
  std::vector<CharacterDefinition*> characters;
  std::optional<render::MemoryCanvas> canvas;
};

}  // namespace player::test
