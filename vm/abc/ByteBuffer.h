// ByteBuffer: writing the byte-code variable-length u30 form into a growable
// byte list (the traits layer uses it when it writes byte code of its own).
//
// Invariant: a value takes 1 to 5 bytes, 7 bits each, low group first, bit 7
// set on every byte but the last; the list grows by the list's own append
// rule (128 bytes from nothing, doubled below 16, else by half).
#pragma once

#include <cstdint>

#include "gc/containers/List.h"

namespace velmora {

using ByteList = gc::DataList<uint8_t>;

struct ByteBuffer {
  // Appends value in the u30 form. Values of 2^28 and above take five
  // bytes, the last holding value >> 28.
  static void writeU30(ByteList& list, uint32_t value);
};

}  // namespace velmora
