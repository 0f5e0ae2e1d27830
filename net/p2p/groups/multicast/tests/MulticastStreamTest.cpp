// The fragment window of a stream: what is refused before anything is
// stored, duplicates, pushes, exhausted fragments, and the window and relay
// timers on the virtual clock.
#include <gtest/gtest.h>

#include <utility>

#include "net/p2p/groups/multicast/tests/MulticastFixture.h"

namespace RTMFP::test {
namespace {

using StreamTest = ReceiverTest;

TEST_F(StreamTest, NumbersBeforeTheCursorOrBeyondItsReachStoreNothing) {
  control(2, {0x22, 0x05});  // the cursor is placed at 5
  EXPECT_EQ(receiver->nextIndex(), 5u);
  const int32_t records = receiver->recordCount();
  EXPECT_EQ(receiver->acceptFragment(neighborOf(2), 4, 0x20, 0, nullptr, 0), -1);
  EXPECT_EQ(receiver->fragmentAt(4, false), nullptr) << "refused and not recorded";
  // A flood of far-ahead numbers, as fragments and as availability.
  for (uint64_t index = 5 + MulticastStream::kMaxAhead; index < 5 + MulticastStream::kMaxAhead + 1000;
       ++index) {
    EXPECT_EQ(receiver->acceptFragment(neighborOf(3), index, 0x20, 0, nullptr, 0), -1);
  }
  control(3, {0x22, 0x8f, 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff});
  EXPECT_EQ(receiver->recordCount(), records);
  EXPECT_EQ(receiver->highest(), 5u);
}

TEST_F(StreamTest, AvailabilityOnlyBelowTheCursorStartsNothing) {
  control(2, {0x22, 0x09});
  const int32_t neighbours = receiver->neighborCount();
  const int32_t records = receiver->recordCount();
  RTMFPUtil::IndexSet stale;
  stale.addRange(3, 8);
  auto* fresh = new RecvCast(memberGroup(1));
  fresh->setNeighborMaker(&wire);
  streams.push_back(fresh);
  receiver->onNeighborAvailability(neighborOf(4), stale);
  EXPECT_EQ(receiver->recordCount(), records);
  EXPECT_EQ(receiver->neighborCount(), neighbours);
}

TEST_F(StreamTest, ADuplicateIsCountedAndCancelsAnUnaskedPush) {
  control(2, {0x22, 0x01});
  MulticastNeighbor* pusher = neighborOf(3);
  ASSERT_TRUE(pusher->requestPartition(2));
  EXPECT_EQ(receiver->acceptFragment(neighborOf(2), 2, 0x20, 0, reinterpret_cast<const uint8_t*>("a"), 1), 0);
  const uint64_t version = receiver->haveVersion();
  wire.sent.clear();
  EXPECT_EQ(receiver->acceptFragment(pusher, 2, 0x20, 0, reinterpret_cast<const uint8_t*>("b"), 1), 1);
  EXPECT_EQ(receiver->duplicates(), 1u);
  EXPECT_EQ(receiver->haveVersion(), version) << "only counted";
  EXPECT_EQ(receiver->fragmentAt(2, false)->payload()->bytes()[0], 'a');
  EXPECT_EQ(pusher->askedPartitions().bit(2), 0) << "the pusher's partition is cancelled";
  ASSERT_EQ(wire.sent.size(), 1u);
  EXPECT_EQ(wire.sent[0].bytes, (Bytes{0x23, 0x00}));
  // A duplicate from a neighbour that was asked for the fragment cancels
  // nothing.
  ASSERT_TRUE(pusher->requestPartition(3));
  control(5, {0x22, 0x03});
  MulticastData* record = receiver->fragmentAt(3, false);
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(neighborOf(5)->sendFetchRequest(record, 1000));
  EXPECT_EQ(receiver->acceptFragment(pusher, 3, 0x20, 0, nullptr, 0), 0);
  EXPECT_EQ(receiver->acceptFragment(neighborOf(5), 3, 0x20, 0, nullptr, 0), 1);
  EXPECT_EQ(receiver->duplicates(), 2u);
  EXPECT_EQ(pusher->askedPartitions().bit(3), 1);
}

TEST_F(StreamTest, PushLimitBoundsThePushesOfANewFragment) {
  struct Case {
    uint32_t limit;
    size_t pushes;
  };
  for (const Case& c : {Case{0, 0}, Case{4, 5}, Case{1, 2}}) {
    control(2, {0x22, 0x01});
    for (int32_t member = 3; member <= 8; ++member) control(member, {0x23, 0xff});
    receiver->setPushLimit(c.limit);
    wire.sent.clear();
    const uint64_t index = receiver->nextIndex();
    ASSERT_EQ(receiver->acceptFragment(neighborOf(2), index, 0x20, 0, nullptr, 0), 0);
    size_t pushed = 0;
    for (const auto& sent : wire.sent) pushed += sent.control ? 0 : 1;
    EXPECT_EQ(pushed, c.pushes) << "limit " << c.limit;
    EXPECT_EQ(receiver->counter(MulticastStream::kFragmentsPushedFromPeers), index);
  }
}

TEST_F(StreamTest, SettingsAreBoundedAndRestartTheirTimers) {
  EXPECT_FALSE(receiver->setWindowDuration(10));
  EXPECT_EQ(receiver->windowDuration(), 40u);
  EXPECT_FALSE(receiver->setWindowDuration(2000));
  EXPECT_EQ(receiver->windowDuration(), 2000u);
  receiver->close();
  EXPECT_TRUE(receiver->setFetchPeriod(100)) << "a setter answers the closed flag";
}

TEST_F(StreamTest, AFragmentNoNeighbourCanDeliverIsExhaustedAndAskedOfTheServerOnce) {
  receiver->setWindowDuration(3000);
  receiver->setServerMargin(500);
  control(2, {0x22, 0x01});
  receiver->acceptFragment(neighborOf(2), 1, 0x20, 0, nullptr, 0);
  control(2, {0x22, 0x02});                                // 2 known, held by neighbour 2 only
  neighborOf(2)->onControlMessage(Bytes{0x22}.data(), 1);  // ...who no longer has it
  step(2600);
  MulticastData* record = receiver->fragmentAt(2, false);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->isExhausted());
  EXPECT_EQ(users.fillins, (std::vector<uint64_t>{2}));
  step(3000);
  EXPECT_EQ(users.fillins.size(), 1u) << "never fetched from peers again";
}

// The end fragment is the last one known, so no later fragment's window
// moves the cursor past it: while a neighbour holds it, a receiver whose
// every request was lost asks again, and hears the end long before its idle
// timeout (120 s). A lost fragment with a later one known is given up.
TEST_F(StreamTest, TheLastFragmentIsFetchedAgainWhileANeighbourHoldsIt) {
  receiver->setWindowDuration(3000);
  receiver->setFetchPeriod(500);
  ASSERT_EQ(receiver->idleTimeout(), MulticastStream::kDefaultIdleTimeout);
  auto fetchesOf = [this](uint8_t index) {
    size_t count = 0;
    for (const auto& sent : wire.sent) count += sent.control && sent.bytes == Bytes{0x2b, index} ? 1 : 0;
    return count;
  };
  control(2, {0x22, 0x01});
  fragment(2, {0x20, 0x01, 'a'});
  control(2, {0x22, 0x04, 0x07});  // 1 to 4 held; 4 ends the stream
  fragment(2, {0x20, 0x03, 'c'});
  wire.sent.clear();
  step(3500);  // the windows of 2 and 4 run out: every request went nowhere
  ASSERT_GT(fetchesOf(2), 0u);
  ASSERT_GT(fetchesOf(4), 0u);
  EXPECT_EQ(receiver->nextIndex(), 4u) << "the window gave up 2";
  wire.sent.clear();
  step(4000);
  EXPECT_EQ(fetchesOf(2), 0u) << "2 is never fetched from peers again";
  EXPECT_GT(fetchesOf(4), 0u) << "the last is asked again after its window ran out";
  ASSERT_NE(receiver->fragmentAt(4, false), nullptr);
  EXPECT_FALSE(receiver->fragmentAt(4, false)->isExhausted());
  fragment(2, {0x21, 0x04});
  ASSERT_EQ(messagesOf(1).size(), 2u);
  EXPECT_EQ(endsOf(1), (std::vector<bool>{false})) << "the end, not the idle timeout";
}

TEST_F(StreamTest, AnUnansweredFetchMovesToTheNextHolder) {
  receiver->setWindowDuration(8000);
  control(2, {0x22, 0x01});
  receiver->acceptFragment(neighborOf(2), 1, 0x20, 0, nullptr, 0);
  control(2, {0x22, 0x02, 0x01});
  control(3, {0x22, 0x02, 0x01});
  wire.sent.clear();
  step(2600);  // the fetch period passes: one request
  auto fetches = [this] {
    size_t count = 0;
    for (const auto& sent : wire.sent) count += sent.control && sent.bytes[0] == 0x2b ? 1 : 0;
    return count;
  };
  EXPECT_EQ(fetches(), 1u);
  step(1000 + 2 * 200 + 10);  // its timer runs out: the next holder is asked
  EXPECT_EQ(fetches(), 2u);
  MulticastData* record = receiver->fragmentAt(2, false);
  MulticastNeighbor* asked = record->requestedFrom();
  ASSERT_NE(asked, nullptr);
  EXPECT_TRUE(record->wasAskedOf(neighborOf(2)) && record->wasAskedOf(neighborOf(3)));
  receiver->acceptFragment(asked, 2, 0x20, 0, nullptr, 0);
  EXPECT_EQ(receiver->counter(MulticastStream::kFragmentsRequestedFromPeers), 1u);
  EXPECT_EQ(record->requestedFrom(), nullptr) << "the answer ends the request";
}

// A fetch waits its period from when the fragment became known, however
// long the period: one near 2^32 ms is no wait at all once its end time
// wraps round. The parameter: the period, and whether a fetch is sent by
// 3 s.
class FetchPeriodTest : public ReceiverTest,
                        public ::testing::WithParamInterface<std::pair<uint32_t, bool>> {};

TEST_P(FetchPeriodTest, AFetchWaitsItsWholePeriod) {
  receiver->setWindowDuration(8000);
  receiver->setFetchPeriod(GetParam().first);
  control(2, {0x22, 0x01});
  receiver->acceptFragment(neighborOf(2), 1, 0x20, 0, nullptr, 0);
  wire.sent.clear();
  control(2, {0x22, 0x02, 0x01});  // 2 and 3 known, held by neighbour 2
  step(3000);
  size_t fetches = 0;
  for (const auto& sent : wire.sent) fetches += sent.control && sent.bytes[0] == 0x2b ? 1 : 0;
  EXPECT_EQ(fetches > 0, GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Periods, FetchPeriodTest,
                         ::testing::Values(std::pair{2500u, true}, std::pair{3100u, false},
                                           std::pair{0x80000000u, false}, std::pair{0xF0000000u, false},
                                           std::pair{0xFFFFFFFFu, false}));

TEST_F(StreamTest, AFragmentRecordKeepsOneRequestAndCountsOnlyNewPayloads) {
  receiver->setWindowDuration(8000);
  for (int32_t member : {2, 3}) control(member, {0x22, 0x01});
  // The asked neighbour is the one not at the front of the fetch order.
  MulticastNeighbor* asker = neighborOf(2);
  MulticastNeighbor* other = neighborOf(3);
  if (receiver->fetchOrder().firstObject() == asker) std::swap(asker, other);
  ASSERT_NE(receiver->fetchOrder().firstObject(), asker);
  const auto requested = [this] { return receiver->counter(MulticastStream::kFragmentsRequestedFromPeers); };
  const auto pushed = [this] { return receiver->counter(MulticastStream::kFragmentsPushedFromPeers); };

  // The same fragment twice from one neighbour: stored once, counted once,
  // one holder.
  MulticastData* twice = receiver->fragmentAt(receiver->nextIndex() + 1, true);
  ASSERT_NE(twice, nullptr);
  EXPECT_TRUE(twice->storeFragment(other, 0x20, 0, reinterpret_cast<const uint8_t*>("a"), 1));
  EXPECT_FALSE(twice->storeFragment(other, 0x20, 0, reinterpret_cast<const uint8_t*>("b"), 1));
  EXPECT_EQ(twice->holderCount(), 1);
  EXPECT_EQ(twice->payload()->bytes()[0], 'a');
  EXPECT_EQ(pushed(), 1u);
  EXPECT_EQ(receiver->counter(MulticastStream::kBytesPushedFromPeers), 1u);

  // A request while one is pending is refused and keeps the first; a copy
  // from another neighbour leaves the request in place; the asked
  // neighbour's late duplicate still answers it and moves it to the front.
  MulticastData* pending = receiver->fragmentAt(receiver->nextIndex() + 2, true);
  ASSERT_NE(pending, nullptr);
  ASSERT_TRUE(asker->sendFetchRequest(pending, 1000));
  EXPECT_FALSE(pending->startRequest(other, 0));
  EXPECT_FALSE(other->sendFetchRequest(pending, 1000));
  EXPECT_EQ(pending->requestedFrom(), asker);
  EXPECT_TRUE(pending->storeFragment(other, 0x20, 0, reinterpret_cast<const uint8_t*>("c"), 1));
  EXPECT_EQ(pending->requestedFrom(), asker) << "a copy from elsewhere leaves the request";
  EXPECT_FALSE(pending->storeFragment(asker, 0x20, 0, reinterpret_cast<const uint8_t*>("d"), 1));
  EXPECT_EQ(pending->requestedFrom(), nullptr) << "answered";
  EXPECT_EQ(receiver->fetchOrder().firstObject(), asker) << "moved to the front";
  EXPECT_EQ(requested(), 0u) << "a duplicate counts nothing";
  EXPECT_EQ(pushed(), 2u);
  wire.sent.clear();
  step(3000);
  // Its timer never fires: nobody is asked for the fragment again.
  const Bytes askAgain{0x2b, uint8_t(pending->index())};
  for (const auto& sent : wire.sent) EXPECT_NE(sent.bytes, askAgain) << "no time-out";
  EXPECT_EQ(pending->requestedFrom(), nullptr);

  // A new payload from the asked neighbour counts as requested; one stored
  // without a neighbour (published here) counts nowhere.
  MulticastData* answered = receiver->fragmentAt(receiver->nextIndex() + 3, true);
  ASSERT_TRUE(other->sendFetchRequest(answered, 1000));
  EXPECT_TRUE(answered->storeFragment(other, 0x20, 0, reinterpret_cast<const uint8_t*>("e"), 1));
  EXPECT_EQ(requested(), 1u);
  MulticastData* local = receiver->fragmentAt(receiver->nextIndex() + 4, true);
  EXPECT_TRUE(local->storeFragment(nullptr, 0x20, 0, reinterpret_cast<const uint8_t*>("f"), 1));
  EXPECT_FALSE(local->hasHolders());
  EXPECT_EQ(requested(), 1u);
  EXPECT_EQ(pushed(), 2u);

  // After a time-out a new request succeeds; the first neighbour stays
  // among the asked ones.
  MulticastData* lapsed = receiver->fragmentAt(receiver->nextIndex() + 5, true);
  ASSERT_TRUE(asker->sendFetchRequest(lapsed, 1000));
  step(1000 + 2 * 200 + 10);
  EXPECT_EQ(lapsed->requestedFrom(), nullptr);
  EXPECT_EQ(receiver->fetchOrder().lastObject(), asker) << "a time-out moves it to the back";
  EXPECT_TRUE(lapsed->startRequest(other, 0));
  EXPECT_TRUE(lapsed->wasAskedOf(asker) && lapsed->wasAskedOf(other));
}

TEST_F(StreamTest, TheWindowMovesTheCursorAndTheRelayTrimsButKeepsTheEnd) {
  receiver->setWindowDuration(1000);
  receiver->setRelayMargin(500);
  control(2, {0x22, 0x01});
  // Message 1..2 misses its first fragment; 3 is whole; 4 ends the stream.
  receiver->acceptFragment(neighborOf(2), 2, 0x00, 0, reinterpret_cast<const uint8_t*>("b"), 1);
  receiver->acceptFragment(neighborOf(2), 3, 0x20, 0, reinterpret_cast<const uint8_t*>("c"), 1);
  EXPECT_EQ(receiver->nextIndex(), 1u);
  EXPECT_TRUE(messagesOf(1).empty()) << "3 waits for the cursor";
  step(1100);
  EXPECT_EQ(receiver->nextIndex(), 4u) << "the window gave up 1 and 2";
  ASSERT_EQ(messagesOf(1).size(), 1u);
  EXPECT_EQ(messagesOf(1)[0].first, 3u);
  receiver->acceptFragment(neighborOf(2), 4, 0x21, 0, nullptr, 0);
  EXPECT_EQ(endsOf(1), (std::vector<bool>{false}));
  step(3000);
  EXPECT_EQ(receiver->fragmentAt(2, false), nullptr);
  EXPECT_EQ(receiver->fragmentAt(3, false), nullptr);
  ASSERT_NE(receiver->fragmentAt(4, false), nullptr) << "the end of the stream stays for the neighbours";
  EXPECT_EQ(messagesOf(1).size(), 1u);
}

}  // namespace
}  // namespace RTMFP::test
