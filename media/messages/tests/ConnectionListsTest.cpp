// A connection's responder list, its pending remoting calls with the
// HTTP-remoting flag, and unlinking from a list of streams.
#include "media/messages/ConnectionLists.h"

#include <gtest/gtest.h>

namespace net {
namespace {

// Counts its deletions, so the test sees which records the list freed.
struct CountedRecord : ResponderRecord {
  // The responder is an invented address computed from the call id, 0x1010 for id 2, good for
  // comparing pointers and not for dereferencing.
  CountedRecord(int32_t callId, int* deleted)
      : ResponderRecord(reinterpret_cast<velmora::ScriptObject*>(uintptr_t(0x1000 + callId * 8)), callId),
        deleted(deleted) {}
  ~CountedRecord() override { ++*deleted; }
  int* deleted;
};

// Must use the same formula as CountedRecord, or the lookups below would compare unrelated
// addresses.
velmora::ScriptObject* responderOf(int32_t callId) {
  return reinterpret_cast<velmora::ScriptObject*>(uintptr_t(0x1000 + callId * 8));
}

TEST(ConnectionListsTest, RespondersAreFoundRemovedAndDeletedByCallId) {
  int deleted = 0;
  ResponderRecord* head = nullptr;
  for (int32_t id : {1, 2, 3}) responderListPush(&head, new CountedRecord(id, &deleted));
  EXPECT_EQ(head->callId, 3) << "pushed at the front";
  EXPECT_EQ(responderListFind(head, 2), responderOf(2));
  EXPECT_EQ(responderListFind(head, 9), nullptr);
  EXPECT_TRUE(responderListRemove(&head, 2));
  EXPECT_EQ(deleted, 1);
  // The second removal finds nothing, so the deletion count stays at 1.
  EXPECT_FALSE(responderListRemove(&head, 2));
  EXPECT_EQ(responderListFind(head, 2), nullptr);
  responderListDeleteAll(&head);
  EXPECT_EQ(head, nullptr);
  // One from the removal and two from emptying the list: no record is freed twice.
  EXPECT_EQ(deleted, 3);
}

TEST(ConnectionListsTest, TheRemotingFlagClearsWhenThePendingListEmpties) {
  PendingCalls calls;
  // The packets are locals, so the pending list must only unlink them and never delete them.
  PendingPacket a, b, stranger;
  calls.httpRemoting = true;
  calls.addPendingCall(&a);
  calls.addPendingCall(&b);
  EXPECT_TRUE(calls.hasPendingCall(&a));
  EXPECT_FALSE(calls.hasPendingCall(&stranger));
  calls.removePendingCall(&a);
  EXPECT_FALSE(calls.hasPendingCall(&a));
  EXPECT_TRUE(calls.httpRemoting) << "b is still out";
  calls.removePendingCall(&b);
  EXPECT_FALSE(calls.httpRemoting);
  // Set again by hand with the list already empty, so that removing a packet that was never added
  // shows the flag's rule by itself.
  calls.httpRemoting = true;
  calls.removePendingCall(&stranger);
  EXPECT_FALSE(calls.httpRemoting) << "removing from an empty list clears it too";
}

struct Stream {
  Stream* next = nullptr;
};

TEST(ConnectionListsTest, UnlinkingAStreamClearsItsLink) {
  Stream s1, s2, s3, outside;
  s1.next = &s2;
  s2.next = &s3;
  Stream* head = &s1;
  // A middle item first, then the head, where the head pointer itself has to move on.
  EXPECT_TRUE(unlinkListItem(&head, &s2));
  EXPECT_EQ(s1.next, &s3);
  EXPECT_EQ(s2.next, nullptr);
  EXPECT_TRUE(unlinkListItem(&head, &s1));
  EXPECT_EQ(head, &s3);
  // An item that was never linked is reported as not found.
  EXPECT_FALSE(unlinkListItem(&head, &outside));
}

}  // namespace
}  // namespace net
