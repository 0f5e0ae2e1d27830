// One user's handle on a joined group: what a NetGroup or NetStream holds
// after `PlumoGroupsController::joinGroup`. It carries that user's
// permissions (publish, post, route, replicate), the player's callbacks and
// context, and for a NetStream the multicast stream it publishes or plays
// with the six multicast settings. Its manager fans every group event out
// to it through the forwarding operations below.
//
// Invariant: nothing reaches the adapter once the handle is not open (each
// forwarding operation checks first); a handle is ready only while open,
// and slots 2 and 5 reach it only once ready. The play stream, when set,
// is a stream of the play name; the handle is in that stream's handle set
// (attached) or in the manager's waiting set, never both. Everything runs
// on the connection's worker thread.
#pragma once

#include <cstdint>
#include <string>

#include "net/p2p/groups/api/IPlumoGroupAdapter.h"
#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/Timer.h"

namespace RTMFP {

class MulticastStream;
class PlumoGroupManager;
class SendCast;

class PlumoGroup : public RTMFPUtil::Object {
 public:
  enum Flag : uint8_t {
    kOpen = 1u << 0,
    kReady = 1u << 1,
    kStreamChanged = 1u << 2,
    kPublishAllowed = 1u << 3,
    kPostingAllowed = 1u << 4,
    kRoutingEnabled = 1u << 5,
    kObjectReplicationEnabled = 1u << 6,
  };
  // The answers of the sends.
  enum SendResult : int32_t { kSent = 0, kDeliveredLocally = 1, kNoRoute = -1, kNotPermitted = -2 };

  static constexpr uint32_t kDefaultPushNeighborLimit = 4;
  static constexpr uint32_t kDefaultWindowDuration = 8000;
  static constexpr uint32_t kDefaultRelayMarginDuration = 2000;
  static constexpr uint32_t kDefaultAvailabilityUpdatePeriod = 100;
  static constexpr uint32_t kDefaultFetchPeriod = 2500;
  // A published stream's idle timeout and keep-alive period.
  static constexpr uint32_t kPublishIdleTimeout = 300000;
  static constexpr uint32_t kPublishKeepAlive = 60000;
  // A played stream is idle after its window duration and this margin
  // without a message.
  static constexpr uint32_t kIdleMargin = 5000;

  // Open, with the flags' permissions (kPublishAllowed to
  // kObjectReplicationEnabled); the adapter is borrowed.
  PlumoGroup(PlumoGroupManager* manager, void* context, IPlumoGroupAdapter* adapter, uint8_t permissions);
  ~PlumoGroup() override;

  PlumoGroupManager* manager() const { return m_manager; }
  void* context() const { return m_context; }
  IPlumoGroupAdapter* adapter() const { return m_adapter; }
  bool hasFlag(Flag flag) const { return (m_flags & flag) != 0; }
  bool isOpen() const { return hasFlag(kOpen); }
  bool isReady() const { return hasFlag(kReady); }

  // --- The player's operations.
  // With posting allowed: the group's answer (1 filed); else 0.
  int32_t post(const uint8_t* bytes, uint32_t length, bool noRelay);
  // Mode 0 successor, 1 predecessor, 2 every ring neighbour; a SendResult.
  int32_t sendToNeighbor(const uint8_t* bytes, uint32_t length, int32_t mode);
  // To the member nearest the target address text within from..to (both
  // texts or neither, which is the whole ring); a SendResult, -2 for a text
  // that does not parse or one range text alone.
  int32_t sendToNearest(const uint8_t* bytes, uint32_t length, const char* target, const char* from,
                        const char* to);
  // The peer by its peer ID text, through the manager: 1 or 0.
  int32_t addNeighbor(const char* peerIdText, uint8_t mode);
  // The group address of the peer ID text, 32 bytes most significant
  // first: 1 or 0.
  int32_t convertPeerIDToGroupAddress(const char* peerIdText, uint8_t output[32]) const;
  // The manager's coverage range, 64 digits each ("" before the first
  // change).
  const char* localCoverageFrom() const;
  const char* localCoverageTo() const;
  // Publishes a stream of the name: 1 when it exists, else 0.
  int32_t publish(const char* name);
  // Plays the name (waiting until a stream of it sends); null only stops.
  void play(const char* name);
  // A message on the publish stream; false without one.
  bool sendStreamMessage(const uint8_t* bytes, uint32_t length);
  void stopPublishing();
  void close();

