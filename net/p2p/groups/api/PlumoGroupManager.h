// One joined group of a groups controller: the RTMFP group made by the
// first join of its name, the handles attached to it (one per NetGroup or
// NetStream), the current neighbours, the multicast streams announced in
// the group by name with the handles that play each, the coverage texts,
// its native IP multicast side (interfaces, datagram keys, announcements)
// and its server side (the server channel and fill-in flows, the API
// adapter of the manager's own flows). Every group event reaches it
// through the controller's group API adapter and is fanned out to the
// handles, in the order they were added.
//
// Invariant: a handle is in the handle list from its join until its close;
// a waiting handle is in the handle list too. Once closed the manager
// accepts no new streams, sends no notifications and is no longer in its
// controller's table; the last handle's removal closes it. Each announced
// stream's owner token is its PlumoStreamHandleSet, which the name table
// holds until the stream closes. Everything runs on the connection's
// worker thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/p2p/groups/api/GroupNativeMulticast.h"
#include "net/p2p/groups/api/GroupServerChannel.h"
#include "net/p2p/groups/api/GroupSpecifier.h"
#include "net/p2p/groups/core/Group.h"

namespace RTMFP {

class MulticastStream;
class PlumoGroup;
class PlumoGroupsController;

// The handles attached to one multicast stream (those that play it), and
// the stream: the stream's owner token.
class PlumoStreamHandleSet : public RTMFPUtil::Object {
 public:
  explicit PlumoStreamHandleSet(MulticastStream* stream);
  ~PlumoStreamHandleSet() override;
  MulticastStream* stream() const { return m_stream; }
  RTMFPUtil::List& handles() { return m_handles; }

 private:
  MulticastStream* m_stream;  // retained
  RTMFPUtil::List m_handles;  // of PlumoGroup, retained
};

// The manager is the owner of its native IP multicast side and of its
// server side: each sees only its small owner interface.
class PlumoGroupManager : public RTMFPUtil::Object, public INativeMulticastOwner, public IGroupServerOwner {
 public:
  enum Flag : uint8_t {
    kClosed = 1u << 0,
    kRouting = 1u << 1,
    kMulticast = 1u << 2,
    kObjectReplication = 1u << 3,
    kPosting = 1u << 4,
    kIPMulticastMemberUpdates = 1u << 5,
  };
  // The heard lifetime of the group's member records.
  static constexpr uint32_t kHeardLifetime = 360000;
  // Bootstrap peers connect as neighbours only while the group has fewer.
  static constexpr int32_t kBootstrapNeighborLimit = 10;
  // The kind of the server's address among a group's advertised addresses.
  static constexpr int32_t kServerAddressKind = 3;

  // The names are texts (64 digits, the identity text); the flags are the
  // service flags and member updates of the first join.
  PlumoGroupManager(const std::string& groupName, const std::string& identityText, Group* group,
                    PlumoGroupsController* controller, uint8_t flags);
  ~PlumoGroupManager() override;

  const std::string& groupName() const { return m_groupName; }
  const std::string& identityText() const { return m_identityText; }
  Group* group() const override { return m_group; }
  PlumoGroupsController* controller() const { return m_controller; }
  bool hasFlag(Flag flag) const { return (m_flags & flag) != 0; }
  bool isClosed() const override { return hasFlag(kClosed); }
  int32_t handleCount() const { return m_handles.count(); }
  int32_t waitingCount() const { return m_waiting.count(); }
  int32_t streamCount() const override { return m_streamCount; }
  int32_t neighborCount() const { return int32_t(m_neighbors.size()); }
  const std::string& coverageFrom() const { return m_coverageFrom; }
  const std::string& coverageTo() const { return m_coverageTo; }

  // The join's steps.
  // The native side's datagram keys: AES under the first 16 bytes of the
  // group digest, HMAC under the identity text; false when one cannot be
  // keyed.
  bool setKeys(const GroupJoinSpecifier& specifier);
  // The server channel, when the controller has a server flow.
  bool openServerChannel() { return m_server.openChannel(m_identityText); }
  // An interface for each address the manager does not hold; a new burst of
  // announcements when one was added and member updates are on.
  void addNativeInterfaces(const std::vector<GroupMulticastAddress>& addresses);
  // Each stream key opens its stream in the group on a 0 ms timer.
  void openStreamKeys(const std::vector<GroupBytes>& keys);
  // The peer by its encoded identity, at the server's address: needs the
  // controller's server flow. Mode 0 connects it, 2 only records a hint.
  // 1 when the group took it, else 0.
  int32_t addPeer(const uint8_t* identity, uint32_t length, int32_t mode);
  // False when the handle is not stored (or the manager is closed).
  bool addHandle(PlumoGroup* handle);
  // The handle leaves the handle list and the waiting set; the last one's
  // leaving closes the manager.
  void removeHandle(PlumoGroup* handle);
  void addWaiting(PlumoGroup* handle);
  void removeWaiting(PlumoGroup* handle);
  void close();

