// What the group adapters make of the group layer's callbacks: each one a
// group event (RTMFPGroupEvent) of its status record kind and code, with
// the bytes and texts copied, handed to the connection host for the status
// queue. A callback without a user object raises nothing; the multicast
// stream notifications and a group stream's reset only while the
// connection is open with its events on.
//
// Invariant: network thread only; nothing is kept of the callback's
// arguments once a call returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "net/p2p/player/RTMFPGroupEvent.h"

namespace net {

class RTMFPConnectionHost;

class RTMFPGroupEventQueue {
 public:
  // Whether the connection is open with its events on.
  using EventsOn = bool (*)(const void* owner);
  RTMFPGroupEventQueue(RTMFPConnectionHost* host, EventsOn eventsOn, const void* owner)
      : m_host(host), m_eventsOn(eventsOn), m_owner(owner) {}

  void neighborConnected(void* target, std::string_view address, std::string_view peerId) {
    neighbor(target, "NetGroup.Neighbor.Connect", address, peerId);
  }
  void neighborDisconnected(void* target, std::string_view address, std::string_view peerId) {
    neighbor(target, "NetGroup.Neighbor.Disconnect", address, peerId);
  }
  void localCoverageChanged(void* target);
  void multicastStreamPublished(void* target, std::string_view name) {
    streamName(target, "NetGroup.MulticastStream.PublishNotify", name);
  }
  void multicastStreamUnpublished(void* target, std::string_view name) {
    streamName(target, "NetGroup.MulticastStream.UnpublishNotify", name);
  }
  void postingReceived(void* target, const uint8_t* bytes, uint32_t length);
  void routedMessageReceived(void* target, std::string_view sender, bool fromLocal, const uint8_t* bytes,
                             uint32_t length);
  void objectFetchSent(void* target, uint64_t index) {
    indexed(target, "NetGroup.Replication.Fetch.SendNotify", index);
  }
  void objectFetchFailed(void* target, uint64_t index) {
    indexed(target, "NetGroup.Replication.Fetch.Failed", index);
  }
  void objectRequested(void* target, uint64_t index, int32_t requestId);
  void objectFetched(void* target, uint64_t index, const uint8_t* bytes, uint32_t length);
  void groupStreamReset(uint32_t streamId);
  // "NetGroup.Connect.Success" (status) or "NetGroup.Connect.Failed"
  // (error) on the connection, with the target as its "group".
  void connectResult(void* target, bool joined);

 private:
  std::unique_ptr<RTMFPGroupEvent> make(int32_t kind, void* target, std::string_view code);
  void neighbor(void* target, std::string_view code, std::string_view address, std::string_view peerId);
  void streamName(void* target, std::string_view code, std::string_view name);
  void indexed(void* target, std::string_view code, uint64_t index);
  void queue(std::unique_ptr<RTMFPGroupEvent> event);

  RTMFPConnectionHost* m_host;
  EventsOn m_eventsOn;
  const void* m_owner;
};

}  // namespace net
