// The heap's address space: one contiguous reservation made when the heap
// is created, out of which the heap's regions are carved.
//
// The whole arena is mapped without access and without swap reservation;
// committing maps a range read-write in place, decommitting and releasing
// map it again without access, so the kernel drops its pages. Every heap
// page therefore lies in [base(), base() + size()), which lets a page map
// index the arena directly. Ranges passed in are multiples of the system
// page size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gc {

// The system page size, queried once (4096 when the query fails).
uint32_t systemPageSize();

class AddressArena {
 public:
  AddressArena() = default;
  ~AddressArena() { destroy(); }
  AddressArena(const AddressArena&) = delete;
  AddressArena& operator=(const AddressArena&) = delete;

  [[nodiscard]] bool create(size_t bytes);
  void destroy();

  char* base() const { return m_base; }
  size_t size() const { return m_size; }
  bool contains(const void* address) const {
    auto p = static_cast<const char*>(address);
    return p >= m_base && p < m_base + m_size;
  }

  // Carves a range anywhere (lowest first fit); null when none is free.
  [[nodiscard]] char* reserve(size_t bytes);
  // Carves exactly [at, at + bytes); false when any of it is taken.
  [[nodiscard]] bool reserveAt(char* at, size_t bytes);
  // Drops the range's pages and makes it free for later reservations.
  void release(char* at, size_t bytes);

  // The first resident bytes (rounded up to the next huge-page boundary,
  // within the range) become resident at once, in one call, where touching
  // them one by one would fault on each; the rest comes in as it is first
  // touched. A huge page comes in whole at its first touch anyway, and
  // making more resident would make the caller wait for memory that nobody
  // may write yet.
  [[nodiscard]] static bool commit(char* at, size_t bytes, size_t resident = 0);
  // Drops the pages of a committed range inside the arena, keeping it
  // reserved.
  [[nodiscard]] bool decommit(char* at, size_t bytes);

  // The next count decommits of this arena fail as if the system refused
  // them (how tests reach the heap's fallback); the heap decommits under
  // its lock.
  void failNextDecommits(int count) { m_decommitFailures = count; }

 private:
  struct Range {
    char* base;
    size_t size;
  };
  static constexpr int kMaxFreeRanges = 128;

  void addFree(char* at, size_t bytes);
  void removeFreeAt(int index);

  char* m_base = nullptr;
  size_t m_size = 0;
  Range m_free[kMaxFreeRanges];  // sorted by address, never adjacent
  int m_freeCount = 0;
  int m_decommitFailures = 0;
};

}  // namespace gc
