// The counts and delays of native multicast announcements.
#include "net/p2p/groups/api/NativeAnnouncementSchedule.h"

#include "net/p2p/groups/core/Group.h"

namespace RTMFP {

// Turns announcement events into delays for the caller's timer, where an empty answer leaves the
// timer as it is. takeSolicitation has to run before afterAnnouncement, which reads the burst
// count it lowers: from 2, the first announcement leaves 1 and the next follows after 1000 ms; the
// second leaves 0 and the next follows after 25000 to 29999 ms.
uint32_t NativeAnnouncementSchedule::restartBurst(uint32_t random) {
  m_burst = kBurst;
  return firstDelay(random);
}

bool NativeAnnouncementSchedule::takeSolicitation() {
  if (m_burst <= 0) return false;
  --m_burst;
  return true;
}

uint32_t NativeAnnouncementSchedule::afterAnnouncement(uint32_t random) {
  m_quiet = 0;
  return m_burst > 0 ? kBurstInterval : periodicDelay(random);
}

std::optional<uint32_t> NativeAnnouncementSchedule::onForeignAnnouncement(uint32_t random, bool timerExists) {
  // The quiet count is used up before the burst and the timer are looked at, so a foreign
  // announcement lowers it even when neither would allow a delay.
  if (m_quiet > 0) {
    --m_quiet;
    return std::nullopt;
  }
  if (m_burst != 0 || !timerExists) return std::nullopt;
  return pushedBackDelay(random);
}

std::optional<uint32_t> NativeAnnouncementSchedule::onForeignSolicitation(uint32_t random, bool timerExists) {
  if (!timerExists || m_burst != 0) return std::nullopt;
  m_quiet = kQuietAfterSolicitation;
  return answerDelay(random);
}

int32_t NativeAnnouncementSchedule::modeForHeardMember() {
  if (m_heard >= kHeardLimit) return Group::kAddHint;
  ++m_heard;
  return Group::kAddNeighbor;
}

}  // namespace RTMFP
