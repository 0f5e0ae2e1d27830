// deleteObject: the release function that tables and queues of the network
// and classic layers call with their context word: it deletes an object
// through its virtual (deleting) destructor, so the object's own class
// frees it whatever the static type the caller holds.
#pragma once

#include <cstdint>
#include <type_traits>

namespace player {

template <typename Object>
void deleteObject(uintptr_t /*context*/, Object* object) {
  static_assert(std::has_virtual_destructor_v<Object>, "deleted through its deleting destructor");
  delete object;  // nothing for null
}

}  // namespace player
