// Reservation, commit and decommit of the heap's address space on mmap.
//
// The free ranges of the arena are kept sorted and coalesced in a small
// fixed table; should it ever fill up, a released range stays mapped without
// access but is not reused (address space is lost, never memory).
#include "gc/heap/AddressArena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

// Under the leak checker, the arena is one of its root regions: collected
// objects own C-library memory (buffers, tables), and often only a pointer
// in a collected object reaches it. The checker reads the arena's readable
// (committed) pages only.
#if defined(__SANITIZE_ADDRESS__)
#define PLUMO_ARENA_LEAK_ROOTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define PLUMO_ARENA_LEAK_ROOTS 1
#endif
#endif
#ifdef PLUMO_ARENA_LEAK_ROOTS
#include <sanitizer/lsan_interface.h>
#endif

namespace gc {
namespace {

void registerLeakRoots(const char* base, size_t bytes) {
#ifdef PLUMO_ARENA_LEAK_ROOTS
  __lsan_register_root_region(base, bytes);
#else
  (void)base;
  (void)bytes;
#endif
}

void unregisterLeakRoots(const char* base, size_t bytes) {
#ifdef PLUMO_ARENA_LEAK_ROOTS
  __lsan_unregister_root_region(base, bytes);
#else
  (void)base;
  (void)bytes;
#endif
}

uint32_t querySystemPageSize() {
  long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<uint32_t>(size) : 4096;
}

// MADV_POPULATE_WRITE, which older C library headers lack.
constexpr int kPopulateWrite = 23;
constexpr uintptr_t kHugePageBytes = uintptr_t(2) << 20;

// The bytes of [at, at + bytes) that a commit makes resident: the first
// resident ones, to the next huge-page boundary.
size_t residentPrefix(const char* at, size_t bytes, size_t resident) {
  if (resident == 0) return 0;
  auto start = reinterpret_cast<uintptr_t>(at);
  uintptr_t end = (start + resident + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  return std::min(bytes, size_t(end - start));
}

bool mapNoAccess(char* at, size_t bytes) {
  void* p = mmap(at, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
  return p == at;
}

}  // namespace

uint32_t systemPageSize() {
  static const uint32_t size = querySystemPageSize();
  return size;
}

bool AddressArena::create(size_t bytes) {
  destroy();
  size_t page = systemPageSize();
  bytes = (bytes + page - 1) / page * page;
  // The base sits on a huge-page boundary, so that commits in whole huge
  // pages from it can be backed by huge pages: one fault for 2 MB.
  void* p =
      mmap(nullptr, bytes + kHugePageBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  auto start = static_cast<char*>(p);
  auto aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + kHugePageBytes - 1) &
                                         ~(kHugePageBytes - 1));
  if (aligned != start) munmap(start, size_t(aligned - start));
  if (size_t tail = kHugePageBytes - size_t(aligned - start)) munmap(aligned + bytes, tail);
  m_base = aligned;
  m_size = bytes;
  m_free[0] = {m_base, bytes};
  m_freeCount = 1;
  registerLeakRoots(m_base, m_size);
  return true;
}

void AddressArena::destroy() {
  if (m_base) {
    unregisterLeakRoots(m_base, m_size);
    munmap(m_base, m_size);
  }
  m_base = nullptr;
  m_size = 0;
  m_freeCount = 0;
}

char* AddressArena::reserve(size_t bytes) {
  for (int i = 0; i < m_freeCount; ++i) {
    Range& r = m_free[i];
    if (r.size < bytes) continue;
    char* at = r.base;
    r.base += bytes;
    r.size -= bytes;
    if (r.size == 0) removeFreeAt(i);
    return at;
  }
  return nullptr;
}

bool AddressArena::reserveAt(char* at, size_t bytes) {
  for (int i = 0; i < m_freeCount; ++i) {
    Range r = m_free[i];
    if (at < r.base || at + bytes > r.base + r.size) continue;
    // Split the free range around the taken part.
    char* tail = at + bytes;
    size_t tailSize = static_cast<size_t>(r.base + r.size - tail);
    size_t headSize = static_cast<size_t>(at - r.base);
    if (headSize == 0) {
      m_free[i] = {tail, tailSize};
      if (tailSize == 0) removeFreeAt(i);
      return true;
    }
    if (tailSize != 0 && m_freeCount == kMaxFreeRanges) return false;
    m_free[i].size = headSize;
    if (tailSize != 0) {
      std::memmove(&m_free[i + 2], &m_free[i + 1], (m_freeCount - i - 1) * sizeof(Range));
      m_free[i + 1] = {tail, tailSize};
      ++m_freeCount;
    }
    return true;
  }
  return false;
}

void AddressArena::release(char* at, size_t bytes) {
  // Should remapping fail, still drop the pages so that no memory is kept.
  if (!mapNoAccess(at, bytes)) madvise(at, bytes, MADV_DONTNEED);
  addFree(at, bytes);
}

void AddressArena::addFree(char* at, size_t bytes) {
  int i = 0;
  while (i < m_freeCount && m_free[i].base < at) ++i;
  bool joinsPrevious = i > 0 && m_free[i - 1].base + m_free[i - 1].size == at;
  bool joinsNext = i < m_freeCount && at + bytes == m_free[i].base;
  if (joinsPrevious && joinsNext) {
    m_free[i - 1].size += bytes + m_free[i].size;
    removeFreeAt(i);
  } else if (joinsPrevious) {
    m_free[i - 1].size += bytes;
  } else if (joinsNext) {
    m_free[i].base = at;
    m_free[i].size += bytes;
  } else if (m_freeCount < kMaxFreeRanges) {
    std::memmove(&m_free[i + 1], &m_free[i], (m_freeCount - i) * sizeof(Range));
    m_free[i] = {at, bytes};
    ++m_freeCount;
  }
}

void AddressArena::removeFreeAt(int index) {
  std::memmove(&m_free[index], &m_free[index + 1], (m_freeCount - index - 1) * sizeof(Range));
  --m_freeCount;
}

bool AddressArena::commit(char* at, size_t bytes, size_t resident) {
  void* p = mmap(at, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (p != at) return false;
  // Huge pages where the range allows them; the prefix resident at once
  // (both only advice: a kernel without them keeps the mapping as it is).
  madvise(at, bytes, MADV_HUGEPAGE);
  size_t prefix = residentPrefix(at, bytes, resident);
  if (prefix && madvise(at, prefix, kPopulateWrite) != 0) {
    for (size_t offset = 0; offset < prefix; offset += systemPageSize())
      static_cast<volatile char*>(at)[offset] = 0;
  }
  return true;
}

bool AddressArena::decommit(char* at, size_t bytes) {
  if (m_decommitFailures > 0) {
    --m_decommitFailures;
    return false;
  }
  return mapNoAccess(at, bytes);
}

}  // namespace gc
