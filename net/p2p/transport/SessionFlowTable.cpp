// One session's flows: registration, the chunks the session hands on, new
// receive flows with their options, and the per-priority data writing.
#include "net/p2p/transport/SessionFlowTable.h"

#include "net/p2p/transport/IMetadataAdapter.h"
#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/SendFlow.h"
#include "net/p2p/transport/Session.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

namespace {

// Tested against a data chunk's flags: when set, an option list stands before the fragment bytes.
constexpr uint8_t kChunkHasOptions = 0x80;
constexpr uint64_t kOptionMetadata = 0;
constexpr uint64_t kOptionReturnAssociation = 10;
// An unknown option type below this refuses the new flow, while one from here up is skipped: type
// 8191 refuses, type 8192 does not.
constexpr uint64_t kFirstIgnoredOption = 8192;

// A new flow's options: its metadata bytes, its return association and
// whether an unknown mandatory option marks it for refusal.
struct FlowOptions {
  // Points into the received chunk and is not a copy, so it may be used only while the packet's
  // bytes last. Null means no metadata option came, which differs from an option with zero bytes
  // of metadata.
  const uint8_t* metadata = nullptr;
  uint32_t metadataLength = 0;
  bool hasReturnAssociation = false;
  uint64_t returnFlowId = 0;
  bool refuse = false;
};

// Reads the option list at `at`; answers the first byte after it, or null
// when it is malformed.
const uint8_t* readFlowOptions(const uint8_t* at, const uint8_t* end, FlowOptions* options) {
  // Each option is a length, a type and a value, where the length covers type and value together
  // and a zero length ends the list. The bytes 02 0A 05 00 give length 2, type 10 and return flow
  // 5, then the end; the answer points just past the 00.
  for (;;) {
    uint64_t length = 0;
    int used = RTMFPUtil::vluDecode(at, &length, end);
    if (used <= 0) return nullptr;
    at += used;
    if (length == 0) return at;
    // Checked against the bytes left before the end pointer is formed, so a huge length cannot
    // carry it past the chunk.
    if (length > uint64_t(end - at)) return nullptr;
    const uint8_t* valueEnd = at + length;
    uint64_t type = 0;
    // Bounded by this option's own end, so a type cannot run on into the next option.
    if ((used = RTMFPUtil::vluDecode(at, &type, valueEnd)) <= 0) return nullptr;
    const uint8_t* value = at + used;
    if (type == kOptionMetadata) {
      options->metadata = value;
      options->metadataLength = uint32_t(valueEnd - value);
    } else if (type == kOptionReturnAssociation) {
      if (RTMFPUtil::vluDecode(value, &options->returnFlowId, valueEnd) <= 0) return nullptr;
      options->hasReturnAssociation = true;
    } else if (type < kFirstIgnoredOption) {
      options->refuse = true;
    }
    // Moves by the stated length, not by what was read, so spare bytes after a return flow ID are
    // ignored. When an option repeats, the last one wins.
    at = valueEnd;
  }
}

bool closeRecvFlowEntry(uint64_t, RTMFPUtil::Object* value, void*) {
  static_cast<RecvFlow*>(value)->onSessionGone();
  return true;
}

bool notifyRecvFlowEntry(uint64_t, RTMFPUtil::Object* value, void*) {
  static_cast<RecvFlow*>(value)->notifyAddressChanged();
  return true;
}

}  // namespace