  // The group's events (the controller's group API adapter).
  void onNeighborConnected(const RTMFPUtil::UINT256& address);
  void onNeighborDisconnected(const RTMFPUtil::UINT256& address);
  void onLocalCoverageChanged();
  void onRoutedMessage(const RTMFPUtil::UINT256& sender, bool fromLocal, const uint8_t* bytes,
                       uint32_t length);
  void onObjectFetchSent(uint64_t index);
  void onObjectFetchFailed(uint64_t index);
  void onObjectRequested(uint64_t index, SwarmRequest* request);
  void onObjectFetched(uint64_t index, const uint8_t* bytes, uint32_t length);
  // Whether the posting is accepted (and relayed).
  bool onPosting(const uint8_t* bytes, uint32_t length);
  void onStreamAnnounced(MulticastStream* stream);
  void onStreamMessage(MulticastStream* stream, PlumoStreamHandleSet* handles, const uint8_t* bytes,
                       uint32_t length, uint64_t firstSequence, uint32_t fragmentCount);
  void onStreamClosed(MulticastStream* stream, PlumoStreamHandleSet* handles);

  // What a handle made ready replays: slot 2 per neighbour, slot 5 per
  // stream name.
  void replayTo(PlumoGroup* handle);

  // The group's fill-in request for a stream (slot 15): 1 when sent.
  int32_t requestFillin(MulticastStream* stream, uint64_t index) {
    return m_server.requestFillin(stream, index);
  }
  // The API adapter of the manager's own flows (the server's).
  IAPIAdapter* flowAdapter() { return &m_server; }
  GroupNativeMulticast* nativeMulticast() const { return m_native; }
  GroupServerChannel& serverChannel() { return m_server; }
  GroupFillinState* fillinState(const MulticastStream* stream) { return m_server.fillinState(stream); }
  NativeMulticastStats* nativeStats(const MulticastStream* stream) { return m_native->statsFor(stream); }

  // --- INativeMulticastOwner and IGroupServerOwner.
  bool multicastEnabled() const override { return hasFlag(kMulticast); }
  bool memberUpdatesEnabled() const override { return hasFlag(kIPMulticastMemberUpdates); }
  std::span<const uint8_t> localIdentity() const override;
  bool addPeerThroughServer(std::span<const uint8_t> identity, int32_t mode) override {
    return addPeer(identity.data(), uint32_t(identity.size()), mode) != 0;
  }
  void registerInterface(PGNativeMulticastInterface* interface) override;
  void unregisterInterface(PGNativeMulticastInterface* interface) override;
  void sendDatagram(std::span<const uint8_t> datagram, const RTMFPUtil::Sockaddr& destination) override;
  Flow* serverFlow() const override;
  const NativeMulticastStats* nativeStatsFor(const MulticastStream* stream) override {
    return nativeStats(stream);
  }

 private:
  struct NeighborEntry {
    std::string address;  // 64 digits
    std::string peerId;
  };
  // The name a stream is played by: its announcement's metadata bytes, or
  // empty for a stream without one.
  static std::string streamNameOf(const MulticastStream* stream);
  // The peer ID text of the ring neighbour at the address ("" for none).
  std::string neighborPeerId(const RTMFPUtil::UINT256& address) const;
  // Calls the function for each handle of a retained snapshot of the list,
  // so that a handle closed on the way is still safe to call.
  template <typename Deliver>
  static void forEachOf(const RTMFPUtil::List& handles, Deliver deliver);
  template <typename Deliver>
  void forEachHandle(Deliver deliver) {
    forEachOf(m_handles, deliver);
  }
  // Slot 2 or 5 to every open handle: one that is not ready yet is made
  // ready instead, its replay holding the event.
  template <typename Deliver>
  void deliverOnceReady(Deliver deliver);
  static void onStreamKeyTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  // Attaches every waiting handle whose play name is the stream's name.
  void attachWaiting(MulticastStream* stream, PlumoStreamHandleSet* handles);
  // The streams of the name, made when asked.
  RTMFPUtil::List* streamsNamed(const std::string& name, bool create);
  void closeAllStreams();
  void setFlag(Flag flag, bool on) { m_flags = on ? uint8_t(m_flags | flag) : uint8_t(m_flags & ~flag); }

  std::string m_groupName;
  std::string m_identityText;
  Group* m_group;                       // retained
  PlumoGroupsController* m_controller;  // the owner; null once removed
  int32_t m_streamCount = 0;
  RTMFPUtil::List m_pendingStreamKeys;                   // of Data, retained
  RTMFPUtil::CallbackTimer* m_streamKeyTimer = nullptr;  // held by the endpoint's list
  RTMFPUtil::List m_handles;                             // of PlumoGroup, retained, in join order
  RTMFPUtil::List m_waiting;                             // of PlumoGroup, retained
  RTMFPUtil::Dictionary m_streamsByName;                 // name Data -> List of PlumoStreamHandleSet
  std::string m_coverageFrom;
  std::string m_coverageTo;
  std::vector<NeighborEntry> m_neighbors;  // in connection order
  GroupNativeMulticast* m_native;          // retained; its owner is this manager
  GroupServerChannel m_server{this};
  uint8_t m_flags;
};

}  // namespace RTMFP
