// The media message's header layout, payload growth and copies, and the
// message queues: pops that skip stream 0, counts by type, bounded appends.
#include "media/messages/TCMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace net {
namespace {

// Checks messages by comparing their raw header bytes as well as the getters, since a setter and
// getter with the same wrong byte order would agree with each other. Payload tests compare past
// the capacity to see the four zero bytes. Queue tests build short lists from stream ids, run one
// operation and read the ids back in order. Messages made with newTCMessage belong to the test
// until they are queued, and again once popped, so the tests end by deleting them singly or by
// emptying the queue.
std::vector<uint8_t> headerOf(const TCMessage& m) {
  return {m.header(), m.header() + TCMessage::kHeaderSize};
}

TEST(TCMessageTest, HeaderFieldsLieAsInATagHeader) {
  TCMessage m(0);
  EXPECT_EQ(headerOf(m), std::vector<uint8_t>(11, 0));
  EXPECT_EQ(m.next, nullptr);
  EXPECT_EQ(m.streamWord1, -1);
  EXPECT_EQ(m.streamWord2, -1);
  m.setType(kMessageVideo);
  m.setTimestamp(0x12345678);
  m.setStreamId(0xAABBCCDD);
  // The capacity is 0, so this also allocates 66,051 payload bytes.
  ASSERT_TRUE(m.setLength(0x010203));
  EXPECT_EQ(headerOf(m), (std::vector<uint8_t>{9, 1, 2, 3, 0x34, 0x56, 0x78, 0x12, 0xBB, 0xCC, 0xDD}))
      << "the timestamp's top byte last, the stream id's top byte lost";
  EXPECT_EQ(m.timestamp(), 0x12345678u);
  EXPECT_EQ(m.streamId(), 0xBBCCDDu);
  EXPECT_EQ(m.length(), 0x010203u);
}

TEST(TCMessageTest, TypesMapToTheirMediaKinds) {
  const struct {
    uint8_t type;
    int kind;
  } cases[] = {{8, 0}, {0x28, 0}, {9, 1}, {0x29, 1}, {23, 3}, {18, 2}, {20, 2}, {0x32, 2}, {1, 2}, {0, 2}};
  for (const auto& c : cases) EXPECT_EQ(TCMessage::mediaKind(c.type), c.kind) << int(c.type);
}

TEST(TCMessageTest, KeyFramesByTheFirstPayloadBytesFrameType) {
  struct Row {
    uint8_t first;
    bool key;
  };
  // The low four bits vary freely: 0x12 and 0x17 both mask to 0x10, while 0x27 masks to 0x20 and
  // 0x57 to 0x50.
  const Row rows[] = {{0x12, true},  {0x17, true},  {0x10, true}, {0x22, false},
                      {0x27, false}, {0x57, false}, {0x02, false}};
  for (const Row& row : rows) {
    TCMessage message(4);
    message.setType(kMessageAudio);  // the type is not looked at
    // Without a length of at least 1 the first byte would not count, and the true rows would fail.
    ASSERT_TRUE(message.setLength(1));
    message.payload()[0] = row.first;
    EXPECT_EQ(message.isKeyFrame(), row.key) << int(row.first);
  }
  // Length 0: none, whatever the payload holds.
  TCMessage empty(4);
  empty.setType(kMessageVideo);
  empty.payload()[0] = 0x12;
  EXPECT_FALSE(empty.isKeyFrame());
}

TEST(TCMessageTest, PayloadGrowsToTheLengthAndKeepsFourZeroBytesAfter) {
  TCMessage m(4);
  // A new payload's bytes are not initialised, so they are filled before anything compares them.
  std::memcpy(m.payload(), "abcd", 4);
  ASSERT_TRUE(m.setLength(4));
  EXPECT_EQ(m.capacity(), 4) << "no growth within the capacity";
  ASSERT_TRUE(m.appendPayload("efg", 3));
  EXPECT_EQ(m.capacity(), 7) << "exactly the requested length";
  EXPECT_EQ(m.length(), 7u);
  // 11 bytes are the 7 of the payload and the 4 zero bytes, which have moved to the new end.
  EXPECT_EQ(std::memcmp(m.payload(), "abcdefg\0\0\0\0", 11), 0);
  ASSERT_TRUE(m.reserve(2));
  EXPECT_EQ(std::memcmp(m.payload(), "ab\0\0\0\0", 6), 0) << "a smaller payload keeps its first bytes";
  EXPECT_FALSE(m.setLength(int32_t(TCMessage::kMaxLength) + 1)) << "beyond the header's 24 bits";
  // Sets the length without allocating, so the limit is reached while the payload stays at 2
  // bytes. The append must therefore be refused before it writes.
  m.setLengthField(TCMessage::kMaxLength);
  EXPECT_FALSE(m.appendPayload("x", 1)) << "an append past the 24 bits is refused";
  EXPECT_EQ(m.length(), TCMessage::kMaxLength);
}

TEST(TCMessageTest, CopyTakesTheWholeAllocationAndTheHeader) {
  TCMessage m(6);
  std::memcpy(m.payload(), "uvwxyz", 6);
  // The capacity stays 6, so "wxyz" lies beyond the length yet is still part of what a copy takes.
  m.setLength(2);
  m.setTimestamp(77);
  TCMessage* copy = m.copyTo(nullptr);
  EXPECT_EQ(copy->capacity(), 6);
  EXPECT_EQ(std::memcmp(copy->payload(), "uvwxyz", 6), 0) << "bytes past the length too";
  EXPECT_EQ(headerOf(*copy), headerOf(m));
  TCMessage* small = newTCMessage(1);
  // The target grows from 1 to 6 and is returned itself, so there are two messages to delete
  // below, not three.
  EXPECT_EQ(m.copyTo(small), small);
  EXPECT_EQ(small->capacity(), 6);
  EXPECT_EQ(std::memcmp(small->payload(), "uvwxyz", 6), 0);
  delete copy;
  delete small;
}

// A queue of messages whose stream ids are the given numbers.
TCMessage* queueOf(std::initializer_list<uint32_t> ids, uint8_t type = kMessageAudio) {
  TCMessage* head = nullptr;
  for (uint32_t id : ids) {
    TCMessage* m = newTCMessage(0);
    m->setStreamId(id);
    m->setType(type);
    // With limit -1 nothing is dropped, so the queue keeps the order of the ids.
    TCMessageQueue::appendBounded(&head, m, -1, 0);
  }
  return head;
}

std::vector<uint32_t> idsOf(const TCMessage* list) {
  std::vector<uint32_t> ids;
  for (; list; list = list->next) ids.push_back(list->streamId());
  return ids;
}

TEST(TCMessageQueueTest, PopSkipsStreamZeroOnlyWhenAsked) {
  TCMessage* head = queueOf({0, 0, 5, 6});
  TCMessage* m = TCMessageQueue::popFirst(&head, true);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->streamId(), 5u);
  EXPECT_EQ(m->next, nullptr);
  delete m;
  // The two skipped messages stay linked in front, in their old order.
  EXPECT_EQ(idsOf(head), (std::vector<uint32_t>{0, 0, 6}));
  m = TCMessageQueue::popFirst(&head, false);
  EXPECT_EQ(m->streamId(), 0u);
  delete m;
  TCMessage* zeros = queueOf({0});
  // The skipped message is still in the queue after the null result, so the queue has to be
  // emptied.
  EXPECT_EQ(TCMessageQueue::popFirst(&zeros, true), nullptr);
  TCMessageQueue::deleteAll(&zeros);
  TCMessageQueue::deleteAll(&head);
  EXPECT_EQ(head, nullptr);
  // deleteAll leaves a null head, which is a valid empty queue.
  EXPECT_EQ(TCMessageQueue::popFirst(&head, false), nullptr);
}