  // --- The six multicast settings: stored here and on the stream (the
  // publish stream, else the play stream).
  void setMulticastPushNeighborLimit(uint32_t value);
  void setMulticastWindowDuration(uint32_t milliseconds);
  void setMulticastRelayMarginDuration(uint32_t milliseconds);
  void setMulticastAvailabilityUpdatePeriod(uint32_t milliseconds);
  void setMulticastFetchPeriod(uint32_t milliseconds);
  void setMulticastAvailabilitySendToAll(bool value);
  uint32_t multicastPushNeighborLimit() const { return m_pushNeighborLimit; }
  uint32_t multicastWindowDuration() const { return m_windowDuration; }
  uint32_t multicastRelayMarginDuration() const { return m_relayMarginDuration; }
  uint32_t multicastAvailabilityUpdatePeriod() const { return m_availabilityUpdatePeriod; }
  uint32_t multicastFetchPeriod() const { return m_fetchPeriod; }
  bool multicastAvailabilitySendToAll() const { return m_availabilitySendToAll; }

  SendCast* publishStream() const { return m_publishStream; }
  MulticastStream* playStream() const { return m_playStream; }
  // The name play asked for, or null.
  const char* playName() const { return m_playName.empty() ? nullptr : m_playName.c_str(); }

  // --- The fan-out's forwarding operations, one per adapter slot: each
  // calls the slot only while the handle is open (the two that answer a
  // value answer false otherwise).
  void notifyNeighborConnected(const char* address, const char* peerId);
  bool notifyNeighborDisconnected(const char* address, const char* peerId);
  void notifyLocalCoverageChanged();
  void notifyStreamPublished(const char* name);
  void notifyStreamUnpublished(const char* name);
  bool notifyPostingReceived(const uint8_t* bytes, uint32_t length);
  void notifyRoutedMessage(const char* sender, bool fromLocal, const uint8_t* bytes, uint32_t length);
  void notifyObjectFetchSent(uint64_t index);
  bool notifyObjectFetchFailed(uint64_t index);
  void notifyObjectRequested(uint64_t index, SwarmRequest* request);
  void notifyObjectFetched(uint64_t index, const uint8_t* bytes, uint32_t length);

 private:
  friend class PlumoGroupManager;
  friend class PlumoGroupsController;

  static void onReadyTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  static void onIdleTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  // The manager's calls.
  // A 0 ms timer that makes the handle ready; false when none was set.
  bool scheduleReady();
  // Ready, once and only while open: the current neighbours (slot 2) and
  // stream names (slot 5) are replayed.
  void makeReady();
  // The stream's next message reaches the handle: it becomes the play
  // stream (stream changed when it is another one) and the handle takes
  // its settings.
  void takePlayStream(MulticastStream* stream);
  // Slot 8 when the stream changed, then slot 7; the idle timer restarts.
  // False when the handle closed meanwhile.
  bool deliverStreamMessage(const uint8_t* bytes, uint32_t length, uint64_t firstSequence,
                            uint32_t fragmentCount);
  // The play stream closed: the handle waits for its play name again.
  void losePlayStream();
  void dropPlayStream();
  void restartIdleTimer();
  void cancelIdleTimer();
  void cancelReadyTimer();
  // The six settings onto the stream.
  void applySettings(MulticastStream* stream) const;
  MulticastStream* settingsStream() const;
  void setFlag(Flag flag, bool on) { m_flags = on ? uint8_t(m_flags | flag) : uint8_t(m_flags & ~flag); }

  PlumoGroupManager* m_manager;  // retained
  void* m_context;
  IPlumoGroupAdapter* m_adapter;            // borrowed
  SendCast* m_publishStream = nullptr;      // retained
  MulticastStream* m_playStream = nullptr;  // retained
  std::string m_playName;
  RTMFPUtil::CallbackTimer* m_idleTimer = nullptr;   // held by the endpoint's list
  RTMFPUtil::CallbackTimer* m_readyTimer = nullptr;  // held by the endpoint's list
  uint32_t m_pushNeighborLimit = kDefaultPushNeighborLimit;
  uint32_t m_windowDuration = kDefaultWindowDuration;
  uint32_t m_relayMarginDuration = kDefaultRelayMarginDuration;
  uint32_t m_availabilityUpdatePeriod = kDefaultAvailabilityUpdatePeriod;
  uint32_t m_fetchPeriod = kDefaultFetchPeriod;
  bool m_availabilitySendToAll = false;
  uint8_t m_flags;
};

}  // namespace RTMFP
