// BitmapData.draw of display objects: the draw-access decision comes from
// the class's policy (a double here), a refused port reaches script as
// SecurityError #2156 naming the port, the scheme and the caller, and
// without a policy nothing of a display object is read.
#include <gtest/gtest.h>

#include <string>

#include "player/classes/display/BitmapDataClasses.h"
#include "player/classes/display/tests/DisplayFixture.h"
#include "player/classes/display/tests/MemoryRasterPlayer.h"
#include "player/display/DrawAccess.h"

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

}  // namespace
}  // namespace velmora::test
