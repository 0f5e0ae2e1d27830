// The three adapters through which the group API layer of an RTMFP
// connection reaches the player: the NetGroup adapter (slots 2 to 6 and 9
// to 14: the events of a NetGroup), the NetStream adapter (slots 7 and 8:
// a group stream's messages into the transport's input, its reset), and
// the groups controller's adapter (the IP multicast sockets and their
// datagrams). The RTMFP interface embeds one of each.
//
// Invariant: every call runs on the network thread; what an event needs is
// copied before the call returns (RTMFPGroupEventQueue).
#pragma once

#include <cstdint>

#include "net/p2p/groups/api/IPlumoGroupAdapter.h"
#include "net/p2p/groups/api/IPlumoGroupsControllerAdapter.h"

namespace net {

class RTMFPInterface;

// The user object is the group's event target (what the join gave).
class RTMFPNetGroupPlumoGroupsAdapter final : public RTMFP::IPlumoGroupAdapter {
 public:
  explicit RTMFPNetGroupPlumoGroupsAdapter(RTMFPInterface* owner) : m_owner(owner) {}

  void onNeighborConnected(RTMFP::PlumoGroup* group, void* context, const char* address,
                           const char* peerId) override;
  bool onNeighborDisconnected(RTMFP::PlumoGroup* group, void* context, const char* address,
                              const char* peerId) override;
  void onLocalCoverageChanged(RTMFP::PlumoGroup* group, void* context) override;
  void onMulticastStreamPublished(RTMFP::PlumoGroup* group, void* context, const char* name) override;
  void onMulticastStreamUnpublished(RTMFP::PlumoGroup* group, void* context, const char* name) override;
  bool onPostingReceived(RTMFP::PlumoGroup* group, void* context, const uint8_t* bytes,
                         uint32_t length) override;
  void onRoutedMessageReceived(RTMFP::PlumoGroup* group, void* context, const char* sender, uint8_t fromLocal,
                               const uint8_t* bytes, uint32_t length) override;
  void onObjectFetchSent(RTMFP::PlumoGroup* group, void* context, uint64_t index) override;
  bool onObjectFetchFailed(RTMFP::PlumoGroup* group, void* context, uint64_t index) override;
  void onObjectRequested(RTMFP::PlumoGroup* group, void* context, uint64_t index,
                         RTMFP::SwarmRequest* request) override;
  void onObjectFetched(RTMFP::PlumoGroup* group, void* context, uint64_t index, const uint8_t* bytes,
                       uint32_t length) override;

 private:
  RTMFPInterface* m_owner;
};

// The user object is the stream's id on the connection (a plain word).
class RTMFPNetStreamPlumoGroupsAdapter final : public RTMFP::IPlumoGroupAdapter {
 public:
  explicit RTMFPNetStreamPlumoGroupsAdapter(RTMFPInterface* owner) : m_owner(owner) {}

  // A message of at least 5 bytes, as a stream message of the stream's
  // id, into the transport's input with the stream's channel binding for
  // its class.
  void onGroupStreamData(RTMFP::PlumoGroup* group, void* context, const uint8_t* bytes, uint32_t length,
                         uint64_t firstSequence, uint32_t fragmentCount) override;
  void onGroupStreamReset(RTMFP::PlumoGroup* group, void* context) override;

  static void* contextOfStream(uint32_t streamId) { return reinterpret_cast<void*>(uintptr_t(streamId)); }
  static uint32_t streamOfContext(void* context) { return uint32_t(reinterpret_cast<uintptr_t>(context)); }

 private:
  RTMFPInterface* m_owner;
};

// The context is the RTMFP interface.
class RTMFPPlumoGroupsControllerAdapter final : public RTMFP::IPlumoGroupsControllerAdapter {
 public:
  // No socket for a source-specific group (a source given) or without an
  // address; the datagrams of the socket reach the controller with the
  // interface id.
  int32_t openSocket(RTMFP::PlumoGroupsController* controller, void* context,
                     const RTMFPUtil::Sockaddr* group, const RTMFPUtil::Sockaddr* source,
                     int32_t interfaceId) override;
  // Nothing for a socket id that is not open.
  void closeSocket(RTMFP::PlumoGroupsController* controller, void* context, int32_t socket) override;
  // From the direct socket, IPv4 only.
  void sendPacket(RTMFP::PlumoGroupsController* controller, void* context, const uint8_t* bytes,
                  uint32_t length, const RTMFPUtil::Sockaddr* destination) override;
};

}  // namespace net
