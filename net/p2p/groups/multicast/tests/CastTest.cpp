// Publishing and receiving: messages cut into fragments, keep-alive and end
// fragments, the announcement's settings, playback's first message, the two
// delivery modes and the idle end.
#include <gtest/gtest.h>

#include "net/p2p/groups/multicast/tests/MulticastFixture.h"

namespace RTMFP::test {
namespace {

using CastTest = ReceiverTest;

TEST_F(CastTest, WritesAreCutIntoNumberedFragments) {
  struct Case {
    uint32_t length;
    std::vector<uint32_t> sizes;
  };
  const Case cases[] = {
      {0, {0}},
      {1, {1}},
      {1024, {1024}},
      {1025, {512, 513}},
      {2050, {683, 683, 684}},
      {3072, {1024, 1024, 1024}},
  };
  auto* publisher = streamOf(0)->asSendCast();
  for (const Case& c : cases) {
    const uint64_t first = publisher->nextSequence();
    const Bytes message(c.length, 0x5a);
    ASSERT_TRUE(publisher->write(message.data(), c.length)) << c.length;
    ASSERT_EQ(publisher->nextSequence() - first, c.sizes.size()) << c.length;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      const MulticastData* record = publisher->fragmentAt(first + i, false);
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->payloadLength(), c.sizes[i]) << c.length << " fragment " << i;
      const uint32_t remaining = uint32_t(c.sizes.size() - 1 - i);
      EXPECT_EQ(record->remaining(), remaining);
      const uint8_t flags = uint8_t((i == 0 ? 0x20 : 0x00) | (remaining ? 0x10 : 0x00));
      EXPECT_EQ(record->flags(), flags) << c.length << " fragment " << i;
      RTMFPUtil::Data wire;
      ASSERT_TRUE(MulticastNeighbor::encodeFragment(*record, &wire));
      EXPECT_EQ(wire.length(), 1u + 1u + (remaining ? 1u : 0u) + c.sizes[i])
          << "the remaining field with 0x10 only";
    }
  }
  EXPECT_FALSE(publisher->write(nullptr, 3)) << "missing bytes";
}

TEST_F(CastTest, TheAnnouncementCarriesTheSettings) {
  auto* publisher = streamOf(0)->asSendCast();
  const RTMFPUtil::Data* announcement = publisher->announcement();
  ASSERT_NE(announcement, nullptr);
  EXPECT_EQ(announcement->bytes()[0], 0x21);
  EXPECT_EQ(receiver->pushLimit(), 4u);
  EXPECT_EQ(textOf(receiver->name()), "stream-name");
  struct Case {
    const char* what;
    Bytes message;
    bool named;
    uint32_t window;
    uint32_t idle;
  };
  const Case cases[] = {
      {"window 10 gives 40", {0x21, 0x02, 0x01, 'n', 0x02, 0x03, 0x0a}, true, 40, 120000},
      {"idle 600000 gives 450000", {0x21, 0x02, 0x01, 'n', 0x04, 0x04, 0xa4, 0xcf, 0x40}, true, 8000, 450000},
      {"no name", {0x21, 0x02, 0x03, 0x0a}, false, 40, 120000},
      {"a zero length ends the list", {0x21, 0x02, 0x01, 'n', 0x00, 0x02, 0x03, 0x0a}, true, 8000, 120000},
      {"an unknown type is skipped", {0x21, 0x02, 0x09, 'z', 0x02, 0x01, 'n'}, true, 8000, 120000},
  };
  for (const Case& c : cases) {
    RecvCast stream(memberGroup(2));
    EXPECT_EQ(stream.parseAnnouncement(c.message.data(), uint32_t(c.message.size())), c.named) << c.what;
    EXPECT_EQ(stream.windowDuration(), c.window) << c.what;
    EXPECT_EQ(stream.idleTimeout(), c.idle) << c.what;
    stream.close();
  }
  const Bytes refused[] = {
      {},
      {0x22, 0x02, 0x01, 'n'},
      {0x21, 0x05, 0x01, 'n'},                                 // longer than the message
      {0x21, 0x02, 0x01, 'n', 0x02, 0x01, 'm'},                // a second name
      {0x21, 0x07, 0x03, 0x90, 0x80, 0x80, 0x80, 0x00, 0x02},  // past 32 bits
      {0x21, 0x02, 0x01, 'n', 0x03, 0x00, 0x01, 0x02},         // a type 0 without an adapter to read it
  };
  for (const Bytes& message : refused) {
    RecvCast stream(memberGroup(2));
    EXPECT_FALSE(stream.parseAnnouncement(message.data(), uint32_t(message.size())));
    stream.close();
  }
}

