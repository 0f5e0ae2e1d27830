// Removal from the player's collected lists of references (listener lists,
// registrations): the gap is closed in order and the freed last slot is
// cleared, so no stale reference stays behind the length.
#pragma once

#include <cstdint>

#include "gc/containers/List.h"

namespace player {

// index < length.
template <class T, int Storage>
void removeListEntry(gc::List<T, Storage>& list, uint32_t index) {
  const uint32_t last = list.length() - 1;
  for (uint32_t i = index; i < last; ++i) list.set(i, list[i + 1]);
  list.set(last, T());
  list.truncate(last);
}

}  // namespace player