TEST(TCMessageQueueTest, CountsByTypeOrAll) {
  TCMessage* head = queueOf({1, 2});
  TCMessage* video = queueOf({3}, kMessageVideo);
  TCMessageQueue::appendBounded(&head, video, -1, 0);
  EXPECT_EQ(TCMessageQueue::count(head, -1), 3);
  EXPECT_EQ(TCMessageQueue::count(head, kMessageAudio), 2);
  EXPECT_EQ(TCMessageQueue::count(head, kMessageVideo), 1);
  EXPECT_EQ(TCMessageQueue::count(head, kMessageDataAmf0), 0);
  // Appending handed the video message over to this queue, so it is freed here with the others.
  TCMessageQueue::deleteAll(&head);
}

TEST(TCMessageQueueTest, ABoundedAppendDropsFromTheFrontOnlyWhenFullAndAskedTo) {
  const struct {
    int32_t limit, dropCount;
    std::vector<uint32_t> after;
  } cases[] = {
      {-1, 2, {1, 2, 3, 9}},  // no limit
      {3, 2, {3, 9}},         // full: the two oldest go
      {4, 2, {1, 2, 3, 9}},   // not full yet
      {3, 0, {1, 2, 3, 9}},   // no drop count: never drops
      {2, -1, {1, 2, 3, 9}},  // nor does a negative one
      {3, 5, {9}},            // more drops than messages empty the queue first
      {0, 1, {2, 3, 9}},
  };
  for (const auto& c : cases) {
    // Built anew for each case, because the append and its drops change the queue.
    TCMessage* head = queueOf({1, 2, 3});
    TCMessage* m = newTCMessage(0);
    m->setStreamId(9);
    // The test is count >= limit: 3 messages meet limit 3 and lose ids 1 and 2, but do not meet
    // limit 4. Limit 0 is an ordinary limit, so one message goes. The new message is appended
    // whatever was dropped, which is why id 9 ends every row.
    TCMessageQueue::appendBounded(&head, m, c.limit, c.dropCount);
    EXPECT_EQ(idsOf(head), c.after) << c.limit << " " << c.dropCount;
    TCMessageQueue::deleteAll(&head);
  }
}

}  // namespace
}  // namespace net
