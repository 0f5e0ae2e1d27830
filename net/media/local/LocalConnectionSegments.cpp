// The in-process segment and semaphore table of the local-connection areas;
// see LocalConnectionSegments.h.
#include "net/media/local/LocalConnectionSegments.h"

#include "player/util/TickClock.h"

namespace net {

namespace {

class MonotonicTicks final : public LocalTickClock {
 public:
  uint32_t tickCount() override { return platform::readTickCount(); }
};

}  // namespace

bool LocalSemaphore::wait() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Counted before blocking, so waits() includes threads that are still waiting.
  ++m_waits;
  // The predicate guards against spurious wakeups and against another thread taking the unit
  // first. There is no timeout: the call returns once it has a unit.
  m_changed.wait(lock, [this] { return m_value > 0; });
  --m_value;
  return true;
}

void LocalSemaphore::post() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_posts;
    ++m_value;
  }
  // One post adds one unit, so waking one waiter is enough. The mutex is already released, so the
  // woken thread need not block on it again.
  m_changed.notify_one();
}

uint64_t LocalSemaphore::waits() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_waits;
}

uint64_t LocalSemaphore::posts() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_posts;
}

LocalConnectionSegments::LocalConnectionSegments() : m_ownClock(std::make_unique<MonotonicTicks>()) {
  m_clock = m_ownClock.get();
}

LocalConnectionSegments::~LocalConnectionSegments() = default;

// Takes no lock itself: callers already hold m_mutex, and locking a std::mutex twice on one thread
// is undefined.
LocalConnectionSegments::Segment* LocalConnectionSegments::byId(int32_t id) {
  auto it = m_segments.find(id);
  return it == m_segments.end() ? nullptr : it->second.get();
}

int32_t LocalConnectionSegments::get(uint32_t key, size_t size) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A known key returns its segment as it is, and the size argument is then ignored.
  if (auto it = m_byKey.find(key); it != m_byKey.end()) return it->second;
  auto segment = std::make_unique<Segment>();
  segment->id = m_nextId++;
  segment->key = key;
  // Not cleared: the first attacher writes the header.
  segment->memory.reset(new uint8_t[size]);
  segment->size = size;
  const int32_t id = segment->id;
  m_byKey[key] = id;
  // The three maps describe the same segments and must change together; detach dereferences byId
  // without a test because of it. The address stays valid after the move below, since that moves
  // the owner and not the memory.
  m_byMemory[segment->memory.get()] = id;
  m_segments[id] = std::move(segment);
  return id;
}

uint8_t* LocalConnectionSegments::attach(int32_t id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Segment* segment = byId(id);
  if (!segment) return nullptr;
  ++segment->attachedCount;
  return segment->memory.get();
}

int32_t LocalConnectionSegments::detach(const uint8_t* memory) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_byMemory.find(memory);
  if (it == m_byMemory.end()) return -1;
  // Lowers the count and frees nothing, even at zero; removal is left to release.
  --byId(it->second)->attachedCount;
  return 0;
}

int32_t LocalConnectionSegments::control(int32_t id, int32_t command, int32_t* attachCount) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Segment* segment = byId(id);
  if (!segment || command == kSet) return -1;
  if (command == kStatus) {
    if (attachCount) *attachCount = segment->attachedCount;
    return 0;
  }
  if (command != kRemove) return -1;
  // Both lookups go first because they read the segment's key and address, which the last erase
  // destroys. The memory is freed whatever the attach count, so release checks that it is zero
  // beforehand.
  m_byKey.erase(segment->key);
  m_byMemory.erase(segment->memory.get());
  m_segments.erase(id);
  return 0;
}

bool LocalConnectionSegments::open(int32_t& idSlot, uint32_t key, size_t size, bool& existed) {
  // get and control each take m_mutex, so open must not hold it around them.
  const int32_t id = get(key, size);
  int32_t attached = 0;
  control(id, kStatus, &attached);
  // Tells whether anyone is attached, not whether the segment is new: one left over with a count
  // of 0 reports false.
  existed = attached != 0;
  idSlot = id;
  return true;
}

void LocalConnectionSegments::release(int32_t& idSlot) {
  int32_t attached = 0;
  // An unknown id or a remaining attachment leaves both the segment and the caller's slot
  // untouched.
  if (control(idSlot, kStatus, &attached) != 0 || attached != 0) return;
  control(idSlot, kRemove, nullptr);
  idSlot = 0;
}

size_t LocalConnectionSegments::segmentCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_segments.size();
}

LocalSemaphore* LocalConnectionSegments::openSemaphore(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The subscript inserts an empty slot for a new name, which is filled next. Later opens of that
  // name share the one semaphore and raise its count.
  std::unique_ptr<LocalSemaphore>& slot = m_semaphores[name];
  if (!slot) slot = std::make_unique<LocalSemaphore>();
  ++slot->m_opens;
  return slot.get();
}

void LocalConnectionSegments::closeSemaphore(LocalSemaphore* semaphore) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_semaphores.begin(); it != m_semaphores.end(); ++it) {
    if (it->second.get() != semaphore) continue;
    // The last close destroys the semaphore, so pointers from openSemaphore end with their own
    // close. The erase also invalidates the iterator, hence the return right after it.
    if (--it->second->m_opens == 0) m_semaphores.erase(it);
    return;
  }
}

long LocalConnectionSegments::lockDepth(bool perUser) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Depth is kept per thread and per mode, so holding the global lock says nothing about the
  // per-user one. No entry means 0.
  auto it = m_depths.find({std::this_thread::get_id(), perUser});
  return it == m_depths.end() ? 0 : it->second;
}

void LocalConnectionSegments::setLockDepth(bool perUser, long depth) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Zero erases the entry, so finished threads leave nothing behind and a reused thread id does
  // not inherit a depth.
  if (depth == 0) m_depths.erase({std::this_thread::get_id(), perUser});
  else m_depths[{std::this_thread::get_id(), perUser}] = depth;
}

}  // namespace net
