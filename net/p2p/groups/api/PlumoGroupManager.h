// One joined group of a groups controller: the RTMFP group made by the
// first join of its name, the handles attached to it (one per NetGroup or
// NetStream), the current neighbours, the multicast streams announced in
// the group by name with the handles that play each, the coverage texts
// and the group keys. Every group event reaches it through the
// controller's group API adapter and is fanned out to the handles, in the
// order they were added.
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

#include "net/p2p/groups/api/GroupSpecifier.h"
#include "net/p2p/groups/core/Group.h"
#include "net/p2p/transport/util/AESContext.h"
#include "net/p2p/transport/util/HMACSHA256Context.h"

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

class PlumoGroupManager : public RTMFPUtil::Object {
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
  Group* group() const { return m_group; }
  PlumoGroupsController* controller() const { return m_controller; }
  bool hasFlag(Flag flag) const { return (m_flags & flag) != 0; }
  bool isClosed() const { return hasFlag(kClosed); }
  int32_t handleCount() const { return m_handles.count(); }
  int32_t waitingCount() const { return m_waiting.count(); }
  int32_t streamCount() const { return m_streamCount; }
  int32_t neighborCount() const { return int32_t(m_neighbors.size()); }
  const std::string& coverageFrom() const { return m_coverageFrom; }
  const std::string& coverageTo() const { return m_coverageTo; }

  // The join's steps.
  // The AES contexts under the first 16 bytes of the group digest and the
  // HMAC context under the identity text; false when one cannot be keyed.
  bool setKeys(const GroupJoinSpecifier& specifier);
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
  RTMFPUtil::HMACSHA256Context m_hmac;
  RTMFPUtil::AESContext m_encrypt;
  RTMFPUtil::AESContext m_decrypt;
  uint8_t m_flags;
};

}  // namespace RTMFP
