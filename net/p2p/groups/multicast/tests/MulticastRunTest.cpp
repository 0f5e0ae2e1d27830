// One publisher and seven receivers linked in a ring, on the virtual clock,
// with loss and reordering on every link: each receiver gets the messages in
// the order they were written, each at most once and intact, gives up only
// what its window lost, and hears the end of the stream once.
#include <gtest/gtest.h>

#include <iostream>

#include "net/p2p/groups/multicast/tests/MulticastFixture.h"

namespace RTMFP::test {
namespace {

struct RunCase {
  const char* name;
  double loss;
  uint64_t firstSequence;
  double minimumShare;  // of the messages each receiver gets after it joined
};

class MulticastRunTest : public MulticastTest, public ::testing::WithParamInterface<RunCase> {
 protected:
  void run(const RunCase& c) { runRing(c.loss, c.firstSequence); }
};

TEST_P(MulticastRunTest, EveryMessageArrivesInOrderOnceOrIsGivenUp) {
  const RunCase& c = GetParam();
  run(c);
  uint64_t pushed = 0, fetched = 0;
  for (int32_t member = 1; member <= kRunReceivers; ++member) {
    const auto& messages = messagesOf(member);
    ASSERT_FALSE(messages.empty()) << "receiver " << member;
    int32_t previous = -1;
    for (const auto& message : messages) {
      const int32_t id = runMessageId(message.bytes);
      ASSERT_GT(id, previous) << "receiver " << member << ": in order and never twice";
      ASSERT_EQ(message.bytes, runMessage(id)) << "receiver " << member << " message " << id;
      EXPECT_EQ(message.count, (runMessageSize(id) + 1023) / 1024);
      previous = id;
    }
    const int32_t first = runMessageId(messages.front().bytes);
    const double share = double(messages.size()) / double(kRunMessages - first);
    EXPECT_GE(share, c.minimumShare) << "receiver " << member;
    EXPECT_EQ(endsOf(member).size(), 1u) << "receiver " << member << " hears the end once";
    if (c.loss == 0) {
      EXPECT_EQ(endsOf(member), (std::vector<bool>{false})) << "not timed out on a clean wire";
    }
    auto* stream = streamOf(member);
    pushed += stream->counter(MulticastStream::kFragmentsPushedFromPeers);
    fetched += stream->counter(MulticastStream::kFragmentsRequestedFromPeers);
  }
  std::cout << c.name << ": fragments pushed " << pushed << ", fetched " << fetched << ", datagrams lost "
            << wire.lostCount << " of " << wire.sentCount << "\n";
  RecordProperty("pushed", std::to_string(pushed));
  RecordProperty("fetched", std::to_string(fetched));
  EXPECT_GT(pushed, 0u);
  EXPECT_GT(fetched, 0u);
}

const RunCase kRuns[] = {
    {"clean", 0, 1, 1.0},
    {"loss5", 0.05, 1, 0.9},
    {"loss20", 0.20, 1, 0.5},
    {"wrap", 0.05, UINT64_MAX - 40, 0.9},
};

INSTANTIATE_TEST_SUITE_P(Runs, MulticastRunTest, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace RTMFP::test
