// The native IP multicast side of a group: interfaces, announcements and
// the receive walk.
#include "net/p2p/groups/api/GroupNativeMulticast.h"

#include "net/p2p/groups/api/GroupStreamForms.h"
#include "net/p2p/groups/api/NativeDatagramRecords.h"
#include "net/p2p/groups/core/Group.h"
#include "net/p2p/transport/util/List.h"

namespace RTMFP {

// Runs the group's local multicast exchange: a timer sends sealed announcements through the
// interfaces, and incoming datagrams are opened and their records acted on. Each announcement
// re-arms the timer with a delay from m_schedule, and announcements or solicitations heard from
// others can move it. Stream fragments are gathered while a datagram's records are walked and
// delivered afterwards. Calls made through the owner may end in close, which clears m_owner, so
// the pointer is tested again after such calls.
GroupNativeMulticast::GroupNativeMulticast(INativeMulticastOwner* owner)
    : m_owner(owner),
      m_interfaces(PGNativeMulticastInterface::keyLess, PGNativeMulticastInterface::keyEqual,
                   RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_stats(RTMFPUtil::addressLess, RTMFPUtil::identityEqual) {}

GroupNativeMulticast::~GroupNativeMulticast() {
  if (m_timer) {
    m_timer->cancel();
    m_timer->release();
  }
}

bool GroupNativeMulticast::setKeys(std::span<const uint8_t> groupDigest, std::string_view identityText) {
  // A longer digest is accepted and only its first kKeySize bytes are used; a shorter one must be
  // refused because first would read beyond it.
  if (groupDigest.size() < NativeDatagramCipher::kKeySize) return false;
  return m_cipher.setKeys(groupDigest.first<NativeDatagramCipher::kKeySize>(), identityText);
}

uint32_t GroupNativeMulticast::random() const {
  uint32_t value = 0;
  Group* group = m_owner ? m_owner->group() : nullptr;
  // Without a group or random bytes the result is 0, so callers still get a delay from the
  // schedule instead of an error.
  if (!group || !group->instance()->cryptoAdapter()->generateRandomBytes(&value, sizeof value)) return 0;
  return value;
}

bool GroupNativeMulticast::holds(const PGNativeMulticastInterface* interface) {
  // find matches by key, so comparing the pointer rejects a different object that merely has the
  // same addresses as a held one.
  return interface && m_interfaces.find(interface) == interface;
}

void GroupNativeMulticast::addInterfaces(std::span<PGNativeMulticastInterface* const> interfaces) {
  if (!m_owner || m_owner->isClosed()) return;
  bool added = false;
  for (PGNativeMulticastInterface* interface : interfaces) {
    // The set already contains entries added earlier in this loop, so a duplicate within the span
    // is skipped too and is never registered twice.
    if (!interface || m_interfaces.contains(interface) || !m_interfaces.add(interface)) continue;
    interface->setOwner(this);
    m_owner->registerInterface(interface);
    added = true;
  }
  if (added && m_owner->memberUpdatesEnabled()) armTimer(m_schedule.restartBurst(random()));
}

// One timer serves the object until close and is rescheduled after that first creation. After
// close both m_timer and m_owner are null, so a late call creates nothing.
void GroupNativeMulticast::armTimer(uint32_t delay) {
  if (m_timer) {
    m_timer->reschedule(delay);
    return;
  }
  Group* group = m_owner ? m_owner->group() : nullptr;
  if (!group) return;
  RTMFPUtil::CallbackTimer* timer = group->instance()->setTimer(delay, 0, onAnnouncementTimer, this, false);
  m_timer = timer ? static_cast<RTMFPUtil::CallbackTimer*>(timer->retain()) : nullptr;
}

uint32_t GroupNativeMulticast::announcementDueTime() const { return m_timer ? m_timer->dueTime() : 0; }

void GroupNativeMulticast::onAnnouncementTimer(RTMFPUtil::CallbackTimer*, uint32_t, RTMFPUtil::Object* user) {
  static_cast<GroupNativeMulticast*>(user)->announce();
}

uint32_t GroupNativeMulticast::buildAnnouncement() {
  std::span<uint8_t> area = m_cipher.plaintextArea();
  uint32_t used = 0;
  if (!writeNativeRecord(kNativeAnnouncement, m_owner->localIdentity(), area, &used)) return 0;
  // The solicitation is added only during a burst, and is counted as taken only if it fitted;
  // otherwise the announcement goes out alone.
  if (m_schedule.burstCount() > 0 && writeNativeRecord(kNativeSolicitation, {}, area, &used))
    m_schedule.takeSolicitation();
  return used;
}

void GroupNativeMulticast::announce() {
  if (!m_owner || m_owner->isClosed()) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  const uint32_t length = buildAnnouncement();
  std::span<const uint8_t> datagram = length ? m_cipher.seal(length) : std::span<const uint8_t>();
  if (!datagram.empty()) {
    // Walks a retained copy, so an interface set emptied by a close during a send does not disturb
    // the loop; the m_owner test then ends it.
    RTMFPUtil::List sending(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
    m_interfaces.copyToList(&sending);
    for (int32_t index = sending.next(0); index > 0 && m_owner; index = sending.next(index)) {
      auto* interface = static_cast<PGNativeMulticastInterface*>(sending.objectAt(index));
      if (!interface->receivesOnly()) m_owner->sendDatagram(datagram, interface->groupAddress());
    }
  }
  // Reached even when nothing could be built or sealed, so one failed announcement does not end
  // the series.
  if (m_owner) armTimer(m_schedule.afterAnnouncement(random()));
}

void GroupNativeMulticast::heardAnnouncement(std::span<const uint8_t> identity, const struct sockaddr* source,
                                             bool* own) {
  Group* group = m_owner->group();
  if (!group || identity.empty()) return;
  RTMFPUtil::UINT256 sender;
  RTMFPUtil::UINT256 local;
  if (!group->instance()->cryptoAdapter()->hashToGroupAddress(identity.data(), uint32_t(identity.size()),
                                                              &sender))
    return;
  group->localAddress(&local);
  // Multicast can bring back this node's own datagrams. They add no peer, and the flag also makes
  // receive ignore a solicitation in the same datagram.
  if (RTMFPUtil::UINT256::isEqual(sender, local)) {
    *own = true;
    return;
  }
  RTMFPUtil::ReleasePool pool;
  auto* peerId = pool.autorelease(new RTMFPUtil::Data(identity.data(), uint32_t(identity.size()), 0));
  const struct sockaddr* addresses[1] = {source};
  group->addPeerById(peerId, addresses, source ? 1 : 0, m_schedule.modeForHeardMember());
  // An empty result leaves the timer as it is.
  if (auto delay = m_schedule.onForeignAnnouncement(random(), m_timer != nullptr)) armTimer(*delay);
}

void GroupNativeMulticast::receive(PGNativeMulticastInterface* interface, std::span<const uint8_t> datagram,
                                   const struct sockaddr* source) {
  // Rejects a datagram for an interface that has been removed or was never added.
  if (!m_owner || m_owner->isClosed() || !holds(interface)) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  std::optional<std::span<const uint8_t>> plaintext = m_cipher.open(datagram);
  if (!plaintext) return;
  const bool memberUpdates = m_owner->memberUpdatesEnabled();
  std::span<const uint8_t> streamKey;
  bool sawStreamKey = false;
  std::vector<std::vector<uint8_t>> fragments;
  bool own = false;
  bool solicitation = false;
  forEachNativeRecord(*plaintext, [&](const NativeRecord& record) {
    // An earlier record's handler may have closed this side, in which case the remaining records
    // are passed over.
    if (!m_owner || m_owner->isClosed()) return;
    switch (record.type) {
      case kNativeStreamKey:
        // Delivery waits for the end of the walk, so the key may come before or after the data; if
        // there are several keys, the last one applies to all the fragments.
        streamKey = record.value;
        sawStreamKey = true;
        break;
      case kNativeStreamData:
        fragments.emplace_back(record.value.begin(), record.value.end());
        break;
      case kNativeAnnouncement:
        if (memberUpdates) heardAnnouncement(record.value, source, &own);
        break;
      case kNativeMember:
        if (memberUpdates) m_owner->addPeerThroughServer(record.value, Group::kAddHint);
        break;
      // The stream count is read anew for each record, so one datagram naming many streams is
      // still held to the limit as streams are accepted.
      case kNativeStreamExists:
        if (m_owner->multicastEnabled() && m_owner->streamCount() < kMaxAnnouncedStreams)
          openReceivingStream(m_owner->group(), record.value);
        break;
      case kNativeSolicitation:
        solicitation = true;
        break;
      default:
        break;
    }
  });
  if (!m_owner || m_owner->isClosed()) return;
  // Decided after the walk because the announcement that sets own may follow the solicitation.
  if (solicitation && !own) {
    if (auto delay = m_schedule.onForeignSolicitation(random(), m_timer != nullptr)) armTimer(*delay);
  }
  if (sawStreamKey && !fragments.empty()) deliverFragments(streamKey, fragments);
}

void GroupNativeMulticast::deliverFragments(std::span<const uint8_t> streamKey,
                                            const std::vector<std::vector<uint8_t>>& fragments) {
  Group* group = m_owner->group();
  if (!group) return;
  IGroupStream* filed = group->streamByKey(streamKey.data(), uint32_t(streamKey.size()));
  RecvCast* stream = receivingStreamOf(filed);
  if (!stream) return;
  RTMFPUtil::ReleasePool pool;
  // Keeps the stream alive for the whole loop, even if handling a fragment makes others let go of
  // it.
  pool.autorelease(stream->retain());
  const uint32_t now = group->instance()->now();
  for (const std::vector<uint8_t>& fragment : fragments) {
    stream->fragmentFromServer(fragment.data(), uint32_t(fragment.size()));
    // Looked up again for each fragment, since delivering one may remove the stream and with it
    // the statistics object.
    if (NativeMulticastStats* stats = statsFor(stream)) stats->addFragment(uint32_t(fragment.size()), now);
  }
}

void GroupNativeMulticast::addStream(MulticastStream* stream) {
  // Adding a known stream again keeps its existing counters.
  if (!stream || statsFor(stream) || !m_owner) return;
  Group* group = m_owner->group();
  if (!group) return;
  auto* stats = new NativeMulticastStats(group->instance()->now());
  m_stats.setObjectForKey(stats, stream);
  // Drops the creating reference, leaving the object to the dictionary.
  stats->release();
}

void GroupNativeMulticast::removeStream(MulticastStream* stream) {
  if (stream) m_stats.removeObjectForKey(stream);
}

NativeMulticastStats* GroupNativeMulticast::statsFor(const MulticastStream* stream) {
  return stream ? static_cast<NativeMulticastStats*>(m_stats.objectForKey(stream)) : nullptr;
}

void GroupNativeMulticast::close() {
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  RTMFPUtil::List interfaces(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  m_interfaces.copyToList(&interfaces);
  // The set is emptied before the owner is called, so holds already answers false for these
  // interfaces during unregistering; the local list keeps them alive until the loop is done.
  m_interfaces.removeAll();
  for (int32_t index = interfaces.next(0); index > 0; index = interfaces.next(index)) {
    auto* interface = static_cast<PGNativeMulticastInterface*>(interfaces.objectAt(index));
    if (m_owner) m_owner->unregisterInterface(interface);
    interface->setOwner(nullptr);
  }
  if (m_timer) {
    m_timer->cancel();
    m_timer->release();
    m_timer = nullptr;
  }
  m_stats.removeAll();
  // Cleared last because unregistering needs the owner. A second close finds no interfaces, timer
  // or statistics and changes nothing.
  m_owner = nullptr;
}

}  // namespace RTMFP
