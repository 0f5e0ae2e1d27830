// Posting records: the message, the holders and the request's expiry.
#include "net/p2p/groups/core/GroupPosting.h"

#include "net/p2p/groups/core/Group.h"

namespace RTMFP {

GroupPosting::GroupPosting(Group* group, RTMFPUtil::Data* id, uint32_t knownTime)
    : m_group(group),
      m_id(id),
      m_knownTime(knownTime),
      m_holders(RTMFPUtil::addressLess, RTMFPUtil::identityEqual, RTMFPUtil::retainObject,
                RTMFPUtil::releaseObject) {
  m_id->retain();
}

GroupPosting::~GroupPosting() {
  clearRequest();
  RTMFPUtil::releaseObject(m_message);
  m_id->release();
}

void GroupPosting::setMessage(const uint8_t* bytes, uint32_t length) {
  // The first copy wins and later calls keep it. The request is cleared as well, so its timer
  // cannot queue a fetch for a message already held.
  if (!m_message) m_message = new RTMFPUtil::Data(bytes, length, 0);
  m_hasMessage = true;
  clearRequest();
}

bool GroupPosting::isFetchable(uint32_t now) const {
  // A posting known at 5000 can be fetched until just before 125000, and only while no request is
  // running.
  return !m_hasMessage && !m_requestTimer && !m_requestedFrom &&
         RTMFPUtil::timeBefore(now, m_knownTime + kFetchableFor);
}

void GroupPosting::setRequest(Neighbor* neighbor, uint32_t expiry) {
  clearRequest();
  m_requestedFrom = neighbor;
  RTMFPUtil::retainObject(neighbor);
  m_requestTimer = m_group->instance()->setTimer(expiry, 0, onRequestTimer, this, false);
}

void GroupPosting::clearRequest() {
  if (m_requestTimer) m_requestTimer->cancel();
  m_requestTimer = nullptr;
  // The field is emptied before the release, so code reached through the release sees a posting
  // without a requester.
  RTMFPUtil::Object* requester = m_requestedFrom;
  m_requestedFrom = nullptr;
  RTMFPUtil::releaseObject(requester);
}

void GroupPosting::expireRequest() {
  if (!m_requestedFrom) return;
  RTMFPUtil::ReleasePool pool;
  // The pool reference keeps this posting alive through the rest of the method.
  pool.autorelease(retain());
  // The request must go first: queueFetch() asks isFetchable(), which refuses a posting that still
  // has a requester or timer.
  clearRequest();
  m_group->queueFetch(this);
}

void GroupPosting::onRequestTimer(RTMFPUtil::CallbackTimer*, uint32_t, RTMFPUtil::Object* user) {
  auto* posting = static_cast<GroupPosting*>(user);
  posting->m_requestTimer = nullptr;  // a one-shot timer leaves the list
  posting->expireRequest();
}

}  // namespace RTMFP
