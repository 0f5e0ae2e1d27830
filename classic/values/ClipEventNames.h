// The clip-event index of a handler name ("onLoad", "onEnterFrame", ...)
// against the player's table of the 26 handler names, ignoring case.
//
// Invariant: names are interned, so the comparison is of canonical
// (lower-case) string pointers; only indexes 0-16 and 18 name clip events.
#pragma once

#include <cstdint>
#include <span>

#include "classic/values/ScriptAtom.h"

namespace classic {

inline constexpr size_t kClipEventNameCount = 26;

// The index of the first handler name equal to the name ignoring case when
// it is 0-16 or 18; -1 otherwise.
int32_t clipEventIndexOfName(std::span<const uintptr_t, kClipEventNameCount> names, const ScriptAtom& name);

}  // namespace classic
