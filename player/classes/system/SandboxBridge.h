// The value copy of the sandbox bridges: values cross from a giving top
// level into a receiving one by value, written in AMF3 by the giver and read
// back by the receiver, so the receiver only ever holds objects of its own
// domain (prototypes, getters and errors included); functions cross as
// proxy functions that make the same journey on every call.
//
// Invariant: nothing a copy returns or throws belongs to the giving top
// level. A copy whose AMF3 bytes would pass kBridgeCopyByteCap is
// MemoryError #1000 of the receiving side, before the reader runs.
#pragma once

#include <cstdint>

#include "vm/core/values/Atom.h"

namespace velmora {

class Exception;
class Toplevel;

// The most bytes one copy may serialise.
inline constexpr uint32_t kBridgeCopyByteCap = 64u << 20;

// out[i] is the copy of values[i]: a function becomes a proxy function with
// no receiver whose home is the giving top level; an Error or RegExp
// becomes a new instance of the receiver's own class carrying the copied
// dynamic properties; anything else is what the AMF3 reader makes of it.
void copyBridgeValues(uint32_t count, const Atom* values, Toplevel* giving, Toplevel* receiving, Atom* out);
Atom copyBridgeValue(Atom value, Toplevel* giving, Toplevel* receiving);
// The copy of a thrown value, as an exception record of the receiving core
// ready to be thrown there.
Exception* copyBridgeException(Atom thrown, Toplevel* giving, Toplevel* receiving);
// Null unless function is a function; otherwise the closure that the
// receiving side's Security.createSandboxBridgeProxyFunction makes of the
// function, the receiver and both globals, or null when that fails.
Atom makeBridgeProxyFunction(Atom function, Atom receiver, Toplevel* home, Toplevel* receiving);

}  // namespace velmora
