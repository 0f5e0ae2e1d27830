// Reading a free collected item in a test. The address sanitizer's build
// poisons free items (gc/alloc/GCAlloc.h), so a test that checks what a
// free item holds lifts the poison for the read, a word at a time.
#pragma once

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gc::test {

#if defined(__SANITIZE_ADDRESS__)
#define PLUMO_FREE_ITEMS_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLUMO_FREE_ITEMS_POISONED 1
#endif
#endif

#ifdef PLUMO_FREE_ITEMS_POISONED
constexpr bool kFreeItemsPoisoned = true;
inline bool isPoisoned(const void* at) { return __asan_address_is_poisoned(at) != 0; }
// The first poisoned byte of the range, or null.
inline const void* firstPoisoned(const void* at, size_t bytes) {
  return __asan_region_is_poisoned(const_cast<void*>(at), bytes);
}
#else
constexpr bool kFreeItemsPoisoned = false;
inline bool isPoisoned(const void*) { return false; }
inline const void* firstPoisoned(const void*, size_t) { return nullptr; }
#endif

// The value of type T at an address inside a free item, the words around it
// poisoned again as they were.
template <class T>
T readFreeItem(const void* at) {
  // The whole words around the value, which are poisoned again whole.
  auto begin = reinterpret_cast<uintptr_t>(at) & ~uintptr_t(7);
  auto end = (reinterpret_cast<uintptr_t>(at) + sizeof(T) + 7) & ~uintptr_t(7);
  auto words = reinterpret_cast<const void*>(begin);
  const bool poisoned = firstPoisoned(words, end - begin) != nullptr;
  ASAN_UNPOISON_MEMORY_REGION(words, end - begin);
  T value;
  std::memcpy(&value, at, sizeof value);
  if (poisoned) ASAN_POISON_MEMORY_REGION(words, end - begin);
  return value;
}

}  // namespace gc::test