SessionFlowTable::SessionFlowTable()
    : m_sendFlows(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_owing(RTMFPUtil::retainObject, RTMFPUtil::releaseObject) {}

SessionFlowTable::~SessionFlowTable() = default;

// --- Registration.

uint32_t SessionFlowTable::registerSendFlow(SendFlow* flow) {
  // The list index serves as the flow ID, which makes the lookup by ID a plain index access and
  // leaves 0 free to mean failure.
  const int32_t index = m_sendFlows.append(flow);
  return index > 0 ? uint32_t(index) : 0;
}

void SessionFlowTable::unregisterSendFlow(SendFlow* flow) {
  const int32_t index = int32_t(flow->flowId());
  // The slot must still hold this very flow; otherwise a stale or repeated call would remove
  // another flow listed under the same index.
  if (index <= 0 || m_sendFlows.objectAt(index) != flow) return;
  // The ready lists hold no references, so the flow must leave them before the owning list lets go
  // of what may be its last reference.
  for (RTMFPUtil::List& ready : m_ready) {
    const int32_t at = ready.indexOf(flow);
    if (at > 0) ready.removeAt(at);
  }
  m_sendFlows.removeAt(index);
}

SendFlow* SessionFlowTable::sendFlow(uint32_t flowId) const {
  // A larger ID would turn negative in the cast to a list index.
  if (flowId == 0 || flowId > uint32_t(INT32_MAX)) return nullptr;
  return static_cast<SendFlow*>(m_sendFlows.objectAt(int32_t(flowId)));
}

bool SessionFlowTable::enqueueSendFlow(Session* session, SendFlow* flow, int32_t priority) {
  if (priority < 0 || priority >= kPriorityCount) return false;
  RTMFPUtil::List& ready = m_ready[priority];
  // A flow stands at most once in a priority's list, but a repeated call still asks the session to
  // transmit.
  if (ready.indexOf(flow) <= 0 && ready.append(flow) <= 0) return false;
  return session->requestTransmit(priority);
}

void SessionFlowTable::forEachSendFlow(void (*function)(SendFlow* flow, void* context), void* context) {
  // A call may take other flows off the table (a user closes a failed data
  // channel's sibling channels, a group neighbour all of its flows, from the
  // notice), so the walk goes over a counted snapshot of the flows listed
  // when it began, each while it is still listed.
  RTMFPUtil::List listed(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  listed.appendList(&m_sendFlows);
  for (int32_t index = listed.next(0); index > 0; index = listed.next(index)) {
    auto* flow = static_cast<SendFlow*>(listed.objectAt(index));
    // The snapshot's reference keeps a flow that has left the table alive, so its ID can still be
    // read here.
    if (m_sendFlows.objectAt(int32_t(flow->flowId())) == flow) function(flow, context);
  }
}

bool SessionFlowTable::addRecvFlow(uint64_t flowId, RecvFlow* flow) {
  return m_recvFlows.setObjectForIndex(flow, flowId);
}

RecvFlow* SessionFlowTable::recvFlow(uint64_t flowId) {
  return static_cast<RecvFlow*>(m_recvFlows.objectForIndex(flowId));
}

void SessionFlowTable::forgetRecvFlow(uint64_t flowId) {
  RecvFlow* flow = recvFlow(flowId);
  if (!flow) return;
  const int32_t at = m_owing.indexOf(flow);
  if (at > 0) m_owing.removeAt(at);
  // Done while the table still holds its reference, since the removal below may free the flow.
  flow->leaveTable();
  m_recvFlows.removeObjectForIndex(flowId);
}

void SessionFlowTable::owe(RecvFlow* flow) {
  // One entry per flow, so several chunks arriving before the next acknowledgement are answered by
  // one.
  if (m_owing.indexOf(flow) <= 0) m_owing.append(flow);
}

// --- What the session hands on.

bool SessionFlowTable::onUserData(Session* session, uint8_t flags, uint64_t flowId, uint64_t sequenceNumber,
                                  uint64_t forwardSequenceNumber, const uint8_t* fragment, uint32_t length) {
  const uint8_t* at = fragment;
  const uint8_t* end = fragment + length;
  FlowOptions options;
  // Options are parsed for known flows too, since the fragment starts after them, but their values
  // matter only when the chunk opens a flow.
  if (flags & kChunkHasOptions) {
    at = readFlowOptions(at, end, &options);
    if (!at) return false;
  }
  RTMFPUtil::ReleasePool pool;
  RecvFlow* flow = recvFlow(flowId);
  if (!flow) {
    if (m_recvFlows.count() >= kMaxRecvFlows) return true;
    Instance* endpoint = session->instance();
    IMetadataAdapter* metadataAdapter = endpoint->metadataAdapter();
    RTMFPUtil::Object* metadata = nullptr;
    bool decoded = false;
    bool isGroupFlow = false;
    // A flow whose first chunk brings no metadata is refused.
    bool refuse = options.refuse || !options.metadata;
    if (!refuse) {
      decoded = metadataAdapter->decodeMetadata(options.metadata, options.metadataLength, &metadata);
      uint32_t groupValue = 0;
      // Group flows belong to the endpoint's groups controller; without one
      // they are refused.
      isGroupFlow = decoded && metadataAdapter->getGRValue(metadata, &groupValue);
      if (isGroupFlow && !endpoint->groupsFlowAdapter()) refuse = true;
    }
    SendFlow* returnFlow = nullptr;
    if (options.hasReturnAssociation) {
      // The range is checked before narrowing: 4294967297 would otherwise become 1 and name an
      // unrelated send flow.
      returnFlow = options.returnFlowId <= UINT32_MAX ? sendFlow(uint32_t(options.returnFlowId)) : nullptr;
      if (!returnFlow || !returnFlow->isOpen()) {
        returnFlow = nullptr;
        refuse = true;
      }
    }
    // A refused flow is created and listed as well, so later chunks with its ID find it instead of
    // opening it again. The pool drops the creating reference on return.
    flow = pool.autorelease(new RecvFlow(session, this, flowId, returnFlow, metadata, decoded));
    // The adapter must be set before the opening notice below, which goes through it. For a group
    // flow the groups adapter replaces the return flow's.
    if (returnFlow) flow->setAPIAdapter(returnFlow->apiAdapter());
    if (isGroupFlow && !refuse) flow->setAPIAdapter(endpoint->groupsFlowAdapter());
    if (!addRecvFlow(flowId, flow)) return false;
    if (refuse || !decoded) {
      flow->reject(0);
    } else {
      flow->apiAdapter()->onRecvFlowOpened(flow);
      // A flow that is not open after the notice is rejected like a refused one.
      if (!flow->isOpen()) flow->reject(0);
    }
    owe(flow);
    // A new flow is answered at once, whether taken or refused; later data goes by the delayed
    // path below.
    session->scheduleAck(true);
  }
  const uint32_t now = session->instance()->now();
  if (flow->onData(at, uint32_t(end - at), flags, sequenceNumber, forwardSequenceNumber, now)) {
    owe(flow);
    session->scheduleAck(false);
  }
  return true;
}

bool SessionFlowTable::onAcknowledgement(Session*, uint8_t chunkType, uint32_t flowId,
                                         uint32_t bufferAvailable, uint64_t cumulativeAcknowledgement,
                                         const uint8_t* rest, uint32_t length,
                                         uint64_t* highestAcknowledgedSerial) {
  SendFlow* flow = sendFlow(flowId);
  // Accepted without effect, so an acknowledgement arriving after its flow has gone does not end
  // the packet's walk.
  if (!flow) return true;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(flow->retain());
  return flow->onAcknowledgement(chunkType, bufferAvailable, cumulativeAcknowledgement, rest, length,
                                 highestAcknowledgedSerial);
}

bool SessionFlowTable::onBufferProbe(Session*, uint64_t flowId) {
  RecvFlow* flow = recvFlow(flowId);
  // Unlike the send-flow calls, an unknown flow is reported as false. A known one is only listed
  // as owing; nothing is scheduled here.
  if (!flow) return false;
  owe(flow);
  return true;
}

bool SessionFlowTable::onFlowException(Session*, uint64_t flowId, uint64_t exceptionCode) {
  SendFlow* flow = flowId <= UINT32_MAX ? sendFlow(uint32_t(flowId)) : nullptr;
  if (!flow) return true;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(flow->retain());
  return flow->onException(exceptionCode);
}

bool SessionFlowTable::writeData(Session*, int32_t priority, uint64_t, uint32_t now) {
  if (priority < 0 || priority >= kPriorityCount) return false;
  RTMFPUtil::List& ready = m_ready[priority];
  RTMFPUtil::ReleasePool pool;
  bool wrote = false;
  // Each waiting flow is asked once; one that wrote goes to the back.
  for (int32_t turns = ready.count(); turns > 0 && ready.count() > 0; --turns) {
    const int32_t index = ready.next(0);
    auto* flow = pool.autorelease(static_cast<SendFlow*>(ready.objectAt(index)->retain()));
    const int32_t result = flow->writeChunks(now);
    if (result == SendFlow::kPacketFull) break;
    if (result == SendFlow::kNothingToWrite) {
      ready.removeAt(index);
      continue;
    }
    wrote = true;
    ready.moveToBack(index);
  }
  return wrote;
}

bool SessionFlowTable::writeAcknowledgements(Session*, uint32_t) {
  bool wrote = false;
  RTMFPUtil::ReleasePool pool;
  while (m_owing.count() > 0) {
    const int32_t index = m_owing.next(0);
    auto* flow = pool.autorelease(static_cast<RecvFlow*>(m_owing.objectAt(index)->retain()));
    // A flow whose acknowledgement was not written stays first in the list for a later call.
    if (!flow->writeAck()) break;
    wrote = true;
    m_owing.removeAt(index);
  }
  return wrote;
}

void SessionFlowTable::onSessionOpen(Session*) {}

void SessionFlowTable::onAddressChanged(Session*) {
  forEachSendFlow([](SendFlow* flow, void*) { flow->notifyAddressChanged(); }, nullptr);
  m_recvFlows.forEachIndexAndValueSafe(notifyRecvFlowEntry, nullptr);
}

void SessionFlowTable::onSessionClosed(Session* session) {
  RTMFPUtil::ReleasePool pool;
  // Keeps the table alive to the end of this call even if the flows' notices drop the other
  // references to it.
  pool.autorelease(retain());
  forEachSendFlow([](SendFlow* flow, void* gone) { flow->onSessionGone(static_cast<Session*>(gone)); },
                  session);
  m_recvFlows.forEachIndexAndValueSafe(closeRecvFlowEntry, nullptr);
  // Lists are emptied only after every flow was told, and the non-owning ready lists go before the
  // list that owns their flows.
  for (RTMFPUtil::List& ready : m_ready) ready.removeAll();
  m_owing.removeAll();
  m_sendFlows.removeAll();
  m_recvFlows.removeAll();
  // Cleared last, so changes reported while the flows go away leave no remainder.
  m_recvBuffered = 0;
}

}  // namespace RTMFP
