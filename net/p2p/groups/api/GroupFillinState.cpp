// A stream's fill-in state: its counters and its reply flow's messages.
#include "net/p2p/groups/api/GroupFillinState.h"

#include <iterator>

#include "net/p2p/groups/api/NativeMulticastStats.h"
#include "net/p2p/groups/multicast/RecvCast.h"
#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/RTMPMetadataAdapter.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/SendFlow.h"

namespace RTMFP {

// Counts what a stream receives through its group and from the server, and sends requests, replies
// and reports on a reply flow. The send methods encode a message and hand it to write, which goes
// through ensureSendFlow, so the first send opens the flow. Once close has set m_closed, no new
// reply flow can be opened. The assertion keeps the copy loop in statistics matched to the size of
// streamCounters.
static_assert(MulticastStream::kCounterCount == std::size(FillinStatistics{}.streamCounters));

GroupFillinState::GroupFillinState(RecvCast* stream, RecvFlow* receiveFlow)
    : m_stream(static_cast<RecvCast*>(RTMFPUtil::retainObject(stream))),
      m_receiveFlow(static_cast<RecvFlow*>(RTMFPUtil::retainObject(receiveFlow))) {}

GroupFillinState::~GroupFillinState() {
  RTMFPUtil::releaseObject(m_sendFlow);
  RTMFPUtil::releaseObject(m_receiveFlow);
  RTMFPUtil::releaseObject(m_stream);
}

void GroupFillinState::countGroupMessage(uint64_t firstSequence, uint32_t fragmentCount, uint32_t bytes) {
  if (fragmentCount == 0) return;
  m_groupFragments += fragmentCount;
  m_groupBytes += bytes;
  // The fragments have consecutive numbers, so 3 fragments from 10 end at 12. Without the early
  // return a count of zero would give the number before the first, and wrap around at sequence 0.
  const uint64_t last = firstSequence + fragmentCount - 1;
  // A message that arrives late, with lower numbers, still adds to the totals but never lowers
  // this mark.
  if (last > m_highestSequence) m_highestSequence = last;
}

void GroupFillinState::countFillinFragment(uint32_t bytes) {
  ++m_fillinFragments;
  m_fillinBytes += bytes;
}

bool GroupFillinState::ensureSendFlow() {
  // A reply flow that was opened and has since closed is not replaced; sends fail from then on.
  if (m_sendFlow) return m_sendFlow->isOpen();
  if (m_closed || !m_receiveFlow || !m_receiveFlow->isOpen()) return false;
  RTMFPUtil::ReleasePool pool;
  auto* metadata = pool.autorelease(new RTMPMetadata());
  if (!metadata->setKind(RTMPMetadata::kFC)) return false;
  SendFlow* flow = m_receiveFlow->endpoint()->openFlowInSession(m_receiveFlow, metadata, kReplyFlowBuffer,
                                                                kReplyFlowPriority, this);
  if (!flow) return false;
  flow->setKind(kReplyFlow);
  if (!flow->setReturnAssociation(m_receiveFlow->flowId(), m_receiveFlow->session()) ||
      !flow->setAPIAdapter(m_receiveFlow->apiAdapter())) {
    // m_sendFlow is still unset here, so a later call can try again with a new flow. The context
    // is cleared first so that closing this one does not report back to the state.
    flow->setUserContext(nullptr);
    flow->close();
    return false;
  }
  m_sendFlow = static_cast<SendFlow*>(flow->retain());
  return true;
}

bool GroupFillinState::write(const RTMFPUtil::Data& message, const int32_t* lifetime) {
  return ensureSendFlow() && m_sendFlow->write(message.bytes(), message.length(), lifetime);
}

bool GroupFillinState::sendFillinRequest(uint64_t index) {
  RTMFPUtil::Data message;
  const int32_t lifetime[2] = {kRequestLifetime, kRequestLifetime};
  return encodeFillinRequest(index, &message) && write(message, lifetime);
}

bool GroupFillinState::sendFragmentReply(uint64_t value) {
  RTMFPUtil::Data message;
  return encodeFragmentReply(value, &message) && write(message, nullptr);
}

FillinStatistics GroupFillinState::statistics(const NativeMulticastStats* native) const {
  FillinStatistics statistics;
  if (native) statistics.native = FillinStatistics::Native{native->datagrams(), native->bytes()};
  statistics.highestSequence = m_highestSequence;
  statistics.groupFragments = m_groupFragments;
  statistics.groupBytes = m_groupBytes;
  statistics.fillinFragments = m_fillinFragments;
  statistics.fillinBytes = m_fillinBytes;
  for (int32_t counter = 0; counter < MulticastStream::kCounterCount; ++counter)
    statistics.streamCounters[counter] = m_stream ? m_stream->counter(MulticastStream::Counter(counter)) : 0;
  return statistics;
}

bool GroupFillinState::sendStatisticsReport(const NativeMulticastStats* native) {
  RTMFPUtil::Data message;
  return encodeStatisticsReport(statistics(native), &message) && write(message, nullptr);
}

void GroupFillinState::close(const NativeMulticastStats* native) {
  if (m_closed) return;
  RTMFPUtil::ReleasePool pool;
  // Detaching from the flows may drop the last outside reference, so this one keeps the members
  // valid until the method returns.
  pool.autorelease(retain());
  // Set before the flows are touched, so a nested call to close returns at once.
  m_closed = true;
  if (m_receiveFlow) {
    m_receiveFlow->setUserContext(nullptr);
    m_receiveFlow->close();
  }
  if (!m_sendFlow) return;
  // The report still passes ensureSendFlow although m_closed is set, because an existing flow is
  // judged only by whether it is open. It has to go out before the flow is closed below.
  if (m_sendFlow->isOpen()) sendStatisticsReport(native);
  m_sendFlow->setUserContext(nullptr);
  m_sendFlow->close();
}

}  // namespace RTMFP
