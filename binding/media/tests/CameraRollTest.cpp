// CameraRoll on a player core: the refusals (#2007 naming "bitmapData" for
// null, #2004 for a disposed BitmapData); the portable media manager, which
// supports nothing and fails every save with one "error" #2038 on the next
// drain of the message queue; and a manager whose saves succeed at once,
// which sees the pixels of the call and gives one "complete" after the
// call returned, also when script kept no reference to the CameraRoll.
#include <gtest/gtest.h>

#include "binding/media/tests/CameraRollFixture.h"

namespace velmora {
namespace {

// The pixels the last started save saw.
struct SeenPicture {
  int32_t width = 0, height = 0;
  uint32_t first = 0, last = 0;
  int saves = 0;
};
SeenPicture seen;

class SavingOperation final : public MediaManagerOperation {
 public:
  using MediaManagerOperation::MediaManagerOperation;
  void start(const MediaPicture& picture) override {
    seen = {picture.width, picture.height, picture.firstRow[0],
            picture.firstRow[(picture.height - 1) * picture.rowStride + picture.width - 1], seen.saves + 1};
    postOutcome(false);
  }
};

class SavingManager final : public MediaManager {
 public:
  using MediaManager::MediaManager;
  MediaManagerOperation* createOperation() override {
    return messageQueue() ? new SavingOperation(player().collector(), *messageQueue(), &player()) : nullptr;
  }
  bool supportsAddBitmapData() override { return true; }
};

struct SavingOperations : test::FirstArgumentErrors {
  std::unique_ptr<MediaManager> createMediaManager(PlayerAvmCore& core) override {
    return std::make_unique<SavingManager>(core.parts());
  }
};

using CameraRollTest = test::CameraRollTestWith<test::FirstArgumentErrors>;
using SavingCameraRollTest = test::CameraRollTestWith<SavingOperations>;

TEST_F(CameraRollTest, RefusalsAndThePortableManagersFailure) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    EXPECT_FALSE(supported());
    CameraRollObject* camera = pin(roll());
    EXPECT_EQ(error([&] { camera->addBitmapData(nullptr); }), "TypeError 2007: 2007:bitmapData");
    BitmapDataObject* gone = bitmap(4, 4, 0xFF00FF00);
    gone->dispose();
    EXPECT_EQ(error([&] { camera->addBitmapData(gone); }), "ArgumentError 2004: 2004:");
    serviceMessages();
    EXPECT_TRUE(events.empty()) << "a refused call starts no save";

    camera->addBitmapData(bitmap(4, 4, 0xFF00FF00));
    EXPECT_TRUE(events.empty()) << "never during the call";
    serviceMessages();
    EXPECT_EQ(events, (std::vector<std::string>{"error:2038"}));
    serviceMessages();
    EXPECT_EQ(events.size(), 1u) << "one outcome a save";
  });
}

TEST_F(SavingCameraRollTest, OneCompleteAfterTheCallWithTheCallsPixels) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    EXPECT_TRUE(supported());
    seen = {};
    BitmapDataObject* picture = bitmap(5, 3, 0x80402010);
    picture->setPixel32(4, 2, 0xFF0000FF);
    // Nothing but the pending save holds the CameraRoll.
    roll()->addBitmapData(picture);
    EXPECT_EQ(seen.saves, 1);
    EXPECT_EQ(seen.width, 5);
    EXPECT_EQ(seen.height, 3);
    EXPECT_EQ(seen.first, 0x80201008u) << "the canvas's premultiplied word";
    EXPECT_EQ(seen.last, 0xFF0000FFu);
    EXPECT_TRUE(events.empty());
    gc->collect(false);
    gc->collect(false);
    serviceMessages();
    EXPECT_EQ(events, (std::vector<std::string>{"complete"}));
  });
}

}  // namespace
}  // namespace velmora
