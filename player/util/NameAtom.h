// NameAtom: a classic name atom, the interned 16-bit string of a name,
// tagged. Names compare by identity once interned.
#pragma once

#include <cstdint>

namespace player {

// A classic name atom (the interned 16-bit string, tagged).
using NameAtom = uintptr_t;

}  // namespace player
