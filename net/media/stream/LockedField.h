// The stream layer's small locked accessors in one piece: one field read,
// written or exchanged under a critical section, the lock held for that
// step alone.
#pragma once

#include <utility>

#include "platform/threads/PlatformCriticalSection.h"

namespace net {

template <typename T>
T readLocked(platform::PlatformCriticalSection& lock, const T& field) {
  platform::CriticalSectionScope hold(lock);
  return field;
}

template <typename T, typename V>
void writeLocked(platform::PlatformCriticalSection& lock, T& field, V value) {
  platform::CriticalSectionScope hold(lock);
  field = value;
}

template <typename T, typename V>
T exchangeLocked(platform::PlatformCriticalSection& lock, T& field, V value) {
  platform::CriticalSectionScope hold(lock);
  return std::exchange(field, value);
}

}  // namespace net
