// The per-thread stack of held ranks behind the debug check of the lock
// order. A re-entry of a section the thread holds is allowed at any depth
// and pushes nothing, so the stack holds each section once.
#include "net/media/transport/MediaLockRank.h"

#include "base/Check.h"

namespace net {

namespace {

#ifndef NDEBUG
constexpr int kMaxHeld = 16;

struct HeldRanks {
  const void* locks[kMaxHeld];
  MediaLockRank ranks[kMaxHeld];
  int depth = 0;

  bool holds(const void* lock) const {
    for (int i = 0; i < depth; ++i)
      if (locks[i] == lock) return true;
    return false;
  }
};

thread_local HeldRanks t_held;

// Pushes the rank unless the lock is already held; false when nothing was
// pushed.
bool push(MediaLockRank rank, const void* lock) {
  if (t_held.holds(lock)) return false;
  PLUMO_CHECK(mayEnterRank(rank, lock));
  PLUMO_CHECK(t_held.depth < kMaxHeld);
  t_held.locks[t_held.depth] = lock;
  t_held.ranks[t_held.depth] = rank;
  ++t_held.depth;
  return true;
}

void pop(const void* lock) {
  PLUMO_CHECK(t_held.depth > 0 && t_held.locks[t_held.depth - 1] == lock);
  --t_held.depth;
}
#else
bool push(MediaLockRank, const void*) { return false; }
void pop(const void*) {}
#endif

}  // namespace

bool mayEnterRank(MediaLockRank rank, const void* lock) {
#ifndef NDEBUG
  if (t_held.holds(lock)) return true;
  return t_held.depth == 0 || t_held.ranks[t_held.depth - 1] < rank;
#else
  (void)rank;
  (void)lock;
  return true;
#endif
}

RankedRegion::RankedRegion(MediaLockRank rank, const void* lock) : m_lock(lock), m_pushed(push(rank, lock)) {}

RankedRegion::~RankedRegion() {
  if (m_pushed) pop(m_lock);
}

RankedScope::RankedScope(RankedSection& section)
    : m_section(section), m_pushed(push(section.rank(), &section)) {
  platform::enterCriticalSection(section);
}

RankedScope::~RankedScope() {
  platform::leaveCriticalSection(m_section);
  if (m_pushed) pop(&m_section);
}

}  // namespace net
