// What neighbours say to each other about postings: identifiers announced
// (0x30), a posting asked for (0x3a) and answered with the message on the
// data flow or as not held (0x3e), short postings pushed whole.
#include "net/p2p/groups/core/Group.h"
#include "net/p2p/groups/core/GroupPosting.h"
#include "net/p2p/groups/core/Neighbor.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/SendFlow.h"

namespace RTMFP {

using RTMFPUtil::Data;

namespace {

// Posting requests and their answers wait five seconds for their first
// transmission and are then retransmitted without limit.
constexpr int32_t kPostingQueueLimit = 5000;
constexpr int32_t kNoRetransmitLimit = -2;

}  // namespace

// Each posting flow is opened on first use and then kept in its slot, so later calls return the
// same flow. A new one is opened only while the link is open, so every caller has to handle null.
SendFlow* Neighbor::postingFlow(bool data) {
  SendFlow*& slot = data ? m_postingDataOut : m_postingOut;
  if (!slot && isOpen()) {
    slot = openReturnFlow(data ? kGroupMetadataPostingData : kGroupMetadataPosting, kControlPriority,
                          data ? kGroupFlowPostingData : kGroupFlowPosting);
  }
  return slot;
}

void Neighbor::queueAnnouncement(GroupPosting* posting) {
  if (posting && isOpen()) m_postingsToAnnounce.add(posting);
}

int32_t Neighbor::announcePostings() {
  if (!isOpen()) {
    m_postingsToAnnounce.removeAll();
    return 0;
  }
  RTMFPUtil::ReleasePool pool;
  // Keeps this neighbour alive until the function returns, whatever the flow writes set off.
  pool.autorelease(retain());
  Data held;
  const uint8_t type = kPostingHeld;
  held.appendBytes(&type, 1);
  int32_t count = 0;
  while (auto* posting = static_cast<GroupPosting*>(m_postingsToAnnounce.firstObject())) {
    // Retained before it leaves the set, whose reference may be the last one.
    pool.autorelease(posting->retain());
    m_postingsToAnnounce.removeFirst();
    // A posting without its message cannot be served on request, and a peer already listed as
    // holder needs no announcement.
    if (!posting->hasMessage() || posting->holders().contains(this)) continue;
    const Data* message = posting->message();
    // Up to twice the identifier's length, sending the message whole costs less than announcing,
    // requesting and answering. With a 32-byte identifier, 64 bytes go whole and 65 are announced.
    if (message->length() > 2 * posting->id()->length()) {
      if (held.appendData(posting->id())) ++count;
      continue;
    }
    SendFlow* flow = postingFlow(true);
    if (flow && flow->write(message->bytes(), message->length())) ++count;
  }
  // A length of 1 is the type byte alone: no identifier was gathered.
  if (held.length() > 1) {
    SendFlow* flow = postingFlow(false);
    if (!flow || !flow->write(held.bytes(), held.length())) return 0;
  }
  return count;
}

bool Neighbor::writePosting(uint8_t type, const Data* id) {
  SendFlow* flow = postingFlow(false);
  if (!flow || !id) return false;
  Data message;
  const int32_t lifetime[2] = {kPostingQueueLimit, kNoRetransmitLimit};
  // Only a request carries the lifetime pair; a not-held answer goes out with none.
  return message.appendBytes(&type, 1) && message.appendData(id) &&
         flow->write(message.bytes(), message.length(), type == kPostingRequest ? lifetime : nullptr);
}

bool Neighbor::requestPosting(GroupPosting* posting) {
  if (!posting || !writePosting(kPostingRequest, posting->id())) return false;
  // The successful write went through `postingFlow(false)`, so `m_postingOut` is set here. With a
  // retransmission timeout of 250 ms, the request is given 10250 ms.
  posting->setRequest(this, m_postingOut->sessionRetransmissionTimeout() + kRequestGrace);
  return true;
}

void Neighbor::onPostingMessage(const uint8_t* bytes, uint32_t length) {
  if (!bytes || length == 0) return;
  const uint8_t* ids = bytes + 1;
  const uint32_t idsLength = length - 1;
  switch (bytes[0]) {
    case kPostingHeld:
      // Reads whole identifiers only; a shorter remainder at the end is ignored.
      for (uint32_t at = 0; at + GroupPosting::kIdLength <= idsLength; at += GroupPosting::kIdLength) {
        GroupPosting* posting = m_group->postingForBytes(ids + at, GroupPosting::kIdLength, true);
        if (!posting) continue;
        posting->holders().add(this);
        m_group->queueFetch(posting);
      }
      break;
    case kPostingRequest: {
      GroupPosting* posting = m_group->postingForBytes(ids, idsLength, false);
      // An unknown posting, one without its message and a missing data flow all leave this null
      // and lead to the not-held answer.
      SendFlow* data = posting && posting->hasMessage() ? postingFlow(true) : nullptr;
      if (data) {
        // The queue limit grows with the round trip: 120 ms gives 5120 ms.
        const int32_t lifetime[2] = {int32_t(kPostingQueueLimit + data->sessionSmoothedRTT()),
                                     kNoRetransmitLimit};
        data->write(posting->message()->bytes(), posting->message()->length(), lifetime);
        break;
      }
      Data id(ids, idsLength, 0);
      writePosting(kPostingNotHeld, &id);
      break;
    }
    case kPostingNotHeld:
    case kPostingNotHeld39: {
      GroupPosting* posting = m_group->postingForBytes(ids, idsLength, false);
      if (!posting) break;
      RTMFPUtil::ReleasePool pool;
      pool.autorelease(posting->retain());
      // Only 0x3e withdraws the peer as holder; 0x39 leaves it listed. Either one ends the pending
      // request, but only if this neighbour was the one asked.
      if (bytes[0] == kPostingNotHeld) posting->holders().removeIdentical(this);
      if (posting->requestedFrom() == this) posting->expireRequest();
      break;
    }
    default:
      break;
  }
}

void Neighbor::onPostingData(const uint8_t* bytes, uint32_t length) {
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  m_group->post(bytes, length, this, false);
}

}  // namespace RTMFP