TEST_F(CastTest, KeepAliveAndEndFragmentsAreNeverDelivered) {
  control(2, {0x22, 0x01});
  fragment(2, {0x20, 0x01, 'a'});
  fragment(2, {0x22, 0x02});
  fragment(2, {0x20, 0x03, 'b'});
  EXPECT_EQ(receiver->nextIndex(), 4u);
  fragment(2, {0x21, 0x04});
  ASSERT_EQ(messagesOf(1).size(), 2u);
  EXPECT_EQ(messagesOf(1)[0].bytes, (Bytes{'a'}));
  EXPECT_EQ(messagesOf(1)[1].bytes, (Bytes{'b'}));
  EXPECT_EQ(messagesOf(1)[1].first, 3u);
  EXPECT_EQ(endsOf(1), (std::vector<bool>{false})) << "the end, not timed out";
  EXPECT_FALSE(receiver->isActive());
  fragment(2, {0x20, 0x05, 'c'});
  EXPECT_EQ(messagesOf(1).size(), 2u);
}

TEST_F(CastTest, ThePublisherWritesKeepAlivesAndItsEnd) {
  auto* publisher = streamOf(0)->asSendCast();
  publisher->setKeepAlive(500, true);
  ASSERT_TRUE(publisher->write(reinterpret_cast<const uint8_t*>("x"), 1));
  step(400);
  ASSERT_TRUE(publisher->write(reinterpret_cast<const uint8_t*>("y"), 1));
  step(400);
  EXPECT_EQ(publisher->nextSequence(), 3u) << "a write moves the silence's deadline";
  step(200);
  ASSERT_EQ(publisher->nextSequence(), 4u);
  EXPECT_EQ(publisher->fragmentAt(3, false)->flags(), 0x22);
  publisher->setKeepAlive(500, false);
  step(1000);
  EXPECT_EQ(publisher->fragmentAt(4, false)->flags(), 0x20);
  publisher->unpublish();
  const uint64_t last = publisher->nextSequence() - 1;
  EXPECT_EQ(publisher->fragmentAt(last, false)->flags(), 0x21);
  EXPECT_FALSE(publisher->write(reinterpret_cast<const uint8_t*>("z"), 1)) << "no longer active";
  step(2000);
  EXPECT_EQ(publisher->nextSequence(), last + 1) << "no keep-alive after the end";
}

