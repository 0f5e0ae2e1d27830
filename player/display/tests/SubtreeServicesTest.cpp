// Subtree services: which trees a GPU canvas can compose, and the flags
// the composition check leaves.
#include <gtest/gtest.h>

#include <vector>

#include "gc/tests/GCFixture.h"
#include "player/display/ListTargetHost.h"
#include "player/display/SObject.h"
#include "player/display/tests/DrawNodes.h"
#include "render/raster/RasterContext.h"

namespace player::test {
namespace {

// Stands in for the GPU canvas: its drawing calls do nothing and createCanvas returns null, so the
// one answer that can steer the composition check is canComposeObject. That accepts each object
// except the one in refused, which it compares by pointer.
class ComposeCanvas final : public IGPUCompositing {
 public:
  bool fillRect(const SRECT&, uint32_t, const DrawState&) override { return false; }
  render::Canvas* createCanvas(int32_t, int32_t, int32_t, uint32_t) override { return nullptr; }
  void setRenderTarget(render::Canvas*, const SRECT&) override {}
  void blendTexture(render::Canvas*, render::Canvas*, const DrawState&) override {}
  void deleteCanvas(render::Canvas*) override {}
  const DrawState* blendTarget() const override { return nullptr; }
  void setBlendTarget(const DrawState*) override {}
  bool canComposeObject(SObject* object, uint8_t, const ColorTransform&) override {
    asked.push_back(object);
    return object != refused;
  }
  std::vector<SObject*> asked;
  // Null by default, which matches no real object, so a canvas left as it is turns nothing down.
  SObject* refused = nullptr;
};

class ServicesHost final : public CombinedDisplayHost {
 public:
  render::RasterPlayer* rasterPlayer() override { return &raster; }
  ListRasterPlayer raster;
};

class SubtreeServicesTest : public gc::test::GCTest {
 protected:
  // Set in the constructor because gtest runs SetUp after it, so the mode is in place before the
  // base set-up runs.
  SubtreeServicesTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    gc->setOwner(&host);
    host.makeDefaultProps(gc);
  }
  void TearDown() override {
    // Dropped while the base fixture is still up. The character definitions go last, after the
    // base tear-down, because the nodes were built on them.
    host.dropDefaultProps();
    GCTest::TearDown();
    for (CharacterDefinition* c : characters) CharacterDefinition::destroy(c, nullptr);
  }
  // Gives each node a definition of its own, recorded in characters so that TearDown can destroy
  // it. A null parent makes the node the top of a new tree.
  SObject* node(int32_t kind, SObject* parent = nullptr) {
    CharacterDefinition* character = CharacterDefinition::create();
    character->kind = kind;
    characters.push_back(character);
    return appendDrawNode(gc, character, parent, 1, nullptr, nullptr);
  }
  ServicesHost host;
  std::vector<CharacterDefinition*> characters;
};

TEST_F(SubtreeServicesTest, ComposableTrees) {
  struct Case {
    const char* name;
    uint8_t childMode;
    int16_t clipDepth;
    bool refuseChild;
    bool composable;
  };
  const Case cases[] = {
      {"normal blending throughout", 1, 0, false, true},
      {"a multiply child", 3, 0, false, true},
      {"an erase child", 12, 0, false, false},
      {"a subtract child", 9, 0, false, false},
      {"a clip layer", 1, 3, false, false},
      {"the canvas refuses a child", 1, 0, true, false},
  };
  ColorTransform identity;
  colorTransformSetIdentity(&identity);
  for (const Case& c : cases) {
    SObject* top = node(kSpriteCharacter);
    SObject* child = node(kShapeCharacter, top);
    // A second, plain child in each row, so the verdict can only come from what the row does to
    // the first one.
    node(kShapeCharacter, top);
    child->setBlendMode(c.childMode);
    child->setClipDepth(c.clipDepth);
    ComposeCanvas canvas;
    if (c.refuseChild) canvas.refused = child;
    // Starts as true so that the check below proves the call wrote false, for refused trees as
    // well as composable ones.
    bool used = true;
    EXPECT_EQ(top->checkComposable(&used, &canvas, identity), c.composable) << c.name;
    EXPECT_EQ(top->hasFlag(kComposable), c.composable) << c.name;
    EXPECT_FALSE(used) << c.name;
  }
}

// Children draw straight through their parent's blend only where nothing
// they draw overlaps inside it: one child that itself draws straight.
// Siblings, whatever their modes, would each blend with the target where
// they should first cover one another.
TEST_F(SubtreeServicesTest, ChildrenComposeDirectlyOnlyWhenNothingOverlapsInside) {
  ColorTransform identity;
  colorTransformSetIdentity(&identity);
  SObject* top = node(kSpriteCharacter);
  SObject* only = node(kSpriteCharacter, top);
  ComposeCanvas canvas;
  bool used;
  ASSERT_TRUE(top->checkComposable(&used, &canvas, identity));
  EXPECT_TRUE(top->hasFlag(kChildrenComposable)) << "one child";
  // The same tree is checked again after it has grown, so a flag left by the earlier pass has to
  // be cleared. top still has a single child here, yet loses its flag because that child now holds
  // two shapes.
  node(kShapeCharacter, only);
  SObject* grandchild = node(kShapeCharacter, only);
  ASSERT_TRUE(top->checkComposable(&used, &canvas, identity));
  EXPECT_FALSE(only->hasFlag(kChildrenComposable)) << "two children";
  EXPECT_FALSE(top->hasFlag(kChildrenComposable)) << "a child whose own children overlap";
  // Mode 3 leaves the tree composable, as in the table of the first test, but does not bring the
  // flag back.
  grandchild->setBlendMode(3);
  ASSERT_TRUE(top->checkComposable(&used, &canvas, identity));
  EXPECT_FALSE(only->hasFlag(kChildrenComposable)) << "a multiply sibling too";
  // An invisible subtree is composable without asking the canvas about its children.
  SObject* hidden = node(kSpriteCharacter);
  SObject* erase = node(kShapeCharacter, hidden);
  // Mode 12 on a visible child makes its parent fail in the first test, so success here shows that
  // the hidden parent settles the answer.
  erase->setBlendMode(12);
  hidden->clearFlags(kVisible);
  EXPECT_TRUE(hidden->checkComposable(&used, &canvas, identity));
}

}  // namespace
}  // namespace player::test
