// Flow synchronisation over receive flows of an open session: a set of one
// holds and lets go in the same call, a set of two holds the first flow
// until the second announces, a flow in any-order mode counts but is never
// held, the first count wins, and a flow the user set back to in-order
// while held stays there; the controller's end lets held flows go.
#include "net/p2p/transport/FlowSyncController.h"

#include "net/p2p/transport/tests/FlowFixture.h"

namespace RTMFP::test {
namespace {

class FlowSyncControllerTest : public FlowWireTest {
 protected:
  void SetUp() override {
    FlowWireTest::SetUp();
    controller = new FlowSyncController();
  }
  void TearDown() override {
    controller->release();
    for (RecvFlow* flow : flows) flow->release();
    FlowWireTest::TearDown();
  }
  RecvFlow* newFlow(int32_t mode = RecvFlow::kInOrder) {
    Session* carrier = responder();
    auto* flow = new RecvFlow(carrier, carrier->flowTable(), 30 + flows.size(), nullptr, nullptr, false);
    flow->accept(0x20000, nullptr, mode);
    flows.push_back(flow);
    return flow;
  }

  FlowSyncController* controller = nullptr;
  std::vector<RecvFlow*> flows;
};

TEST_F(FlowSyncControllerTest, ACountOfOneEndsWhereItStarted) {
  RecvFlow* flow = newFlow();
  EXPECT_TRUE(controller->synchronize(flow, 5, 0, 1));
  EXPECT_EQ(flow->deliveryMode(), RecvFlow::kInOrder);
  EXPECT_EQ(controller->pendingSets(), 0);
}

TEST_F(FlowSyncControllerTest, ACountOfTwoHoldsTheFirstUntilTheSecond) {
  RecvFlow* first = newFlow();
  RecvFlow* second = newFlow();
  EXPECT_TRUE(controller->synchronize(first, 5, 0, 2));
  EXPECT_EQ(first->deliveryMode(), RecvFlow::kHeld);
  EXPECT_EQ(controller->pendingSets(), 1);
  EXPECT_TRUE(controller->synchronize(second, 5, 0, 2));
  EXPECT_EQ(first->deliveryMode(), RecvFlow::kInOrder);
  EXPECT_EQ(second->deliveryMode(), RecvFlow::kInOrder);
  EXPECT_EQ(controller->pendingSets(), 0);
  // The sync ID is free again.
  EXPECT_TRUE(controller->synchronize(first, 5, 0, 2));
  EXPECT_EQ(first->deliveryMode(), RecvFlow::kHeld);
}

TEST_F(FlowSyncControllerTest, AnAnyOrderFlowCountsButIsNotHeld) {
  RecvFlow* any = newFlow(RecvFlow::kAnyOrder);
  RecvFlow* plain = newFlow();
  EXPECT_TRUE(controller->synchronize(any, 9, 1, 2));
  EXPECT_EQ(any->deliveryMode(), RecvFlow::kAnyOrder);
  EXPECT_TRUE(controller->synchronize(plain, 9, 1, 2));
  EXPECT_EQ(plain->deliveryMode(), RecvFlow::kInOrder);
  EXPECT_EQ(controller->pendingSets(), 0);
}

TEST_F(FlowSyncControllerTest, TheFirstCountWins) {
  RecvFlow* flowA = newFlow();
  RecvFlow* flowB = newFlow();
  RecvFlow* flowC = newFlow();
  EXPECT_TRUE(controller->synchronize(flowA, 7, 0, 3));
  EXPECT_TRUE(controller->synchronize(flowB, 7, 0, 2));
  EXPECT_EQ(controller->pendingSets(), 1);
  EXPECT_EQ(flowB->deliveryMode(), RecvFlow::kHeld);
  EXPECT_TRUE(controller->synchronize(flowC, 7, 0, 2));
  EXPECT_EQ(controller->pendingSets(), 0);
  EXPECT_EQ(flowA->deliveryMode(), RecvFlow::kInOrder);
}

TEST_F(FlowSyncControllerTest, AFlowTheUserMovedWhileHeldStaysWhereTheUserPutIt) {
  RecvFlow* flow = newFlow();
  RecvFlow* other = newFlow();
  EXPECT_TRUE(controller->synchronize(flow, 3, 0, 2));
  ASSERT_TRUE(flow->setDeliveryMode(RecvFlow::kAnyOrder));
  EXPECT_TRUE(controller->synchronize(other, 3, 0, 2));
  EXPECT_EQ(flow->deliveryMode(), RecvFlow::kAnyOrder);
  // The controller's end lets every held flow go.
  RecvFlow* waiting = newFlow();
  EXPECT_TRUE(controller->synchronize(waiting, 4, 0, 2));
  EXPECT_EQ(waiting->deliveryMode(), RecvFlow::kHeld);
  controller->release();
  controller = new FlowSyncController();
  EXPECT_EQ(waiting->deliveryMode(), RecvFlow::kInOrder);
}

}  // namespace
}  // namespace RTMFP::test
