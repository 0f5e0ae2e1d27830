// The native rows of ByteArray: each native of the player block's ByteArray
// bound to its member of ByteArrayObject or ByteArrayClass through the
// member thunks, and the class row that makes ByteArrayClass objects with
// ByteArrayObject instances.
//
// The generated native tables of the player block are compiled into the
// player class binding, below this folder, so they still list ByteArray as
// pending; whoever provides the player core's operations lays these rows
// over them (overlayByteArrayNatives) and hands the result to the core
// (PlayerCoreOperations::playerNativeMethods and playerNativeClasses).
#pragma once

#include <span>
#include <vector>

#include "vm/abc/aot/convention/AotAbcDescriptor.h"

namespace velmora {

std::span<const AotNativeMethodEntry> byteArrayNativeMethods();
AotNativeClassEntry byteArrayNativeClass();

// Copies of the generated tables (ending in their end rows) with the
// ByteArray rows in place of the pending ones.
void overlayByteArrayNatives(const AotNativeMethodEntry* methods, const AotNativeClassEntry* classes,
                             std::vector<AotNativeMethodEntry>& methodRows,
                             std::vector<AotNativeClassEntry>& classRows);

}  // namespace velmora
