// The NetGroup, NetStream and groups-controller adapters of an RTMFP
// connection.
#include "net/p2p/player/RTMFPGroupAdapters.h"

#include "media/messages/TCMessage.h"
#include "net/p2p/groups/api/PlumoGroup.h"
#include "net/p2p/player/RTMFPAPIAdapter.h"
#include "net/p2p/player/RTMFPInterface.h"

namespace net {

// --- NetGroup.

void RTMFPNetGroupPlumoGroupsAdapter::onNeighborConnected(RTMFP::PlumoGroup*, void* context,
                                                          const char* address, const char* peerId) {
  // A null address or peer id becomes an empty string here, so the event queue gets a valid string
  // in both places. The context passes through untouched as the target of the event.
  m_owner->groupEvents().neighborConnected(context, address ? address : "", peerId ? peerId : "");
}

bool RTMFPNetGroupPlumoGroupsAdapter::onNeighborDisconnected(RTMFP::PlumoGroup*, void* context,
                                                             const char* address, const char* peerId) {
  m_owner->groupEvents().neighborDisconnected(context, address ? address : "", peerId ? peerId : "");
  return true;
}

void RTMFPNetGroupPlumoGroupsAdapter::onLocalCoverageChanged(RTMFP::PlumoGroup*, void* context) {
  m_owner->groupEvents().localCoverageChanged(context);
}

void RTMFPNetGroupPlumoGroupsAdapter::onMulticastStreamPublished(RTMFP::PlumoGroup*, void* context,
                                                                 const char* name) {
  m_owner->groupEvents().multicastStreamPublished(context, name ? name : "");
}

void RTMFPNetGroupPlumoGroupsAdapter::onMulticastStreamUnpublished(RTMFP::PlumoGroup*, void* context,
                                                                   const char* name) {
  m_owner->groupEvents().multicastStreamUnpublished(context, name ? name : "");
}

bool RTMFPNetGroupPlumoGroupsAdapter::onPostingReceived(RTMFP::PlumoGroup*, void* context,
                                                        const uint8_t* bytes, uint32_t length) {
  m_owner->groupEvents().postingReceived(context, bytes, length);
  return true;
}

void RTMFPNetGroupPlumoGroupsAdapter::onRoutedMessageReceived(RTMFP::PlumoGroup*, void* context,
                                                              const char* sender, uint8_t fromLocal,
                                                              const uint8_t* bytes, uint32_t length) {
  // fromLocal arrives as a byte and is reduced to a flag: a nonzero value, 2 as well as 1, counts
  // as local.
  m_owner->groupEvents().routedMessageReceived(context, sender ? sender : "", fromLocal != 0, bytes, length);
}

void RTMFPNetGroupPlumoGroupsAdapter::onObjectFetchSent(RTMFP::PlumoGroup*, void* context, uint64_t index) {
  m_owner->groupEvents().objectFetchSent(context, index);
}

bool RTMFPNetGroupPlumoGroupsAdapter::onObjectFetchFailed(RTMFP::PlumoGroup*, void* context, uint64_t index) {
  m_owner->groupEvents().objectFetchFailed(context, index);
  return true;
}

// The request has to be filed first, because the event carries the identifier that
// fileObjectRequest returns; as an argument it is evaluated before objectRequested runs.
void RTMFPNetGroupPlumoGroupsAdapter::onObjectRequested(RTMFP::PlumoGroup*, void* context, uint64_t index,
                                                        RTMFP::SwarmRequest* request) {
  // The request's identifier is what the script answers with.
  m_owner->groupEvents().objectRequested(context, index, m_owner->fileObjectRequest(request));
}

void RTMFPNetGroupPlumoGroupsAdapter::onObjectFetched(RTMFP::PlumoGroup*, void* context, uint64_t index,
                                                      const uint8_t* bytes, uint32_t length) {
  m_owner->groupEvents().objectFetched(context, index, bytes, length);
}

// --- NetStream.

void RTMFPNetStreamPlumoGroupsAdapter::onGroupStreamData(RTMFP::PlumoGroup*, void* context,
                                                         const uint8_t* bytes, uint32_t length, uint64_t,
                                                         uint32_t) {
  // The bytes hold type, time and payload as sendMessage wrote them, with no stream id, so the id
  // comes from the context.
  const uint32_t streamId = streamOfContext(context);
  TCMessage* message = RTMFPAPIAdapter::makeStreamMessage(bytes, length, streamId);
  // No message could be made, for example from fewer than 5 bytes; the data is dropped and the
  // host hears nothing of it.
  if (!message) return;
  RTMFPConnectionHost* host = m_owner->host();
  RTMFPStreamRecord* stream = host->findStream(streamId);
  // The message type picks the slot, so type 9 arrives with the video binding, channels[1]. An id
  // the host does not know leaves the binding null, and the message is still delivered.
  RTMFPBinding* binding = stream ? &stream->channels[RTMFPFlowSet::channelOf(message->type())] : nullptr;
  // openFlow returns early for a group stream, before it links a channel to its stream, so the
  // link is made here when a channel's first message arrives.
  if (binding && !binding->stream) binding->stream = stream;
  // Ownership of the message passes to the host with this call, so it must not be touched
  // afterwards. The flow is null because the data came through the group's callback, not from a
  // receive flow.
  host->deliverMessage(message, binding, nullptr);
}

void RTMFPNetStreamPlumoGroupsAdapter::onGroupStreamReset(RTMFP::PlumoGroup*, void* context) {
  // Just the id is passed on, so this call does not need the stream record to exist still.
  m_owner->groupEvents().groupStreamReset(streamOfContext(context));
}

// --- The groups controller.

int32_t RTMFPPlumoGroupsControllerAdapter::openSocket(RTMFP::PlumoGroupsController*, void* context,
                                                      const RTMFPUtil::Sockaddr* group,
                                                      const RTMFPUtil::Sockaddr* source,
                                                      int32_t interfaceId) {
  // The source matters by its presence alone: its address is not passed on. This adapter stores no
  // owner, so the context must be the RTMFPInterface itself for the cast to hold, here and in the
  // two methods below.
  return static_cast<RTMFPInterface*>(context)->openGroupSocket(group, source != nullptr, interfaceId);
}

void RTMFPPlumoGroupsControllerAdapter::closeSocket(RTMFP::PlumoGroupsController*, void* context,
                                                    int32_t socket) {
  static_cast<RTMFPInterface*>(context)->closeGroupSocket(socket);
}

void RTMFPPlumoGroupsControllerAdapter::sendPacket(RTMFP::PlumoGroupsController*, void* context,
                                                   const uint8_t* bytes, uint32_t length,
                                                   const RTMFPUtil::Sockaddr* destination) {
  static_cast<RTMFPInterface*>(context)->sendGroupPacket(bytes, length, destination);
}

}  // namespace net
