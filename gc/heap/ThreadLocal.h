// Thread-local keys of the memory manager, on POSIX thread-specific data.
// A key is created without a destructor: the values are records on the
// owning thread's stack.
#pragma once

#include <pthread.h>

namespace gc {

using ThreadLocalKey = pthread_key_t;

[[nodiscard]] inline bool threadLocalCreate(ThreadLocalKey* key) {
  return pthread_key_create(key, nullptr) == 0;
}
inline void* threadLocalGet(ThreadLocalKey key) { return pthread_getspecific(key); }
[[nodiscard]] inline bool threadLocalSet(ThreadLocalKey key, void* value) {
  return pthread_setspecific(key, value) == 0;
}
inline void threadLocalDelete(ThreadLocalKey key) { pthread_key_delete(key); }

}  // namespace gc
