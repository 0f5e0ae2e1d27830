// The operations on an AotBinding (the record of aot/convention/AotAbcDescriptor.h
// through which a block is parsed with its natives and compiled code): make
// it with two zeroed lookup arrays, fill them from the static native tables,
// parse the stored block through it, release the arrays. The record lives on
// the stack of whoever loads the block, for one parse.
//
// Invariant: the arrays have exactly nativeMethodCount and nativeClassCount
// entries (one word when a count is 0); a fill never stores outside them.
#pragma once

#include <cstdint>

#include "vm/abc/aot/convention/AotAbcDescriptor.h"

namespace velmora {

class Domain;
class PoolObject;

// Core and descriptor stored, block and method table copied from the
// descriptor, both arrays zeroed collected memory. A count of 2^30 or more
// is the too-large abort.
AotBinding aotBindingMake(AvmCore* core, const AotAbcDescriptor* descriptor, uint32_t methodCount,
                          uint32_t classCount);
// array[id] = entry for each entry up to the one with id -1; a later entry
// of the same id wins. An id outside the array is a fault of the build and
// ends the process with a message.
void aotBindingFillMethods(AotBinding& binding, const AotNativeMethodEntry* first);
void aotBindingFillClasses(AotBinding& binding, const AotNativeClassEntry* first);
// Parses the stored block through a constant-data buffer, with no top level
// and the core's current API version; the pool of the block.
PoolObject* aotBindingParseStored(AotBinding& binding, Domain* domain);
// Frees both arrays (safe to call twice).
void aotBindingRelease(AotBinding& binding);

}  // namespace velmora
