// The server channel and the fill-in flows of a joined group.
#include "net/p2p/groups/api/GroupServerChannel.h"

#include "net/p2p/groups/api/GroupStreamForms.h"
#include "net/p2p/groups/api/NativeMulticastStats.h"
#include "net/p2p/groups/core/Group.h"
#include "net/p2p/groups/multicast/RecvCast.h"
#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/RTMPMetadataAdapter.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/SendFlow.h"

namespace RTMFP {

namespace {

// The server flow's kind by its metadata, or 0.
uint32_t serverFlowKind(const RecvFlow* flow) {
  // A flow with no metadata, or with metadata of another class, makes the cast yield null and ends
  // as kind 0, which onRecvFlowOpened leaves unaccepted.
  const auto* metadata = dynamic_cast<const RTMPMetadata*>(flow->metadata());
  if (!metadata) return 0;
  switch (metadata->kind()) {
    case RTMPMetadata::kGC:
      return GroupFillinState::kServerChannelFlow;
    case RTMPMetadata::kFD:
      return GroupFillinState::kFillinFlow;
    default:
      return 0;
  }
}

// The context is the pointer startFillin stores on the flow with setUserContext. It is null until
// then, and that is how the event handlers tell a pending fill-in flow from one that has a state.
GroupFillinState* stateOfContext(void* context) { return static_cast<GroupFillinState*>(context); }

}  // namespace

// Flows and streams are compared by address, so two different flow objects never count as the same
// entry.
GroupServerChannel::GroupServerChannel(IGroupServerOwner* owner)
    : m_owner(owner),
      m_pending(RTMFPUtil::addressLess, RTMFPUtil::identityEqual, RTMFPUtil::retainObject,
                RTMFPUtil::releaseObject),
      m_states(RTMFPUtil::addressLess, RTMFPUtil::identityEqual) {}

// The manager's close has run the three steps; what is left goes without
// asking the owner, which is going too.
GroupServerChannel::~GroupServerChannel() {
  // Repeating the steps after the manager's close changes nothing: closeChannel finds both
  // pointers null and the other two find empty collections.
  closeChannel();
  closePendingFillins();
  closeStatesOf(nullptr);
}

// A second call while the channel flow is held returns false and leaves that flow alone. After a
// failed attempt m_channelFlow is still null, so a later call can try again.
bool GroupServerChannel::openChannel(std::string_view identityText) {
  Flow* server = m_owner->serverFlow();
  Group* group = m_owner->group();
  if (m_channelFlow || !server || !group || m_owner->isClosed()) return false;
  RTMFPUtil::ReleasePool pool;
  RTMFPUtil::Data message;
  auto* metadata = pool.autorelease(new RTMPMetadata());
  // The message and metadata are prepared before the flow is opened, so an identity text that
  // cannot be encoded leaves no flow to close.
  if (!encodeServerChannelOpen(identityText, &message) || !metadata->setKind(RTMPMetadata::kGC)) return false;
  SendFlow* flow = group->instance()->openFlowInSession(server, metadata, kChannelFlowBuffer,
                                                        kChannelFlowPriority, nullptr);
  if (!flow) return false;
  // A receive flow from the server can carry the association; the
  // connection's own send flow shares the session.
  auto* serverReceive = dynamic_cast<RecvFlow*>(server);
  // When the server flow is not a receive flow there is nothing to associate with, and this counts
  // as success; only a failed association stops the open.
  const bool associated =
      !serverReceive || flow->setReturnAssociation(serverReceive->flowId(), serverReceive->session());
  // With this kind, the end of the channel flow is passed over by onSendFlowClosed, which acts on
  // reply flows alone.
  flow->setKind(GroupFillinState::kServerChannelFlow);
  if (!associated || !flow->setAPIAdapter(this) || !flow->write(message.bytes(), message.length())) {
    flow->close();
    return false;
  }
  // The reference is taken only after the open message is written. closeChannel hands it to a
  // release pool.
  m_channelFlow = static_cast<SendFlow*>(flow->retain());
  return true;
}

GroupFillinState* GroupServerChannel::fillinState(const MulticastStream* stream) {
  return stream ? static_cast<GroupFillinState*>(m_states.objectForKey(stream)) : nullptr;
}

// --- Flow events.

void GroupServerChannel::onRecvFlowOpened(RecvFlow* flow) {
  if (!flow || m_owner->isClosed() || !flow->metadata()) return;
  const uint32_t kind = serverFlowKind(flow);
  if (kind == GroupFillinState::kServerChannelFlow) {
    // One server flow is held at a time; a further one is left without accept, and the first stays
    // in use.
    if (m_serverReceiveFlow) return;
    // The kind is set before accept because onMessage and onRecvFlowClosed sort flows by it.
    flow->setKind(kind);
    if (flow->accept(kIncomingFlowBuffer, nullptr, RecvFlow::kInOrder))
      m_serverReceiveFlow = static_cast<RecvFlow*>(flow->retain());
    return;
  }
  if (kind != GroupFillinState::kFillinFlow) return;
  flow->setKind(kind);
  // A fill-in flow names its stream only in its first message, so several can wait here at once.
  // The set's reference holds the flow until startFillin or the flow's end removes it.
  if (flow->accept(kIncomingFlowBuffer, nullptr, RecvFlow::kInOrder)) m_pending.add(flow);
}

void GroupServerChannel::onMessage(RecvFlow* flow, void* context, const uint8_t* bytes, uint32_t length,
                                   uint64_t, uint32_t) {
  // A null pointer is tolerated with length 0, which gives an empty span; with any other length
  // the message is dropped.
  if (!flow || (!bytes && length)) return;
  const std::span<const uint8_t> message(bytes, length);
  if (flow->kind() == GroupFillinState::kServerChannelFlow) {
    onServerPeer(message);
  } else if (flow->kind() == GroupFillinState::kFillinFlow) {
    onFillinMessage(flow, stateOfContext(context), message);
  }
}

void GroupServerChannel::onRecvFlowClosed(RecvFlow* flow, void* context, bool) {
  if (!flow || flow->kind() != GroupFillinState::kFillinFlow) return;
  // With a state, the flow had become a stream's server path and the state goes with it. Without
  // one, the flow was still waiting for its first message and only leaves the pending set.
  if (GroupFillinState* state = stateOfContext(context)) {
    RTMFPUtil::ReleasePool pool;
    // removeState can drop the dictionary's hold on the state while still reading its stream, so
    // the pool keeps a reference until this handler returns.
    pool.autorelease(state->retain());
    state->close(m_owner->nativeStatsFor(state->stream()));
    removeState(state);
    return;
  }
  m_pending.removeIdentical(flow);
}

void GroupServerChannel::onSendFlowClosed(SendFlow* flow, void* context, uint32_t) {
  if (!flow || flow->kind() != GroupFillinState::kReplyFlow) return;
  if (GroupFillinState* state = stateOfContext(context)) {
    // Losing the reply flow withdraws the margin given in startFillin, but the state stays in
    // m_states and its receive flow is not closed here.
    if (state->stream()) state->stream()->setServerMargin(0);
  }
}

// --- Messages.

void GroupServerChannel::onServerPeer(std::span<const uint8_t> message) {
  // Messages that do not decode, and peer types other than these two, are dropped. The two types
  // differ only in the mode passed to the owner.
  ServerPeerMessage peer;
  if (!decodeServerPeer(message, &peer)) return;
  if (peer.type == kServerPeerNeighbor) {
    m_owner->addPeerThroughServer(peer.identity, Group::kAddNeighbor);
  } else if (peer.type == kServerPeerMember) {
    m_owner->addPeerThroughServer(peer.identity, Group::kAddHint);
  }
}

void GroupServerChannel::startFillin(RecvFlow* flow, std::span<const uint8_t> streamKey) {
  RTMFPUtil::ReleasePool pool;
  // Leaving the pending set gives up its reference, yet the flow is still needed for close or for
  // the new state.
  pool.autorelease(flow->retain());
  m_pending.removeIdentical(flow);
  RecvCast* stream = m_owner->isClosed() ? nullptr : openReceivingStream(m_owner->group(), streamKey);
  // The owner is asked again in case it closed while the stream was being opened. A stream that
  // already has a state keeps it, and the newly arrived flow is closed instead.
  if (!stream || m_owner->isClosed() || fillinState(stream)) {
    flow->close();
    return;
  }
  auto* state = pool.autorelease(new GroupFillinState(stream, flow));
  // From here on, messages of this flow arrive with the state and are read as fill-in messages, no
  // longer as a stream key.
  flow->setUserContext(state);
  if (!m_states.setObjectForKey(state, stream)) {
    state->close(m_owner->nativeStatsFor(stream));
    return;
  }
  // The margin comes last, so a stream gets it only when its state can be found by requestFillin.
  stream->setServerMargin(kServerMargin);
}

void GroupServerChannel::onFillinMessage(RecvFlow* flow, GroupFillinState* state,
                                         std::span<const uint8_t> message) {
  if (!state) {
    startFillin(flow, message);
    return;
  }
  FillinMessage fillin;
  // Messages still arriving after the state has closed are ignored.
  if (state->isClosed() || !decodeFillinMessage(message, &fillin)) return;
  RTMFPUtil::ReleasePool pool;
  // Calls below go into the stream and the owner; the extra reference keeps the state valid even
  // if one of them leads to its removal.
  pool.autorelease(state->retain());
  switch (fillin.kind) {
    case kFillinValue:
      state->stream()->serverHas(fillin.value);
      break;
    case kFillinStatistics:
      state->sendStatisticsReport(m_owner->nativeStatsFor(state->stream()));
      break;
    case kFillinFragment:
      onFillinFragment(state, fillin.fragment);
      break;
    default:
      break;
  }
}

void GroupServerChannel::onFillinFragment(GroupFillinState* state, std::span<const uint8_t> fragment) {
  const auto length = uint32_t(fragment.size());
  const int32_t result = state->stream()->fragmentFromServer(fragment.data(), length);
  // Result 0 is the only one that enters the fill-in count, with the fragment's whole size. Result
  // 1 sends a reply without counting, and other results do neither.
  if (result == 0) {
    state->countFillinFragment(length);
    return;
  }
  if (result != 1) return;
  // The stream holds the fragment already: the reply names its number.
  MulticastNeighbor::Fragment decoded;
  if (MulticastNeighbor::decodeFragment(fragment.data(), length, &decoded))
    state->sendFragmentReply(decoded.index);
}

// --- The group's calls.

int32_t GroupServerChannel::requestFillin(MulticastStream* stream, uint64_t index) {
  GroupFillinState* state = fillinState(stream);
  if (!state) return 0;
  // A failed send takes the stream's margin from 2000 to 0, the same step onSendFlowClosed takes
  // for a reply flow.
  if (state->sendFillinRequest(index)) return 1;
  return stream->setServerMargin(0) ? 1 : 0;
}

void GroupServerChannel::countStreamMessage(MulticastStream* stream, uint64_t firstSequence,
                                            uint32_t fragmentCount, uint32_t bytes) {
  // Streams without a server path have no state, and their messages are not counted here.
  if (GroupFillinState* state = fillinState(stream))
    state->countGroupMessage(firstSequence, fragmentCount, bytes);
}

void GroupServerChannel::removeState(GroupFillinState* state) {
  // The comparison protects a different state registered for the same stream: only the entry that
  // is this very state is removed.
  if (state && fillinState(state->stream()) == state) m_states.removeObjectForKey(state->stream());
}

void GroupServerChannel::streamClosed(MulticastStream* stream) {
  GroupFillinState* state = fillinState(stream);
  if (!state) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(state->retain());
  state->close(m_owner->nativeStatsFor(stream));
  removeState(state);
}

// --- Close.

void GroupServerChannel::closeChannel() {
  RTMFPUtil::ReleasePool pool;
  if (m_channelFlow) {
    // The pool takes over the member's reference, so the flow outlives its own close call and is
    // released when the function returns.
    pool.autorelease(m_channelFlow);
    m_channelFlow->close();
    m_channelFlow = nullptr;
  }
  if (m_serverReceiveFlow) {
    pool.autorelease(m_serverReceiveFlow);
    m_serverReceiveFlow->close();
    m_serverReceiveFlow = nullptr;
  }
}

void GroupServerChannel::closePendingFillins() {
  RTMFPUtil::List pending(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  // Closing a flow can lead back to onRecvFlowClosed, which edits m_pending. Walking a retained
  // copy, with the set already emptied, keeps that from disturbing the loop.
  m_pending.copyToList(&pending);
  m_pending.removeAll();
  for (int32_t index = pending.next(0); index > 0; index = pending.next(index))
    static_cast<RecvFlow*>(pending.objectAt(index))->close();
}

void GroupServerChannel::closeStates() { closeStatesOf(m_owner); }

void GroupServerChannel::closeStatesOf(IGroupServerOwner* owner) {
  RTMFPUtil::List states(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  // States are gathered first and closed after the dictionary is empty, so a nested streamClosed
  // or removeState finds no entry and cannot close a state twice or alter the walk.
  m_states.forEachKeyAndValue(
      [](const void*, RTMFPUtil::Object* value, void* context) {
        static_cast<RTMFPUtil::List*>(context)->append(value);
        return true;
      },
      &states);
  m_states.removeAll();
  for (int32_t index = states.next(0); index > 0; index = states.next(index)) {
    auto* state = static_cast<GroupFillinState*>(states.objectAt(index));
    state->close(owner ? owner->nativeStatsFor(state->stream()) : nullptr);
  }
}

}  // namespace RTMFP
