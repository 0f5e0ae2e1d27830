// BitmapData in a player's display world: draw of display objects, whose
// draw-access decision comes from the class's policy (a double here, a
// refused port reaching script as SecurityError #2156 naming the port, the
// scheme and the caller) or the player's own over the content's security
// contexts; and a class linked to a library bitmap showing its pixels.
#include <gtest/gtest.h>

#include <string>

#include "binding/core/SymbolClassTable.h"
#include "binding/display/BitmapDataClasses.h"
#include "binding/display/tests/DisplayFixture.h"
#include "binding/display/tests/MemoryRasterPlayer.h"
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

// Without a policy given, the player's own decides by the contexts of the
// content: the caller's own, none, and a video pass; another domain's
// content anywhere in the subtree refuses the whole draw, naming its URL,
// until that content admits the caller's domain.
TEST_F(BitmapDataDrawTest, ThePlayersOwnPolicyReadsOnlyContentTheCallerMayReach) {
  run([&] {
    auto code = runAs(ownContext);
    BitmapDataObject* b = bitmap();
    player::SecurityContext* other = security().remote(1);
    ContainerObject* own = object(stageNode());
    own->setSecurityContext(ownContext);
    ContainerObject* plain = object(stageNode());
    ContainerObject* video = object(stageNode());
    player::CharacterDefinition& videoCharacter = characters.emplace_back();
    videoCharacter.init(nullptr, uint16_t(characters.size()), player::kVideoCharacter, 0);
    video->coreObject()->setCharacter(&videoCharacter);
    video->setSecurityContext(other);
    for (ContainerObject* passes : {own, plain, video}) {
      EXPECT_EQ(error([&] { b->draw(passes, nullptr, nullptr, nullptr, nullptr, false); }), "");
    }

    ContainerObject* foreign = object(own->coreObject());
    foreign->setSecurityContext(other);
    const std::string refusal = "SecurityError 2193: 2193:BitmapData.draw|" +
                                std::string(ownContext->urlText()) + "|" + other->urlText();
    EXPECT_EQ(error([&] { b->draw(own, nullptr, nullptr, nullptr, nullptr, false); }), refusal)
        << "a child of another domain refuses its parent's draw";
    EXPECT_EQ(error([&] { b->draw(foreign, nullptr, nullptr, nullptr, nullptr, false); }), refusal);

    other->allowList().appendWildcard(false);
    EXPECT_EQ(error([&] { b->draw(own, nullptr, nullptr, nullptr, nullptr, false); }), "");
    other->allowList().clear();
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
