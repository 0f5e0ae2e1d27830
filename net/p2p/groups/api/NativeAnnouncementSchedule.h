// When a member announces itself over native IP multicast, as counts and
// delays alone (the caller holds the timer and draws the random numbers):
// a newly added set of interfaces sends two soliciting announcements about
// one second apart, then one every 25 to 30 seconds; hearing another
// member pushes the next one back to 15 to 30 seconds; another member's
// solicitation brings it forward to 125 to 500 ms and makes the next five
// announcements heard not push it back.
//
// Invariant: the burst count (announcements that still carry a
// solicitation) is 0 to 2; the quiet count (foreign announcements to hear
// before one pushes the timer back) is 0 to 5; the heard count (members
// connected from announcements) stops at kHeardLimit, after which members
// heard are only recorded.
#pragma once

#include <cstdint>
#include <optional>

namespace RTMFP {

class NativeAnnouncementSchedule {
 public:
  static constexpr int32_t kBurst = 2;
  static constexpr int32_t kQuietAfterSolicitation = 5;
  static constexpr int32_t kHeardLimit = 10;

  // Interfaces were added: a new burst; the delay of the first one.
  uint32_t restartBurst(uint32_t random);
  // Building an announcement: whether it carries a solicitation (one
  // burst announcement used).
  bool takeSolicitation();
  // An announcement went out (or could not be built): the delay of the
  // next.
  uint32_t afterAnnouncement(uint32_t random);
  // A foreign announcement: the new delay when it pushes the timer back.
  std::optional<uint32_t> onForeignAnnouncement(uint32_t random, bool timerExists);
  // A foreign solicitation: the new delay when it brings the timer forward.
  std::optional<uint32_t> onForeignSolicitation(uint32_t random, bool timerExists);
  // The mode a member heard from an announcement is added with: connect
  // (0) while under the limit (counted), else record only (2).
  int32_t modeForHeardMember();

  int32_t burstCount() const { return m_burst; }
  int32_t quietCount() const { return m_quiet; }
  int32_t heardCount() const { return m_heard; }

  static uint32_t firstDelay(uint32_t random) { return 20 + random % 60; }
  static constexpr uint32_t kBurstInterval = 1000;
  static uint32_t periodicDelay(uint32_t random) { return 25000 + random % 5000; }
  static uint32_t pushedBackDelay(uint32_t random) { return 15000 + random % 15000; }
  static uint32_t answerDelay(uint32_t random) { return 125 + random % 375; }

 private:
  int32_t m_burst = 0;
  int32_t m_quiet = 0;
  int32_t m_heard = 0;
};

}  // namespace RTMFP
