// The platform manager's attach, lock, unlock and detach; see
// PlatformLocalConnectionManager.h.
#include "net/media/local/PlatformLocalConnectionManager.h"

namespace net {

// Shows why 0 needs replacing: for 0x40008001 the shift gives 0x40008000 and its complement
// 0xBFFF7FFF, so the sum wraps to 0, and every later step keeps it 0.
uint32_t segmentHash(uint32_t u) {
  uint32_t h = u + ~(u << 15);
  h ^= h >> 10;
  h *= 9;
  h ^= h >> 6;
  h *= 16389;
  h ^= h >> 16;
  return h ? h : 1;
}

PlatformLocalConnectionManager::PlatformLocalConnectionManager(LocalConnectionHost& host,
                                                               LocalConnectionSegments& segments,
                                                               bool perUser, uint32_t userId)
    : LocalConnectionManager(host), m_segments(segments), m_perUser(perUser) {
  const uint32_t key = perUser ? segmentHash(userId) : kGlobalSegmentKey;
  m_semaphore = m_segments.openSemaphore(perUser ? std::to_string(key) : std::string(kGlobalSemaphoreName));
  if (!m_semaphore) return;
  // Waits on the semaphore directly, because lock() returns 0 while memory() is null. Holding it
  // from open to the header write keeps a second manager from attaching to a half-written area.
  if (m_semaphore->wait()) {
    bool existed = false;
    m_opened = m_segments.open(m_segmentId, key, kLocalAreaSize, existed);
    if (m_opened) {
      uint8_t* memory = m_segments.attach(m_segmentId);
      if (memory) {
        // The first manager to attach writes the header and registry.
        setMemory(memory, !existed);
        if (!isValid()) {
          m_segments.detach(memory);
          setMemory(nullptr, false);
        }
      }
    }
    m_semaphore->post();
  }
  if (memory()) return;
  if (m_opened) m_segments.release(m_segmentId);
  m_opened = false;
  m_segments.closeSemaphore(m_semaphore);
  m_semaphore = nullptr;
}

PlatformLocalConnectionManager::~PlatformLocalConnectionManager() {
  // Must come first: lock() fails once the memory is gone, and a base destructor could no longer
  // reach these overrides. Detaching precedes release, which removes only a segment nobody
  // attaches.
  closeAll();
  if (memory()) m_segments.detach(memory());
  setMemory(nullptr, false);
  if (m_opened) m_segments.release(m_segmentId);
  if (m_semaphore) m_segments.closeSemaphore(m_semaphore);
}

int32_t PlatformLocalConnectionManager::lock() {
  if (!memory()) return 0;
  // The depth belongs to the thread and mode, not to this manager, so a second manager on the same
  // thread nests here instead of waiting on itself.
  const long depth = m_segments.lockDepth(m_perUser);
  if (depth >= 1) {
    m_segments.setLockDepth(m_perUser, depth + 1);
    return int32_t(depth + 1);
  }
  if (!m_semaphore || !m_semaphore->wait()) {
    m_segments.setLockDepth(m_perUser, 0);
    return 0;
  }
  // Nested locks skip this, so the time stays that of the outermost lock.
  m_lockTick = m_segments.tickCount();
  m_segments.setLockDepth(m_perUser, 1);
  return 1;
}

int32_t PlatformLocalConnectionManager::unlock() {
  const long depth = m_segments.lockDepth(m_perUser);
  // Not held by this thread: a post would let two holders in.
  if (depth < 1) return 0;
  if (depth > 1) {
    m_segments.setLockDepth(m_perUser, depth - 1);
    return int32_t(depth - 1);
  }
  if (m_semaphore) m_semaphore->post();
  m_segments.setLockDepth(m_perUser, 0);
  return 0;
}

}  // namespace net
