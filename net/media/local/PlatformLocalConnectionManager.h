// PlatformLocalConnectionManager: the manager on this platform: it finds or
// makes the area and its semaphore in the process's segment table, locks
// with a per-thread depth, reads the tick clock and expires a message after
// 300 ticks. A per-user manager names its semaphore and keys its segment by
// a hash of the user id; a global one uses fixed ones.
//
// Invariant: a manager is attached or inert from construction on and never
// retries; an inert one (no area) fails every lock. Only the outermost lock
// of a thread and mode waits, and only the matching outermost unlock posts.
#pragma once

#include <cstdint>
#include <string>

#include "net/media/local/CoreLcdAccessor.h"
#include "net/media/local/LocalConnectionManager.h"
#include "net/media/local/LocalConnectionSegments.h"

namespace net {

inline constexpr char kGlobalSemaphoreName[] = "OrlenwaveSemaphoreDig";
inline constexpr uint32_t kGlobalSegmentKey = 0x53414E44;  // "SAND"
inline constexpr int32_t kLocalStaleTicks = 300;

// The per-user semaphore name and segment key of a user id (never 0).
uint32_t segmentHash(uint32_t userId);

class PlatformLocalConnectionManager final : public LocalConnectionManager, public CoreLcdAccessor {
 public:
  // The user id is the process's for per-user managers.
  PlatformLocalConnectionManager(LocalConnectionHost& host, LocalConnectionSegments& segments, bool perUser,
                                 uint32_t userId);
  ~PlatformLocalConnectionManager() override;

  int32_t lock() override;
  int32_t unlock() override;
  uint32_t lockTime() override { return m_lockTick; }
  int32_t staleTimeout() override { return kLocalStaleTicks; }

  bool perUser() const { return m_perUser; }
  bool attached() const { return memory() != nullptr; }
  LocalSemaphore* semaphore() const { return m_semaphore; }

 private:
  LocalConnectionSegments& m_segments;
  uint32_t m_lockTick = 0;
  LocalSemaphore* m_semaphore = nullptr;
  int32_t m_segmentId = 0;
  bool m_opened = false;
  bool m_perUser;
};

}  // namespace net
