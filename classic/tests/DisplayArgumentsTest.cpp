// Script arguments that become display state: a script matrix at a scale,
// and a rectangle argument as a display object's scale-9 grid, on a drawn
// node of a display host whose movie version the test sets.
#include "classic/natives/DisplayArguments.h"

#include <gtest/gtest.h>

#include <cmath>

#include "classic/tests/ClassicNativesFixture.h"
#include "player/display/tests/GraphicsNodes.h"

namespace classic::test {
namespace {

class DisplayArgumentsTest : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    gc->setOwner(&host);
    host.makeDefaultProps(gc);
    character = player::CharacterDefinition::create();
    character->kind = player::kSpriteCharacter;
    // No display list holds the node, and its target's list is the host's
    // stand-in: kept, so the stress never sweeps it under the test.
    sprite = kept.keep(player::test::appendDrawNode(gc, character, nullptr, 1,
                                                    reinterpret_cast<player::ScriptThread*>(&timeline),
                                                    reinterpret_cast<player::SubDisp*>(&host.standIn)));
    // A 100-pixel square the grid lies inside.
    auto* commands = new player::GraphicsCommandList(sprite);
    sprite->setGraphics(commands);
    commands->beginFill(0xFF0000, 100, 0);
    commands->moveTo(0, 0);
    commands->lineTo(2000, 0);
    commands->lineTo(2000, 2000);
    commands->lineTo(0, 2000);
    commands->lineTo(0, 0);
    commands->endFill();
  }
  void TearDown() override {
    sprite->freeRenderData();
    sprite->setGraphics(nullptr);
    host.dropDefaultProps();
    NativesTest::TearDown();
    player::CharacterDefinition::destroy(character, nullptr);
  }
  ScriptObject* numbers(std::initializer_list<std::pair<const char*, double>> fields) {
    ScriptObject* o = object();
    for (auto [name, v] : fields) o->setNumberNamed(name, v);
    return o;
  }
  // setScale9GridFromScript with these arguments; its boolean result.
  bool setGrid(std::vector<ScriptAtom> args) {
    ClassicNativeCall call;
    call.player = natives.get();
    call.argc = int32_t(args.size());
    call.argv = args.data();
    setScale9GridFromScript(sprite, &call);
    const bool result = call.result.booleanValue();
    ScriptAtom::setUndefined(call.result);
    return result;
  }

  player::test::GraphicsHost host;
  int timeline = 0;
  player::CharacterDefinition* character = nullptr;
  player::SObject* sprite = nullptr;
};

TEST_F(DisplayArgumentsTest, ScaledMatrixKeepsItsValuesAtScaleTwenty) {
  const double nan = std::nan("");
  struct Case {
    double scale, tx;
    double a, d;
    int32_t outTx, outTy;
  };
  // A script matrix a = 2, b = 0.5, c = -0.25, d = 1.5, tx = 3 px, ty = -4 px
  // (60 and -80 twips).
  for (Case c : {Case{20, 3, 2, 1.5, 60, -80},
                 {40, 3, 4, 3, 120, -160},
                 {10, 3, 1, 0.75, 30, -40},
                 {20, nan, 2, 1.5, 0, -80},
                 {1, 3, 0.1, 0.075, 3, -4}}) {
    ScriptObject* m = numbers({{"a", 2}, {"b", 0.5}, {"c", -0.25}, {"d", 1.5}, {"tx", c.tx}, {"ty", -4}});
    player::MATRIX out;
    ASSERT_TRUE(scaledMatrixFromScript(*natives, value(m), &out, c.scale)) << c.scale;
    EXPECT_NEAR(player::matrixGetA(out), c.a, 1e-4) << c.scale;
    EXPECT_NEAR(player::matrixGetB(out), 0.5 * c.scale / 20, 1e-4) << c.scale;
    EXPECT_NEAR(player::matrixGetC(out), -0.25 * c.scale / 20, 1e-4) << c.scale;
    EXPECT_NEAR(player::matrixGetD(out), c.d, 1e-4) << c.scale;
    EXPECT_EQ(out.tx, c.outTx) << c.scale;
    EXPECT_EQ(out.ty, c.outTy) << c.scale;
  }
  player::MATRIX out;
  EXPECT_FALSE(scaledMatrixFromScript(*natives, number(5), &out, 20)) << "a number is no matrix";
  EXPECT_FALSE(scaledMatrixFromScript(*natives, value(numbers({{"a", 1}, {"b", 0}})), &out, 20))
      << "missing fields";
  ScriptObject* huge = numbers({{"a", 1}, {"b", 0}, {"c", 0}, {"d", 1}, {"tx", 1e300}, {"ty", -1e300}});
  ASSERT_TRUE(scaledMatrixFromScript(*natives, value(huge), &out, 1e6));
}

TEST_F(DisplayArgumentsTest, OneRectangleObjectBecomesTheGridInTwips) {
  host.version = 9;
  EXPECT_TRUE(setGrid({value(numbers({{"x", 20}, {"y", 30}, {"width", 40}, {"height", 50}}))}));
  EXPECT_EQ(sprite->props().scale9Grid.xmin, 400);
  EXPECT_EQ(sprite->props().scale9Grid.xmax, 1200);
  EXPECT_EQ(sprite->props().scale9Grid.ymin, 600);
  EXPECT_EQ(sprite->props().scale9Grid.ymax, 1600);
  EXPECT_TRUE(sprite->hasFlag(player::kNotTimelineControlled)) << "from version 9";
  EXPECT_TRUE(sprite->hasFlag(player::kChanged));
}

TEST_F(DisplayArgumentsTest, OtherArgumentsLeaveAnEmptyGrid) {
  host.version = 8;
  ScriptObject* rect = numbers({{"x", 20}, {"y", 30}, {"width", 40}, {"height", 50}});
  struct Case {
    const char* what;
    std::vector<ScriptAtom> args;
  };
  for (const Case& c : {Case{"two arguments", {value(rect), value(rect)}}, Case{"a number", {number(3)}},
                        Case{"no argument", {}}, Case{"no rectangle", {value(numbers({{"x", 1}}))}}}) {
    EXPECT_FALSE(setGrid(c.args)) << c.what;
    EXPECT_TRUE(player::rectIsEmpty(sprite->props().scale9Grid)) << c.what;
  }
  EXPECT_FALSE(sprite->hasFlag(player::kNotTimelineControlled)) << "not in version 8";
}

TEST_F(DisplayArgumentsTest, AGridLeavingTheBoundsMakesNoLayout) {
  EXPECT_FALSE(setGrid({value(numbers({{"x", -10}, {"y", 30}, {"width", 500}, {"height", 50}}))}));
  EXPECT_FALSE(player::rectIsEmpty(sprite->props().scale9Grid)) << "the grid is stored all the same";
  EXPECT_FALSE(setGrid({value(numbers({{"x", 1e12}, {"y", 0}, {"width", 1}, {"height", 1}}))}))
      << "huge values saturate";
}

TEST(FreeStoredValueTest, ReleasesEveryValueOfATableWalk) {
  player::HashTable table(8);
  for (uintptr_t k = 1; k <= 5; ++k) table.insert(k, reinterpret_cast<uintptr_t>(gc::systemNew(16)));
  table.forEachValue(&freeStoredValue, nullptr);  // LeakSanitizer sees any block left
  table.removeAll();
}

}  // namespace
}  // namespace classic::test
