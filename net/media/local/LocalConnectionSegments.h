// LocalConnectionSegments: the process's table of shared-memory segments and
// named semaphores that the local-connection managers meet in, with System
// V's get, attach, detach and control semantics, and the tick clock the
// managers read. The host makes one for the process and gives it to every
// player; two players given the same table share one area.
//
// The semaphores live in this table, not in the system: a named system
// semaphore outlives a crashed holder (every later run would wait forever)
// and any local user could hold the global one.
//
// Invariants: a segment lives from the first get of its key until a
// release finds it attached by nobody; its bytes are not cleared, the first
// attacher writes the header. Ids are never reused. The table is guarded by
// a mutex of its own, so managers on several threads may use it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace net {

// The clock of the area's times: ticks of 1/60 second.
class LocalTickClock {
 public:
  virtual ~LocalTickClock() = default;
  virtual uint32_t tickCount() = 0;
};

// A counting semaphore known by name within the table.
class LocalSemaphore {
 public:
  bool wait();
  void post();
  // How often it was waited on and posted (the lock's behaviour in tests).
  uint64_t waits() const;
  uint64_t posts() const;

 private:
  friend class LocalConnectionSegments;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  int32_t m_value = 1;
  uint64_t m_waits = 0;
  uint64_t m_posts = 0;
  int32_t m_opens = 0;
};

class LocalConnectionSegments {
 public:
  static constexpr int32_t kRemove = 0;
  static constexpr int32_t kSet = 1;
  static constexpr int32_t kStatus = 2;

  // The host's monotonic tick clock, or the given one.
  LocalConnectionSegments();
  explicit LocalConnectionSegments(LocalTickClock& clock) : m_clock(&clock) {}
  ~LocalConnectionSegments();
  LocalConnectionSegments(const LocalConnectionSegments&) = delete;
  LocalConnectionSegments& operator=(const LocalConnectionSegments&) = delete;

  // The id of the key's segment, made with `size` bytes when there is none
  // (an existing one is returned whatever its size). Never fails.
  int32_t get(uint32_t key, size_t size);
  // One more attachment; null for an unknown id.
  uint8_t* attach(int32_t id);
  // 0, or -1 when no segment has that memory.
  int32_t detach(const uint8_t* memory);
  // Remove (0) or status (2, the attach count); -1 for an unknown id or set.
  int32_t control(int32_t id, int32_t command, int32_t* attachCount);
  // Gets the segment, says whether someone attaches it and stores its id.
  bool open(int32_t& idSlot, uint32_t key, size_t size, bool& existed);
  // Removes the slot's segment when nobody attaches it, clearing the slot.
  void release(int32_t& idSlot);
  size_t segmentCount() const;

  // The named semaphore, made with the value 1 on first open; it goes when
  // its last opener closes it.
  LocalSemaphore* openSemaphore(const std::string& name);
  void closeSemaphore(LocalSemaphore* semaphore);

  // The calling thread's lock depth for a mode (per-user or global).
  long lockDepth(bool perUser) const;
  void setLockDepth(bool perUser, long depth);

  uint32_t tickCount() { return m_clock->tickCount(); }

 private:
  struct Segment {
    int32_t id;
    uint32_t key;
    std::unique_ptr<uint8_t[]> memory;
    size_t size;
    int32_t attachedCount = 0;
  };
  Segment* byId(int32_t id);

  LocalTickClock* m_clock;
  std::unique_ptr<LocalTickClock> m_ownClock;
  mutable std::mutex m_mutex;
  std::map<int32_t, std::unique_ptr<Segment>> m_segments;
  std::map<uint32_t, int32_t> m_byKey;
  std::map<const uint8_t*, int32_t> m_byMemory;
  int32_t m_nextId = 0;
  std::map<std::string, std::unique_ptr<LocalSemaphore>> m_semaphores;
  std::map<std::pair<std::thread::id, bool>, long> m_depths;
};

}  // namespace net
