// One posting of a group: a message every member should see once, filed
// under its 8-byte identifier (the first 8 bytes of the message's digest).
// It keeps when it became known, the neighbours that announced holding it,
// and the neighbour it is being requested from with the request's expiry.
//
// Invariant: the message, once held, never changes; a posting with a
// requester has a request timer and the other way round; holders and the
// requester are retained, and the group breaks those references when a
// neighbour closes or the posting leaves the group.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/SortedCollection.h"
#include "net/p2p/transport/util/Timer.h"

namespace RTMFP {

class Group;
class Neighbor;

class GroupPosting : public RTMFPUtil::Object {
 public:
  static constexpr uint32_t kIdLength = 8;
  // How long after it became known a posting may still be fetched.
  static constexpr uint32_t kFetchableFor = 120000;

  GroupPosting(Group* group, RTMFPUtil::Data* id, uint32_t knownTime);
  ~GroupPosting() override;

  RTMFPUtil::Data* id() const { return m_id; }
  uint32_t knownTime() const { return m_knownTime; }
  bool hasMessage() const { return m_hasMessage; }
  const RTMFPUtil::Data* message() const { return m_message; }
  // Copies the message when none is held yet; ends any request.
  void setMessage(const uint8_t* bytes, uint32_t length);
  bool isFetchable(uint32_t now) const;
  bool isQueued() const { return m_queued; }
  void setQueued(bool queued) { m_queued = queued; }

  RTMFPUtil::Set& holders() { return m_holders; }
  Neighbor* requestedFrom() const { return m_requestedFrom; }
  // The request now with the neighbour, expiring after the delay.
  void setRequest(Neighbor* neighbor, uint32_t expiry);
  // Ends the request at once; the group fetches the posting again.
  void expireRequest();
  void clearRequest();

 private:
  static void onRequestTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);

  Group* m_group;  // the owner
  RTMFPUtil::Data* m_id;
  RTMFPUtil::Data* m_message = nullptr;
  uint32_t m_knownTime;
  Neighbor* m_requestedFrom = nullptr;
  RTMFPUtil::CallbackTimer* m_requestTimer = nullptr;  // held by the endpoint's list
  RTMFPUtil::Set m_holders;                            // of Neighbor
  bool m_hasMessage = false;
  bool m_queued = false;
};

}  // namespace RTMFP