TEST_F(CastTest, PlaybackStartsAtTheLowestRecord) {
  auto* fresh = new RecvCast(memberGroup(1));
  fresh->setNeighborMaker(&wire);
  streams.push_back(fresh);
  const Bytes announcement(streamOf(0)->announcement()->bytes(),
                           streamOf(0)->announcement()->bytes() + streamOf(0)->announcement()->length());
  ASSERT_TRUE(fresh->parseAnnouncement(announcement.data(), uint32_t(announcement.size())));
  MulticastNeighbor* from = fresh->neighborFor(groupNeighbor(1, 2), true);
  // 5 and 6 end a message whose first fragment came before playback.
  fresh->acceptFragment(from, 5, 0x10, 1, reinterpret_cast<const uint8_t*>("p"), 1);
  fresh->acceptFragment(from, 6, 0x00, 0, reinterpret_cast<const uint8_t*>("q"), 1);
  fresh->acceptFragment(from, 7, 0x20, 0, reinterpret_cast<const uint8_t*>("r"), 1);
  ASSERT_TRUE(fresh->accept(reinterpret_cast<void*>(intptr_t(9)), RecvCast::kInOrder));
  EXPECT_FALSE(fresh->accept(nullptr, RecvCast::kInOrder)) << "once";
  const auto& delivered = users.messages[reinterpret_cast<void*>(intptr_t(9))];
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].bytes, (Bytes{'r'}));
  EXPECT_EQ(fresh->metadata(), nullptr) << "an announcement without metadata";
  // A stream stopped before it was accepted is never accepted.
  auto* stopped = new RecvCast(memberGroup(1));
  stopped->setNeighborMaker(&wire);
  streams.push_back(stopped);
  ASSERT_TRUE(stopped->parseAnnouncement(announcement.data(), uint32_t(announcement.size())));
  stopped->stopDelivery();
  EXPECT_FALSE(stopped->accept(reinterpret_cast<void*>(intptr_t(10)), RecvCast::kInOrder));
  EXPECT_FALSE(stopped->isActive());
  EXPECT_EQ(fresh->nextIndex(), 8u);
  EXPECT_EQ(fresh->fragmentAt(4, true), nullptr) << "nothing below the first record";
}

TEST_F(CastTest, ModeOneDeliversACompleteMessageOnce) {
  auto* fresh = new RecvCast(memberGroup(1));
  fresh->setNeighborMaker(&wire);
  streams.push_back(fresh);
  const RTMFPUtil::Data* announcement = streamOf(0)->announcement();
  ASSERT_TRUE(fresh->parseAnnouncement(announcement->bytes(), announcement->length()));
  ASSERT_TRUE(fresh->accept(reinterpret_cast<void*>(intptr_t(9)), RecvCast::kComplete));
  MulticastNeighbor* from = fresh->neighborFor(groupNeighbor(1, 2), true);
  // Message A is 1..3, B is 4..5; A's middle fragment comes last.
  fresh->acceptFragment(from, 1, 0x30, 2, reinterpret_cast<const uint8_t*>("a1"), 2);
  fresh->acceptFragment(from, 3, 0x00, 0, reinterpret_cast<const uint8_t*>("a3"), 2);
  fresh->acceptFragment(from, 4, 0x30, 1, reinterpret_cast<const uint8_t*>("b1"), 2);
  fresh->acceptFragment(from, 5, 0x00, 0, reinterpret_cast<const uint8_t*>("b2"), 2);
  const auto& delivered = users.messages[reinterpret_cast<void*>(intptr_t(9))];
  ASSERT_EQ(delivered.size(), 1u) << "B is complete before A";
  EXPECT_EQ(delivered[0].bytes, (Bytes{'b', '1', 'b', '2'}));
  fresh->acceptFragment(from, 2, 0x10, 1, reinterpret_cast<const uint8_t*>("a2"), 2);
  ASSERT_EQ(delivered.size(), 2u) << "B is not delivered again when the cursor passes it";
  EXPECT_EQ(delivered[1].bytes, (Bytes{'a', '1', 'a', '2', 'a', '3'}));
  EXPECT_EQ(delivered[1].count, 3u);
  EXPECT_EQ(fresh->nextIndex(), 6u);
}

TEST_F(CastTest, ASilentPublisherEndsTheStreamAfterTheIdleTimeout) {
  receiver->setIdleTimeout(3000);
  control(2, {0x22, 0x01});
  step(2000);
  fragment(2, {0x20, 0x01, 'a'});
  step(2500);
  EXPECT_TRUE(endsOf(1).empty()) << "the fragment restarted the silence";
  step(1000);
  EXPECT_EQ(endsOf(1), (std::vector<bool>{true}));
  EXPECT_TRUE(receiver->isClosed());
  EXPECT_EQ(receiver->neighborCount(), 0) << "the exchange ends at once";
  step(MulticastStream::kLingerTime);
  EXPECT_EQ(receiver->recordCount(), 0) << "closed a linger time later";
}

}  // namespace
}  // namespace RTMFP::test
