// Whether a property name is an array index: a non-negative integer atom,
// or a string whose text is one (String::toArrayIndex). The array and the
// byte array read their element names with it.
#pragma once

#include <cstdint>

#include "vm/core/strings/String.h"
#include "vm/core/values/Atom.h"

namespace velmora {

inline bool atomToArrayIndex(Atom name, uint32_t& index) {
  if (atomIsInteger(name)) {
    const int32_t value = atomIntValue(name);
    if (value < 0) return false;
    index = uint32_t(value);
    return true;
  }
  return atomIsString(name) && static_cast<String*>(atomPtr(name))->toArrayIndex(index);
}

}  // namespace velmora
