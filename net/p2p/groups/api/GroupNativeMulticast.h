// The native IP multicast side of a joined group: the group's interfaces
// (ordered by group address, then source address), the datagram cipher with
// its one buffer, the announcements that let members on the local network
// find each other without a server, the receive of datagrams (members,
// streams, fragments) and the IP multicast statistics of each stream.
//
// The manager holds one and gives it a small owner: what it needs of the
// manager (closed, flags, adding a member through the server, the group,
// the local identity) and of the controller (its interface list with the
// sockets of the controller adapter, and sending). Invariant: everything
// runs on the endpoint's thread; after `close` (the manager's close) no
// interface, timer or owner is left, so the owner may go; an interface
// holds the side it belongs to, which the close takes back.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "net/p2p/groups/api/NativeAnnouncementSchedule.h"
#include "net/p2p/groups/api/NativeDatagramCipher.h"
#include "net/p2p/groups/api/NativeMulticastStats.h"
#include "net/p2p/groups/api/PGNativeMulticastInterface.h"
#include "net/p2p/transport/util/Dictionary.h"
#include "net/p2p/transport/util/Timer.h"

namespace RTMFP {

class Group;
class MulticastStream;

class INativeMulticastOwner {
 public:
  virtual ~INativeMulticastOwner() = default;

  virtual bool isClosed() const = 0;
  virtual bool multicastEnabled() const = 0;
  virtual bool memberUpdatesEnabled() const = 0;
  virtual Group* group() const = 0;
  // The controller's local identity bytes (what announcements carry).
  virtual std::span<const uint8_t> localIdentity() const = 0;
  // The number of multicast streams the manager accepted.
  virtual int32_t streamCount() const = 0;
  // The manager's add peer: needs the controller's server flow.
  virtual bool addPeerThroughServer(std::span<const uint8_t> identity, int32_t mode) = 0;
  // The controller's interface list: appends the interface (its position
  // becomes the interface id) and opens its socket through the controller
  // adapter; removal closes the socket and takes the entry out.
  virtual void registerInterface(PGNativeMulticastInterface* interface) = 0;
  virtual void unregisterInterface(PGNativeMulticastInterface* interface) = 0;
  // The controller adapter's send (slot 4).
  virtual void sendDatagram(std::span<const uint8_t> datagram, const RTMFPUtil::Sockaddr& destination) = 0;
};

class GroupNativeMulticast : public RTMFPUtil::Object {
 public:
  // Streams opened from type-33 records while fewer than this are known.
  static constexpr int32_t kMaxAnnouncedStreams = 16;

  explicit GroupNativeMulticast(INativeMulticastOwner* owner);
  ~GroupNativeMulticast() override;

  // The keys from the group digest and the identity text.
  bool setKeys(std::span<const uint8_t> groupDigest, std::string_view identityText);

  // The join's interfaces; those already held are skipped. With at least
  // one added and member updates on, a new burst of announcements starts.
  void addInterfaces(std::span<PGNativeMulticastInterface* const> interfaces);
  int32_t interfaceCount() const { return m_interfaces.count(); }
  bool holds(const PGNativeMulticastInterface* interface);

  // A datagram that arrived on one of the interfaces, from the source.
  void receive(PGNativeMulticastInterface* interface, std::span<const uint8_t> datagram,
               const struct sockaddr* source);

  // The statistics of the manager's streams: made when a stream is
  // accepted, dropped when it closes.
  void addStream(MulticastStream* stream);
  void removeStream(MulticastStream* stream);
  NativeMulticastStats* statsFor(const MulticastStream* stream);

  // The manager's close: every socket closed and every interface out of
  // the controller's list, the timer cancelled, the statistics dropped and
  // the owner forgotten.
  void close();

  // The announcement timer's state, for the manager's view and tests.
  const NativeAnnouncementSchedule& schedule() const { return m_schedule; }
  bool hasAnnouncementTimer() const { return m_timer != nullptr; }
  uint32_t announcementDueTime() const;
  // The timer's work: one announcement through every sending interface.
  void announce();

 private:
  static void onAnnouncementTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  uint32_t random() const;
  // Arms the timer (creating it) to fire after the delay.
  void armTimer(uint32_t delay);
  // Builds the announcement's plaintext in the cipher's area; its length,
  // or 0 when it does not fit.
  uint32_t buildAnnouncement();
  void heardAnnouncement(std::span<const uint8_t> identity, const struct sockaddr* source, bool* own);
  void deliverFragments(std::span<const uint8_t> streamKey,
                        const std::vector<std::vector<uint8_t>>& fragments);

  INativeMulticastOwner* m_owner;
  NativeDatagramCipher m_cipher;
  NativeAnnouncementSchedule m_schedule;
  RTMFPUtil::CallbackTimer* m_timer = nullptr;  // retained
  RTMFPUtil::Set m_interfaces;                  // of PGNativeMulticastInterface
  RTMFPUtil::Dictionary m_stats;                // MulticastStream -> NativeMulticastStats
};

}  // namespace RTMFP
