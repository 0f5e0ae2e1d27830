// The player's constant strings: the names its natives compare and store
// (event types, style and mode names, status codes), interned once per core
// in this order. Index k is the k-th name of the packed list; a name that
// occurs twice interns to the same String.
#pragma once

#include <cstdint>

namespace velmora {

inline constexpr uint32_t kPlayerConstantStringCount = 354;

// The names back to back, each ended by its NUL; an empty name ends the list.
extern const char kPlayerConstantNames[];

}  // namespace velmora
