// BitmapData in a player's display world: draw of display objects, whose
// draw-access decision comes from the class's policy (a double here), a
// refused port reaching script as SecurityError #2156 naming the port, the
// scheme and the caller, and nothing of a display object read without a
// policy; and a class linked to a library bitmap showing its pixels.
#include <gtest/gtest.h>

#include <string>

#include "player/classes/core/SymbolClassTable.h"
#include "player/classes/display/BitmapDataClasses.h"
#include "player/classes/display/tests/DisplayFixture.h"
#include "player/classes/display/tests/MemoryRasterPlayer.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/DrawAccess.h"
#include "player/movie/BitmapTags.h"

namespace velmora::test {
namespace {

// Refuses every object with the code and URL given (0: allows all).
class RefusingPolicy final : public player::DrawAccessPolicy {
 public:
  Content contentOf(player::SObject*, player::SecurityContext*) override {
    ++asked;
    Content c;
    c.refusal = refusal;
    c.url = url;
    return c;
  }
  int32_t domainDecision(player::SecurityContext*, player::SObject*) override { return 1; }
  int32_t checkAccess(player::SecurityContext*, player::SecurityContext*) override { return 1; }
  std::string contextUrl(player::SecurityContext*) override { return "http://caller.example/movie.swf"; }
  int32_t refusal = 0;
  std::string url;
  int asked = 0;
};

class BitmapDataDrawTest : public DisplayTest {
 protected:
  BitmapDataObject* bitmap() {
    auto* cls = static_cast<BitmapDataClass*>(top->getClassById(p::cls::BitmapData));
    cls->setRasterPlayer(&raster);
    auto* b =
        pin(static_cast<BitmapDataObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    b->constructPixels(4, 4, true, 0);
    return b;
  }
  BitmapDataClass* bitmapClass() {
    return static_cast<BitmapDataClass*>(top->getClassById(p::cls::BitmapData));
  }

  MemoryRasterPlayer raster;
  RefusingPolicy policy;
};

TEST_F(BitmapDataDrawTest, TheClassPolicyDecidesWhetherADisplayObjectIsRead) {
  run([&] {
    auto code = runAs(ownContext);
    BitmapDataObject* b = bitmap();
    ContainerObject* shown = object(stageNode());
    const std::string thrown = error([&] { b->draw(shown, nullptr, nullptr, nullptr, nullptr, false); });
    EXPECT_EQ(thrown.substr(0, 18), "SecurityError 2122") << "no policy: nothing is read";

    bitmapClass()->setDrawAccessPolicy(&policy);
    policy.refusal = 9;
    policy.url = "http://content.example:8080/art.swf";
    EXPECT_EQ(error([&] { b->draw(shown, nullptr, nullptr, nullptr, nullptr, false); }),
              "SecurityError 2156: 2156:8080|http|http://caller.example/movie.swf");
    EXPECT_EQ(policy.asked, 1);

    policy.refusal = 0;
    EXPECT_EQ(error([&] { b->draw(shown, nullptr, nullptr, nullptr, nullptr, false); }), "");
    EXPECT_EQ(b->getPixel32(0, 0), 0u) << "an empty container draws nothing";
    bitmapClass()->setDrawAccessPolicy(nullptr);
  });
}

// The constructor of a class bound to a bitmap symbol ignores its size:
// the bitmap shows the symbol's pixels, and gets its own copy when first
// written.
TEST_F(BitmapDataDrawTest, AClassLinkedToABitmapSymbolSharesItsPixels) {
  player::CharacterDefinition* library = player::CharacterDefinition::create();
  library->init(nullptr, 7, player::kBitmapCharacter, 0);
  auto* holder = new player::BitmapCharacterPart();
  ASSERT_TRUE(holder->core.allocateBits(render::kBitmap32Bit, 4, 3, nullptr, false, true));
  library->kindData.bitmap.bitmap = holder;
  run([&] {
    top->addMovie(player::test::asMovie(&movie));
    SymbolClassTable* table = top->newSymbolClassTable(player::test::asMovie(&movie));
    table->bind(library, bitmapClass());
    BitmapDataObject* b = bitmap();
    table->unbind(library);
    EXPECT_EQ(b->width(), 4);
    EXPECT_EQ(b->height(), 3);
    EXPECT_NE(b->bitmapCore()->source, nullptr) << "shared, not copied";
    b->setPixel32(0, 0, 0xFF123456u);
    EXPECT_EQ(b->getPixel32(0, 0), 0xFF123456u);
    EXPECT_EQ(b->bitmapCore()->source, nullptr) << "a pixel of its own after the write";
    EXPECT_EQ(bitmap()->height(), 4) << "unbound, the class takes its size";
    b->dispose();
  });
  player::CharacterDefinition::destroy(library, nullptr);
}

}  // namespace
}  // namespace velmora::test
